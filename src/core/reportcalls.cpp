/*
 * Routes the windows' print and mail requests to the ReportCalls object in g_calls, or to a
 * built-in one while none is installed. The built-in object answers a print request with an
 * information box saying the report module is missing. It sends both kinds of mail through the
 * desktop's mail program, splitting the attachment text with MailAttachments. setReportCalls swaps
 * the installed object without taking ownership and returns the previous one so a caller can
 * restore it.
 */
#include "core/reportcalls.h"

#include "core/programsettings.h"
#include "platform/desktop.h"

namespace lumo {

namespace {
// Null selects builtIn(); only setReportCalls changes it.
ReportCalls *g_calls = nullptr;
// Kept in memory only, so the choice lasts for this run and is not stored in the settings.
QString g_printer;

ReportCalls &builtIn()
{
    static ReportCalls calls;
    return calls;
}

void mailThroughDesktop(const QString &subject, const QString &to, const QString &body, const QString &attachments)
{
    // On failure the user gets a critical message pointing to the program's application
    // parameters; the caller gets no result either way.
    if (!desktop().sendMail(to, subject, body, MailAttachments(attachments)))
        MsgBox(QStringLiteral("Program nie może wysłać poczty elektronicznej: nie udało się uruchomić programu "
                              "pocztowego. Zmień ustawienia programu: menu Narzędzia, polecenie Parametry "
                              "programu, zakładka Aplikacja i spróbuj ponownie."),
               MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Komunikat"));
}

} // namespace

QString ReportEngineMissingText(const QString &caption)
{
    return QStringLiteral("Wydruk „") + caption
           + QStringLiteral("” nie może zostać przygotowany: moduł raportów nie jest częścią tej wersji programu.");
}

// The built-in print ignores both report keys, the parameters and direct, and only shows, over
// owner, that the caption's report cannot be prepared.
void ReportCalls::ReportPrint(QWidget *owner, const QString &, const QString &, const QString &caption,
                              const QVariantList &, bool)
{
    MsgBox(ReportEngineMissingText(caption), MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Komunikat"), 1,
           owner);
}

void ReportCalls::SendOutlookMail(const QString &subject, const QString &to, const QString &body,
                                  const QString &attachments)
{
    mailThroughDesktop(subject, to, body, attachments);
}

void ReportCalls::SendOutlook2010Mail(const QString &subject, const QString &to, const QString &body,
                                      const QString &attachments)
{
    mailThroughDesktop(subject, to, body, attachments);
}

// Looked up at each call, so an object installed later takes effect at the next request.
ReportCalls &reportCalls() { return g_calls ? *g_calls : builtIn(); }

ReportCalls *setReportCalls(ReportCalls *c)
{
    ReportCalls *old = g_calls;
    g_calls = c;
    return old;
}

// Parameters past the eighth are dropped before the installed calls see them; ten parameters
// arrive as the first eight.
void ReportPrint(QWidget *owner, const QString &docKey, const QString &listKey, const QString &caption,
                 const QVariantList &params, bool direct)
{
    // Up to eight parameters reach the print dialog.
    reportCalls().ReportPrint(owner, docKey, listKey, caption, params.mid(0, 8), direct);
}

void SendOutlookMail(const QString &subject, const QString &to, const QString &body, const QString &attachments)
{
    reportCalls().SendOutlookMail(subject, to, body, attachments);
}

void SendOutlook2010Mail(const QString &subject, const QString &to, const QString &body, const QString &attachments)
{
    reportCalls().SendOutlook2010Mail(subject, to, body, attachments);
}

QStringList MailAttachments(const QString &attachments)
{
    if (attachments.isEmpty())
        return {};
    if (!attachments.contains(QLatin1Char(';')))
        return {attachments};
    // Everything after the last ";" is dropped: "a;b;c" gives a and b, and "a;;b;" gives a and b
    // once the empty piece is removed.
    QStringList pieces = attachments.left(attachments.lastIndexOf(QLatin1Char(';'))).split(QLatin1Char(';'));
    pieces.removeAll(QString());
    return pieces;
}

QString CurrentPrinterName() { return g_printer; }
void SetCurrentPrinterName(const QString &name) { g_printer = name; }

} // namespace lumo
