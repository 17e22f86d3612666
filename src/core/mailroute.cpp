#include "core/mailroute.h"

#include "core/programsettings.h"
#include "platform/desktop.h"

namespace lumo {

namespace {
void mailThroughDesktop(const QString &subject, const QString &to, const QString &body, const QString &attachments)
{
    if (!desktop().sendMail(to, subject, body, MailAttachments(attachments)))
        MsgBox(QStringLiteral("Program nie może wysłać poczty elektronicznej: nie udało się uruchomić programu "
                              "pocztowego. Zmień ustawienia programu: menu Narzędzia, polecenie Parametry "
                              "programu, zakładka Aplikacja i spróbuj ponownie."),
               MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Komunikat"));
}

} // namespace

void SendOutlookMail(const QString &subject, const QString &to, const QString &body, const QString &attachments)
{
    mailThroughDesktop(subject, to, body, attachments);
}

void SendOutlook2010Mail(const QString &subject, const QString &to, const QString &body, const QString &attachments)
{
    mailThroughDesktop(subject, to, body, attachments);
}

QStringList MailAttachments(const QString &attachments)
{
    if (attachments.isEmpty())
        return {};
    if (!attachments.contains(QLatin1Char(';')))
        return {attachments};
    QStringList pieces = attachments.left(attachments.lastIndexOf(QLatin1Char(';'))).split(QLatin1Char(';'));
    pieces.removeAll(QString());
    return pieces;
}

} // namespace lumo
