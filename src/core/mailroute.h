#pragma once
// The two Outlook mail senders of the mail route: there is no Outlook on
// this desktop, so both hand the prepared mail to the desktop's mail
// program, and tell the user when it cannot be started.
#include <QString>
#include <QStringList>

namespace lumo {

// A prepared mail shown to the user for sending. attachment: empty, or the
// path of one file, whatever characters it holds.
void SendOutlookMail(const QString &subject, const QString &to, const QString &body,
                     const QString &attachment = QString());
void SendOutlook2010Mail(const QString &subject, const QString &to, const QString &body,
                         const QString &attachment = QString());

// The files of an attachment: none for "", else the path itself (a ";" in
// it is part of the path).
QStringList MailAttachments(const QString &attachment);

} // namespace lumo
