#pragma once
// The two Outlook mail senders of the mail route: there is no Outlook on
// this desktop, so both hand the prepared mail to the desktop's mail
// program, and tell the user when it cannot be started.
#include <QString>
#include <QStringList>

namespace lumo {

// A prepared mail shown to the user for sending. attachments: empty, one
// file, or a list where every piece before the last ";" is a file.
void SendOutlookMail(const QString &subject, const QString &to, const QString &body,
                     const QString &attachments = QString());
void SendOutlook2010Mail(const QString &subject, const QString &to, const QString &body,
                         const QString &attachments = QString());

// The files of an attachment text: none for "", the text itself without a
// ";", else every piece before the last ";" (empty pieces dropped).
QStringList MailAttachments(const QString &attachments);

} // namespace lumo
