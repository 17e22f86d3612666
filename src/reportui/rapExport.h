#pragma once
// The export dialog "Zapisz, wyślij raport": the format, the file, the logo
// and mail boxes and the addressee. OK writes the print dialog's chosen
// template to the file through the printout run (option "Export") with the
// export options filled for the format, mails it when asked, remembers the
// format, folder and boxes under "Eksport" and closes; a failed run or mail
// shows the dialog again (not modal) with every entry as the user left it.
#include <QDialog>
#include <QString>
#include <optional>

#include "core/apperror.h"
#include "engine/reports/printjob.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace lumo {

class KvlClick;
class KvlCombo;
class rapPrint;

class rapExport : public QDialog {
    Q_OBJECT
public:
    // Opens over the print dialog (owner): the remembered format, folder and
    // boxes, the default file name, the addressee list.
    explicit rapExport(QWidget *owner);
    ~rapExport() override;

    // The printout a preview shows, from the print dialog print: OK exports
    // that job instead of the dialog's job as it stands.
    void UstawWydruk(rapPrint *print, const PrintJob &job);
    // Preselects a contractor's address ("swkon" and its key above 0).
    void ExpUstawEmail(const QString &par_opcja, qint32 par_indmail);
    // The chosen format code.
    int Format() const;
    // The default file name (also the mail's subject).
    QString DefaultName() const { return m_defaultName; }

    void cmbFormat_Click();
    void cmdParametry_Click();
    void txtPlik_ButtonClick();
    void cmdOK_Click();
    void cmdAnuluj_Click();

    QGroupBox *fraZapisz = nullptr, *fraMail = nullptr;
    QLabel *labForma = nullptr, *labNazwa = nullptr, *labAdresat = nullptr;
    KvlCombo *cmbFormat = nullptr, *cmbAdresat = nullptr;
    QPushButton *cmdParametry = nullptr, *cmdOK = nullptr, *cmdAnuluj = nullptr;
    KvlClick *txtPlik = nullptr;
    QCheckBox *cbBezLogo = nullptr, *cbMail = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

public:
    // Another station held the file while the window opened (its reads
    // waited in vain): the window is not shown.
    const std::optional<Error> &refusal() const { return m_refusal; }

private:
    bool runExport();
    void closing();
    void refused(const Error &e);
    std::optional<Error> m_refusal;

    rapPrint *m_print = nullptr;
    std::optional<PrintJob> m_job;
    QString m_defaultName;
    QString m_cwd;
    bool m_closed = false;
};

// Shows the export dialog modally over the print dialog (the opener of the
// window "rapExport"); a dialog shown again after a failed export stays open
// until the user closes it.
void ShowRapExport(QWidget *owner);
// The same over a preview (owner) of the print dialog print, for the
// printout it shows (job).
void ShowRapExport(QWidget *owner, rapPrint *print, const PrintJob &job);
// Registers the opener of "rapExport" (kept when one is registered already).
void InstallExportWindows();

} // namespace lumo
