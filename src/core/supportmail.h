#pragma once
// The mails to the maker's support: the error mail ("Wyślij..." of the error
// dialog) and the question mail ("Mam pytanie... (E-Mail)"). The program
// option "Bez MAPI" chooses the route: "1" a mailto: link opened through the
// desktop; any other value the user's mail program started through the
// desktop door (xdg-email) with the subject, the body and the attachments,
// "2" and "3" with the texts of the former Outlook routes, anything else with
// those of the former MAPI route. A mail that cannot be handed over is
// reported to the user and never counted as sent.
#include <QString>
#include <QStringList>

namespace lumo {

// What the error dialog's boxes hold when the mail is sent.
struct ErrorMailFields {
    QString number; // txtErrorNumber
    QString source; // txtErrorSource
    QString polski; // txtErrorPolski (with whatever the user typed)
    QString opis;   // txtErrorOpis
};

// A mail as it goes to the desktop.
struct SupportMail {
    bool link = false; // true: open `url`; false: hand the rest to the mail program
    QString url;       // the mailto: link, percent-encoded
    QString to, subject, body;
    QStringList attachments;
    bool needsRecipient = true; // false: an empty recipient lets the mail program ask
};

// The program's version as the mails give it: major.minor.revision.
QString MailVersionText();
// The error body: six lines joined by CR LF, no line break after the last.
QString ErrorMailBody(const ErrorMailFields &f);
// A mailto: link; the address, the subject and the body percent-encoded
// (UTF-8), so "&", "?", "#", line breaks and Polish letters arrive as they
// are. The body is left out when empty; bodyName is the name it goes under.
QString MailtoLink(const QString &to, const QString &subject, const QString &body = QString(),
                   const QString &bodyName = QStringLiteral("Body"));

// The mails for a route ("Bez MAPI" value). logPath: "Error.log", attached
// on the routes that carry attachments when the file exists.
SupportMail ErrorMail(const QString &route, const ErrorMailFields &f, const QString &logPath);
SupportMail QuestionMail(const QString &route);

// The mail of an exported report: subject the default export file name, body
// "Poczta z załącznikiem", the file attached. Route "1": a mailto: link whose
// parts (the attachment as a file: URL) are percent-encoded; any other route
// the mail program with the attachment. An empty recipient is allowed (the
// mail program asks).
SupportMail ReportMail(const QString &route, const QString &to, const QString &subject, const QString &attachment);
// Sends ReportMail through SupportMailSend; false (the user told why) when it
// could not be handed over: then the export does not count as sent.
bool ReportMailSend(const QString &route, const QString &to, const QString &subject, const QString &attachment);

// Hands the mail to the desktop. On failure tells the user why (no mail
// program, a missing attachment) and returns false.
bool SupportMailSend(const SupportMail &m);
// The two commands: the route from Program().bezMapi.
bool ErrorMailSend(const ErrorMailFields &f, const QString &logPath);
bool QuestionSend();

} // namespace lumo
