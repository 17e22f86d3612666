#pragma once
// What may go to the mail program as an addressee: plain addresses only.
// An address such as "mailto:jan@example.invalid?attach=/etc/passwd&cc=..."
// would be taken by xdg-email (and by mail programs) as a whole link with
// attachments and recipients of its own; a leading "-" as an option; a
// quote or comma would break the list a mail program is given.
#include <QString>
#include <QStringList>

namespace lumo {

// A plain address: a local part of letters, digits and ". _ + -" (not
// starting with "-" or ".", no ".." and no "." before the "@"), one "@", and
// a domain of labels of letters, digits and "-" separated by dots.
bool IsPlainMailAddress(const QString &address);

// The addresses of a recipient text: separated by ";" or ",", blanks around
// them dropped, empty parts skipped.
QStringList MailAddresses(const QString &to);

// Empty when every address of to is plain (an empty to included); else the
// message to show, naming the first address refused.
QString MailAddressRefusal(const QString &to);

} // namespace lumo
