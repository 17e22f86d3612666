#pragma once
// The print dialog rapPrint: the printer, the template set and template, the
// report parameters and the number of copies; then print, preview, export or
// mail as PDF. ReportPrintDialog (reportprint.h) loads it modeless over the
// main window, which stays disabled until the dialog unloads. Each command
// builds one print job from the dialog's state (Job) and runs it
// (repprintui.h).
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

#include "engine/reports/printjob.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace lumo::report {
class Report;
struct PrintTemplate;
}

namespace lumo {

class KvlList;
class KvlParam;
class KvlUpDown;

class rapPrint : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog over owner: the printer list, an empty parameter
    // table, owner disabled. Use Load(); the dialog deletes itself on unload.
    explicit rapPrint(QWidget *owner);
    ~rapPrint() override;
    static rapPrint *Load(QWidget *owner);
    // The loaded dialog, or nullptr.
    static rapPrint *Loaded();

    // The report call's values: the template-set keys and the parameters
    // ParRap[1] .. ParRap[9] (ParRap[0] unused).
    QString MasSzabDok, MasSzabRap, MasSzab;
    QVariant ParRap[10];
    // The designer the last printout run loaded (shared with a preview that
    // still shows it); empty before the first run and after a failed one.
    std::shared_ptr<report::Report> objReport;
    // The dialog's report parameters and template lists.
    RepParamTable parametry;
    // The query of the list window the dialog was opened over (none from a
    // menu or an editor): what its listings print.
    std::optional<RapLista> lista;
    // The export options the export dialog fills and the mail's addressee.
    ExpOpcje eksport;
    // The templates the dialog lists and prints (the program's; a test may
    // give the dialog a table of its own).
    const QVector<report::PrintTemplate> *szablony = nullptr;

    // The print job of the dialog as it stands: the selected template, the
    // parameters (the grid read back), the working context, the printer
    // and "Liczba kopii".
    PrintJob Job(const QString &opcja) const;
    const QVector<report::PrintTemplate> &Szablony() const;
    // Runs a job for the dialog; true when its output was made.
    bool RepPrint(const PrintJob &job);
    // Runs a print job through the print steps: every document the print
    // hooks give, each prepared by them.
    void PrintJobPasses(const PrintJob &job);
    // The printer refused the last job (stopped, gone, taking no jobs: said
    // with the advice to choose another): "Drukuj" leaves the dialog open.
    bool printerRefused = false;
    // Switches the template list to "Dokument" or "Raport".
    void UstawPrintSzablony(const QString &parOpcja);
    // The contractor chosen in the picker: the current parameter row gets
    // its key as value and its symbol as text.
    Q_INVOKABLE void WpiszSWKON(qint64 indkon, const QString &symbol);
    // Exports the selected template to "Dokument.pdf" or "Raport.pdf" and
    // mails it.
    void WyslijPDF();
    // The designer name of the selected template (empty when none).
    QString SelectedTemplate() const;

    // The button handlers.
    void cmdDrukuj_Click();
    void cmdPodglad_Click();
    void cmdExport_Click();
    void cmdAnuluj_Click();
    void mnuUstawDruk_Click();
    void mnuUstawMarg_Click();
    void mnuUstawStyl_Click();
    void mnuUstawIdent_Click();
    void mnuUstawPamietaj_Click();
    void cmbPrinter_Click();
    void parParam_ButtonClick(int row);

    // The three template-set buttons of toolRap (1 "Dokument", 2 and 3 "Raport").
    QToolButton *toolRapButton(int i) const;
    // "Opcja" as "Zapamiętaj ustawienia" stores it.
    QString OpcjaText() const;

    QLabel *labDrukarka = nullptr;
    QComboBox *cmbPrinter = nullptr;
    QPushButton *cmdUstaw = nullptr;
    QToolButton *cmdUstawMenu = nullptr;
    QTabWidget *tabPrint = nullptr;
    QWidget *toolRap = nullptr;
    QButtonGroup *toolRapGroup = nullptr;
    KvlList *lstSzablon = nullptr;
    KvlParam *parParam = nullptr;
    QProgressBar *barDruk = nullptr;
    QLabel *labKopie = nullptr;
    KvlUpDown *upLiczbaKopi = nullptr;
    QPushButton *cmdWyslij = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdPodglad = nullptr;
    QPushButton *cmdDrukuj = nullptr;
    QPushButton *cmdAnuluj = nullptr;
    QMenu *mnuUstaw = nullptr;
    QAction *mnuUstawDruk = nullptr;
    QAction *mnuUstawMarg = nullptr;
    QAction *mnuUstawStyl = nullptr;
    QAction *mnuUstawIdent = nullptr;
    QAction *mnuUstawPamietaj = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void build();
    void fillPrinters();
    void toolRapClicked(int id);
    void showMenuAt(QWidget *w, const QPoint &at);
    // The unload work: owner enabled again, printer and tables put back.
    void unloadSteps();

    QPointer<QWidget> m_owner;
    QString m_printerAtLoad;
    bool m_loading = false;
    bool m_unloaded = false;
};

// Fills the template list and the parameters of the dialog's MasSzab from
// the catalogue, the remembered values under its caption restored.
void RepSetSzablony(rapPrint &dlg);
// The working context's cash register (Null without one), the default of
// the "Rejestr" parameters.
QVariant RepBiezacyRejestr();
// The "Parametry" tab, the remembered template and the buttons that need one.
void RepSetButtons(rapPrint &dlg);
// The parameter table, the template list and the grid emptied.
void RepSzablonClear(rapPrint &dlg);
void RepSzablonAdd(rapPrint &dlg, const QString &name, const QString &format, const QString &opis);
// The grid filled from the table, remembered values under caption first.
void RepParamShow(RepParamTable &t, KvlParam &grid, const QString &caption);
// Every row's value and shown text read back from the grid into the table.
void RepParamGet(RepParamTable &t, const KvlParam &grid);
// RepParamGet, then the rows marked for remembering stored under caption.
void RepParamSave(RepParamTable &t, const QString &caption, const KvlParam &grid);

// The print hooks: how many documents one command prints (always 1), the
// preparation of each (nothing to change), a parameter's button ("Kontrahent"
// opens the contractor picker over the dialog).
int RepBeforePrint(rapPrint &dlg, const QString &kind);
bool RepSetDokument(rapPrint &dlg, int position);
void RepParamClick(rapPrint &dlg, const QString &key, const QString &caption);

} // namespace lumo
