/*
 * Both public senders pass the mail to one helper that asks the desktop's mail program to open it
 * with at most one attachment, and shows a critical message box when that program cannot be
 * started. MailAttachments turns the single attachment path into the file list that the desktop
 * call takes.
 */
#include "core/mailroute.h"

#include "core/programsettings.h"
#include "platform/desktop.h"

namespace lumo {

namespace {
void mailThroughDesktop(const QString &subject, const QString &to, const QString &body, const QString &attachment)
{
    // The helper takes the subject first, but the desktop call takes the address first, so the two
    // are swapped here.
    if (!desktop().sendMail(to, subject, body, MailAttachments(attachment)))
        MsgBox(QStringLiteral("Program nie może wysłać poczty elektronicznej: nie udało się uruchomić programu "
                              "pocztowego. Zmień ustawienia programu: menu Narzędzia, polecenie Parametry "
                              "programu, zakładka Aplikacja i spróbuj ponownie."),
               MsgButtons::Ok, MsgIcon::Critical, QStringLiteral("Komunikat"));
}

} // namespace

void SendOutlookMail(const QString &subject, const QString &to, const QString &body, const QString &attachment)
{
    mailThroughDesktop(subject, to, body, attachment);
}

void SendOutlook2010Mail(const QString &subject, const QString &to, const QString &body, const QString &attachment)
{
    mailThroughDesktop(subject, to, body, attachment);
}

QStringList MailAttachments(const QString &attachment)
{
    // One path is one file, whatever characters it holds (";" too).
    if (attachment.isEmpty())
        return {};
    return {attachment};
}

} // namespace lumo
