#pragma once
// What the main window and the list windows ask of the report engine and the
// report dialogs: the print dialog of a report (ReportPrint), the two Outlook
// mail senders and the printer chosen by "Ustaw > Drukarkę...". The report
// layer installs its own ReportCalls; until then printing says that the
// report engine is not part of this version and mail goes to the desktop's
// mail program (there is no Outlook on this desktop).
#include <QString>
#include <QStringList>
#include <QVariantList>

class QWidget;

namespace lumo {

class ReportCalls {
public:
    virtual ~ReportCalls() = default;
    // Shows the print dialog of a report: owner window, the document report
    // key (may be empty), the list report key, the dialog's caption, up to
    // eight report parameters (1..8, in order) and direct (false from the
    // main window: the dialog is shown for the user to choose).
    virtual void ReportPrint(QWidget *owner, const QString &docKey, const QString &listKey, const QString &caption,
                             const QVariantList &params, bool direct);
    // A prepared mail shown to the user for sending. attachments: empty, one
    // file, or a list where every piece before the last ";" is a file.
    virtual void SendOutlookMail(const QString &subject, const QString &to, const QString &body,
                                 const QString &attachments);
    virtual void SendOutlook2010Mail(const QString &subject, const QString &to, const QString &body,
                                     const QString &attachments);
};

ReportCalls &reportCalls();
// Installs c (not owned; nullptr restores the built-in one); returns the previous.
ReportCalls *setReportCalls(ReportCalls *c);

// Shorthands through the installed calls.
void ReportPrint(QWidget *owner, const QString &docKey, const QString &listKey, const QString &caption,
                 const QVariantList &params = {}, bool direct = false);
void SendOutlookMail(const QString &subject, const QString &to, const QString &body,
                     const QString &attachments = QString());
void SendOutlook2010Mail(const QString &subject, const QString &to, const QString &body,
                         const QString &attachments = QString());

// The files of an attachment text: none for "", the text itself without a
// ";", else every piece before the last ";" (empty pieces dropped).
QStringList MailAttachments(const QString &attachments);

// The printer the user chose for this run (empty: the desktop's default).
QString CurrentPrinterName();
void SetCurrentPrinterName(const QString &name);

// The text shown while the report engine is not part of this version.
QString ReportEngineMissingText(const QString &caption);

} // namespace lumo
