/*
 * Builds the support mails (error, question and exported report) as SupportMail values and hands
 * them to the desktop. The route string picks the form: "1" sets link and puts everything into a
 * mailto: url, while any other value fills to, subject, body and attachments for the mail program,
 * with "2" and "3" getting other texts than the rest. ErrorMail, QuestionMail and ReportMail only
 * build the mail. SupportMailSend checks it, then opens the link or calls sendMail. The Send
 * wrappers take the route from Program().bezMapi.
 */
#include "core/supportmail.h"

#include <QFileInfo>
#include <QUrl>

#include "core/programsettings.h"
#include "platform/desktop.h"
#include "platform/mailaddress.h"

namespace lumo {

namespace {

// Line separator of ErrorMailBody and of the error bodies built for the non-link routes.
const QString kCrLf = QStringLiteral("\r\n");

bool linkRoute(const QString &route) { return route == QLatin1String("1"); }
bool outlookRoute(const QString &route) { return route == QLatin1String("2") || route == QLatin1String("3"); }

// Bytes in keep stay as they are. The percent-encoded output is pure ASCII, so reading it as
// Latin-1 loses nothing.
QString encoded(const QString &text, const QByteArray &keep = QByteArray())
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

void refuse(const QString &text) { MsgBox(text, MsgButtons::Ok, MsgIcon::Exclamation); }

} // namespace

QString MailVersionText()
{
    // The version is "major.minor.revision"; parts are whole numbers written
    // without padding.
    QStringList parts = ProgramVersion().split(QLatin1Char('.'));
    // Pads a short version, e.g. "3.1" becomes "3.1.0". toInt then drops leading zeros ("3.01.007"
    // gives "3.1.7") and turns a non-numeric part into 0. Parts past the third are ignored.
    while (parts.size() < 3)
        parts << QStringLiteral("0");
    QStringList out;
    for (int i = 0; i < 3; ++i)
        out << QString::number(parts[i].toInt());
    return out.join(QLatin1Char('.'));
}

QString ErrorMailBody(const ErrorMailFields &f)
{
    return QStringList{QStringLiteral("Proszę nie kasować poniższego tekstu"),
                       QString(41, QLatin1Char('-')),
                       QStringLiteral("Numer: ") + f.number,
                       QStringLiteral("Źródło: ") + f.source,
                       QStringLiteral("Opis1: ") + f.polski,
                       QStringLiteral("Opis2: ") + f.opis}
        .join(kCrLf);
}

QString MailtoLink(const QString &to, const QString &subject, const QString &body, const QString &bodyName)
{
    // The address keeps "@" (and "," between addresses); anything that could
    // end it or start the query is encoded.
    QString url = QStringLiteral("mailto:") + encoded(to.trimmed(), "@,");
    url += QStringLiteral("?subject=") + encoded(subject);
    if (!body.isEmpty())
        url += QLatin1Char('&') + bodyName + QLatin1Char('=') + encoded(body);
    return url;
}

SupportMail ErrorMail(const QString &route, const ErrorMailFields &f, const QString &logPath)
{
    const QString t = ProgramTitle();
    const QString v = MailVersionText();
    SupportMail m;
    m.to = ErrorReportAddress();
    if (linkRoute(route)) {
        m.link = true;
        m.subject = QStringLiteral("Błąd programu ") + t + QStringLiteral(" wersja ") + v;
        // On the link route the fields go on one line, separated by spaces instead of CR LF.
        m.body = QStringLiteral("(Nie kasować) :  ") + QStringLiteral("   Numer: ") + f.number
                 + QStringLiteral("   Źródło: ") + f.source + QStringLiteral("   Opis1: ") + f.polski
                 + QStringLiteral("   Opis2: ") + f.opis;
        m.url = MailtoLink(m.to, m.subject, m.body);
        return m;
    }
    // Outlook routes use "wersja" and the bare ErrorMailBody. Other non-link routes use "v." and
    // put a prompt line and three line breaks before the body, plus a trailing CR LF.
    if (outlookRoute(route)) {
        m.subject = QStringLiteral("Błąd programu ") + t + QStringLiteral(" wersja ") + v;
        m.body = ErrorMailBody(f);
    } else {
        m.subject = QStringLiteral("Błąd programu ") + t + QStringLiteral(" v.") + v;
        m.body = QStringLiteral("(>tutaj wpisz okoliczności wystąpienia błędu<)") + kCrLf + kCrLf + kCrLf
                 + ErrorMailBody(f) + kCrLf;
    }
    // The log holds the errors written so far; before the first one there is
    // nothing to attach.
    if (!logPath.isEmpty() && QFileInfo(logPath).isFile())
        m.attachments << QFileInfo(logPath).absoluteFilePath();
    return m;
}

SupportMail QuestionMail(const QString &route)
{
    const QString t = ProgramTitle();
    const QString v = MailVersionText();
    SupportMail m;
    m.to = SupportAddress();
    if (linkRoute(route)) {
        m.link = true;
        m.subject = QStringLiteral("Pytanie ") + t + QStringLiteral(" wersja ") + v;
        m.url = MailtoLink(m.to, m.subject);
        return m;
    }
    // The non-link subject adds "ORB". The body is set only on routes "2" and "3" and stays empty
    // otherwise.
    m.subject = QStringLiteral("Pytanie ORB ") + t + QStringLiteral(" wersja ") + v;
    if (outlookRoute(route))
        m.body = QStringLiteral("<Tutaj wpisz treść pytania>");
    return m;
}

SupportMail ReportMail(const QString &route, const QString &to, const QString &subject, const QString &attachment)
{
    SupportMail m;
    // Lets an empty recipient past the first check in SupportMailSend.
    m.needsRecipient = false;
    m.to = to.trimmed();
    m.subject = subject;
    // The path is made absolute even when the file is missing; SupportMailSend refuses the mail
    // then. On the link route the same path goes into the URL as an encoded file: URL.
    m.attachments << QFileInfo(attachment).absoluteFilePath();
    if (linkRoute(route)) {
        m.link = true;
        m.url = MailtoLink(m.to, subject) + QStringLiteral("&attachment=")
                + encoded(QUrl::fromLocalFile(m.attachments.first()).toString(QUrl::FullyEncoded));
        return m;
    }
    m.body = QStringLiteral("Poczta z załącznikiem");
    return m;
}

bool ReportMailSend(const QString &route, const QString &to, const QString &subject, const QString &attachment)
{
    return SupportMailSend(ReportMail(route, to, subject, attachment));
}

bool SupportMailSend(const SupportMail &m)
{
    // Every refusal calls busy.restore() before its message box, so the message is never shown
    // under the busy cursor.
    BusyCursor busy;
    if (m.needsRecipient && m.to.trimmed().isEmpty()) {
        busy.restore();
        refuse(QStringLiteral("Nieprawidłowy adres odbiorcy: \"") + m.to
               + QStringLiteral("\". Wiadomość nie została przekazana do programu pocztowego."));
        return false;
    }
    // Only plain addresses: a link ("mailto:...?attach=...&cc=...") would
    // bring attachments and recipients of its own.
    const QString refusal = MailAddressRefusal(m.to);
    if (!refusal.isEmpty()) {
        busy.restore();
        refuse(refusal);
        return false;
    }
    // The checks run in order (empty recipient, address refusal, each attachment), and the first
    // failure ends the call. The mail reaches the desktop only when all of them pass.
    for (const QString &a : m.attachments) {
        if (!QFileInfo(a).isFile()) {
            busy.restore();
            refuse(QStringLiteral("Brak pliku załącznika: ") + a
                   + QStringLiteral(". Wiadomość nie została przekazana do programu pocztowego."));
            return false;
        }
    }
    if (m.link) {
        if (desktop().shellOpen(m.url))
            return true;
    } else {
        if (desktop().sendMail(m.to, m.subject, m.body, m.attachments))
            return true;
    }
    // Reached when shellOpen or sendMail returns false.
    busy.restore();
    refuse(QStringLiteral("Nie można przekazać wiadomości do programu pocztowego. Sprawdź, czy "
                          "w systemie jest zainstalowany program pocztowy. Wiadomość nie została wysłana."));
    return false;
}

bool ErrorMailSend(const ErrorMailFields &f, const QString &logPath)
{
    return SupportMailSend(ErrorMail(Program().bezMapi, f, logPath));
}

bool QuestionSend() { return SupportMailSend(QuestionMail(Program().bezMapi)); }

} // namespace lumo
