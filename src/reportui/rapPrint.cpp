/*
 * The non-modal "Drukuj..." dialog: a printer choice, a list of print templates of the kind picked
 * on the tool row, a grid of the chosen kind's parameters, and buttons that print, preview, export
 * or mail the printout as a PDF. Only one dialog is open at a time: Load hands back the open one,
 * and while it is open its owner is disabled. Each print action reads the grid into the parameter
 * table, then Job gathers the dialog's state into one PrintJob for RunPrintJob. Closing,
 * cancelling or destroying it runs unloadSteps once, which restores the printer, the page layout,
 * the parameters and the owner. The free functions below fill the template list, the parameter
 * grid and the buttons' state for the dialog.
 */
#include "reportui/rapPrint.h"

#include "controls/formhelpers.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "controls/kvlparam.h"
#include "controls/windowopeners.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/files.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/login.h"
#include "core/mailroute.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "engine/reports/katalog.h"
#include "engine/reports/rapteksty.h"
#include "engine/reports/repparam.h"
#include "platform/desktop.h"
#include "platform/qt/twips.h"
#include "controls/workingcontext.h"
#include "reportengine/printout.h"
#include "reportengine/reportmodel.h"
#include "reportui/printersetup.h"
#include "reportui/repprintui.h"
#include "reportui/reportprint.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>

namespace lumo {

namespace {

// A QPointer becomes null by itself when the dialog is deleted (it has WA_DeleteOnClose), so Load
// never hands out a deleted window.
QPointer<rapPrint> g_loaded;

// Runs fn and lets a failure go: the dialog's steps that the user can retry.
template <class F>
void ignoring(F &&fn)
{
    // Any exception is swallowed, including ones that are not Error.
    try {
        fn();
    } catch (...) {
        // Harmless: the dialog's own settings (printer, page, a parameter's
        // preset) or a window it opens, which tells its own failures.
    }
}

// The same for a step of a longer one, except another station holding the
// file: that goes up to the click, which says so.
template <class F>
void ignoringButBusy(F &&fn)
{
    try {
        fn();
    } catch (const Error &e) {
        // Only the busy case is rethrown; any other Error is swallowed like the rest.
        if (IsDatabaseBusy(e.error()))
            throw;
    } catch (...) {
        // As above; another station holding the file is passed on to the one message.
    }
}

// A click of the dialog: one action over the database (its reads wait once
// together), a failure said under the label; false when it failed.
template <class F>
bool reporting(const QString &label, F &&fn)
{
    // Held in an optional so that each catch can end the read action before its message box opens,
    // while the success path keeps it open until return.
    std::optional<DatabaseAction> action(std::in_place, BusyVerb::Read);
    try {
        // The lambda's own bool passes through, so a step can report a quiet failure without
        // throwing.
        return fn();
    } catch (const Error &e) {
        action.reset(); // the action ends before its message
        ErrorReport(label, e);
    } catch (const std::exception &e) {
        action.reset();
        // A standard exception becomes an Error with code 0 and the product name, its text taken
        // in the local 8-bit encoding.
        ErrorReport(label, Error(0, ProductName(), QString::fromLocal8Bit(e.what())));
    }
    // Reached only after a reported failure; exceptions of any other type are not caught here and
    // go on to the caller.
    return false;
}

} // namespace

rapPrint::rapPrint(QWidget *owner) : QDialog(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("rapPrint"));
    setWindowTitle(QStringLiteral("Drukuj..."));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // The widgets must exist before fillPrinters fills the combo.
    build();
    // Load: the printers, an empty parameter table, the owner disabled.
    m_loading = true;
    // Remembered so that unloadSteps can put the program's printer back, whatever the user picks
    // here.
    m_printerAtLoad = CurrentPrinterName();
    fillPrinters();
    m_loading = false;
    if (m_owner) {
        // Re-enabled in unloadSteps, which every way of closing reaches.
        m_owner->setEnabled(false);
        setEnabled(true); // a window of its own stays usable over its disabled owner
    }
}

// unloadSteps guards itself, so it does nothing here when closeEvent has already run it.
rapPrint::~rapPrint() { unloadSteps(); }

// When a dialog is already open it is returned as it is, and the owner passed in is ignored.
rapPrint *rapPrint::Load(QWidget *owner)
{
    if (g_loaded)
        return g_loaded;
    auto *dlg = new rapPrint(owner);
    RegisterWindow(dlg);
    g_loaded = dlg;
    return dlg;
}

rapPrint *rapPrint::Loaded() { return g_loaded; }

void rapPrint::build()
{
    // Called once from the constructor: it creates the widgets, lays them out, fixes the size and
    // connects the signals.
    labDrukarka = new QLabel(QStringLiteral("Drukarka"), this);
    labDrukarka->setObjectName(QStringLiteral("labDrukarka"));
    cmbPrinter = new QComboBox(this);
    cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
    labDrukarka->setBuddy(cmbPrinter);
    cmdUstaw = new QPushButton(QStringLiteral("&Ustaw"), this);
    cmdUstaw->setObjectName(QStringLiteral("cmdUstaw"));
    cmdUstaw->setAutoDefault(false);
    cmdUstawMenu = new QToolButton(this);
    cmdUstawMenu->setObjectName(QStringLiteral("cmdUstawMenu"));
    cmdUstawMenu->setArrowType(Qt::DownArrow);
    // Two buttons of one caption would read alike: each is named by what it does.
    cmdUstaw->setAccessibleName(QStringLiteral("Ustaw drukarkę"));
    cmdUstawMenu->setAccessibleName(QStringLiteral("Menu Ustaw: drukarka, marginesy, styl raportu, identyfikatory"));
    cmdUstawMenu->setToolTip(QStringLiteral("Ustaw"));

    mnuUstaw = new QMenu(QStringLiteral("Ustaw"), this);
    mnuUstaw->setObjectName(QStringLiteral("mnuUstaw"));
    // Adds an action to the Ustaw menu under an object name, so each item can be found by name.
    auto item = [this](const char *name, const QString &text) {
        QAction *a = mnuUstaw->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    mnuUstawDruk = item("mnuUstawDruk", QStringLiteral("Ustaw drukarkę..."));
    mnuUstawMarg = item("mnuUstawMarg", QStringLiteral("Ustaw marginesy..."));
    mnuUstawStyl = item("mnuUstawStyl", QStringLiteral("Styl raportu..."));
    mnuUstaw->addSeparator();
    mnuUstawIdent = item("mnuUstawIdent", QStringLiteral("Identyfikatory raportów..."));
    mnuUstaw->addSeparator();
    mnuUstawPamietaj = item("mnuUstawPamietaj", QStringLiteral("Zapamiętaj ustawienia"));

    tabPrint = new QTabWidget(this);
    tabPrint->setObjectName(QStringLiteral("tabPrint"));
    auto *tabSzablon = new QWidget;
    tabSzablon->setObjectName(QStringLiteral("tabSzablon"));
    toolRap = new QWidget(tabSzablon);
    toolRap->setObjectName(QStringLiteral("toolRap"));
    // Exclusive, so exactly one of the three kinds is checked at a time.
    toolRapGroup = new QButtonGroup(this);
    toolRapGroup->setExclusive(true);
    auto *toolRow = new QHBoxLayout(toolRap);
    toolRow->setContentsMargins(0, 0, 0, 0);
    struct ToolDef {
        const char *text, *tag, *tip;
        QStyle::StandardPixmap icon;
    };
    // Both "Raport" and "Kartoteka" carry the tag "Raport", so UstawPrintSzablony loads the report
    // templates for either one; OpcjaText tells them apart only by which button is checked.
    const ToolDef tools[] = {
        {"Dokument", "Dokument", "Szablony dokumentów", QStyle::SP_FileIcon},
        {"Raport", "Raport", "Szablony raportów", QStyle::SP_FileDialogDetailedView},
        {"Kartoteka", "Raport", "Szablony wydruków z kartoteki", QStyle::SP_FileDialogListView},
    };
    for (int i = 0; i < 3; ++i) {
        auto *b = new QToolButton(toolRap);
        b->setObjectName(QStringLiteral("toolRap%1").arg(i + 1));
        b->setText(QString::fromUtf8(tools[i].text));
        b->setToolTip(QString::fromUtf8(tools[i].tip));
        b->setAccessibleName(QString::fromUtf8(tools[i].tip));
        b->setProperty("Tag", QString::fromLatin1(tools[i].tag));
        b->setIcon(style()->standardIcon(tools[i].icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCheckable(true);
        b->setAutoRaise(true);
        // The ids run 1 to 3, the numbers toolRapButton and idClicked use.
        toolRapGroup->addButton(b, i + 1);
        toolRow->addWidget(b);
    }
    toolRow->addStretch(1);
    // The list opens on documents, and the third kind stays hidden.
    toolRapButton(1)->setChecked(true);
    toolRapButton(3)->setVisible(false);

    lstSzablon = new KvlList(tabSzablon);
    lstSzablon->setObjectName(QStringLiteral("lstSzablon"));
    lstSzablon->setAccessibleName(QStringLiteral("Szablon"));
    auto *szablonBox = new QVBoxLayout(tabSzablon);
    szablonBox->setContentsMargins(4, 4, 4, 4);
    szablonBox->addWidget(toolRap);
    szablonBox->addWidget(lstSzablon, 1);
    tabPrint->addTab(tabSzablon, QStringLiteral("Szablon"));

    auto *tabParametry = new QWidget;
    tabParametry->setObjectName(QStringLiteral("tabParametry"));
    parParam = new KvlParam(tabParametry);
    parParam->setObjectName(QStringLiteral("parParam"));
    parParam->setAccessibleName(QStringLiteral("Parametry"));
    parParam->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto *paramBox = new QVBoxLayout(tabParametry);
    paramBox->setContentsMargins(4, 4, 4, 4);
    paramBox->addWidget(parParam);
    tabPrint->addTab(tabParametry, QStringLiteral("Parametry"));

    barDruk = new QProgressBar(this);
    barDruk->setObjectName(QStringLiteral("barDruk"));
    barDruk->setTextVisible(false);
    barDruk->setMaximumHeight(8);
    barDruk->setValue(0);

    labKopie = new QLabel(QStringLiteral("Liczba kopii"), this);
    labKopie->setObjectName(QStringLiteral("labKopie"));
    // One to 100 copies, at most three digits typed.
    upLiczbaKopi = new KvlUpDown(this);
    upLiczbaKopi->setObjectName(QStringLiteral("upLiczbaKopi"));
    upLiczbaKopi->setMinimum(1);
    upLiczbaKopi->setMaximum(100);
    upLiczbaKopi->setMaxLength(3);
    upLiczbaKopi->setValue(1);
    labKopie->setBuddy(upLiczbaKopi);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdWyslij = button("cmdWyslij", QStringLiteral("&Wyślij"));
    cmdWyslij->setToolTip(QStringLiteral("Wyślij jako załącznik PDF"));
    cmdExport = button("cmdExport", QStringLiteral("..."));
    cmdExport->setToolTip(QStringLiteral("Zapisz do pliku, wyślij..."));
    cmdExport->setAccessibleName(QStringLiteral("Zapisz do pliku, wyślij..."));
    // The button is as wide as four dots of its font plus 24 pixels of frame.
    cmdExport->setMaximumWidth(cmdExport->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 24);
    cmdPodglad = button("cmdPodglad", QStringLiteral("P&odgląd"));
    cmdDrukuj = button("cmdDrukuj", QStringLiteral("Drukuj"));
    // Every other button has autoDefault off, so Enter always prints.
    cmdDrukuj->setDefault(true);
    cmdAnuluj = button("cmdAnuluj", QStringLiteral("Anuluj"));

    auto *top = new QHBoxLayout;
    top->addWidget(labDrukarka);
    top->addWidget(cmbPrinter, 1);
    top->addWidget(cmdUstaw);
    top->addWidget(cmdUstawMenu);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(labKopie);
    bottom->addWidget(upLiczbaKopi);
    bottom->addStretch(1);
    for (QPushButton *b : {cmdWyslij, cmdExport, cmdPodglad, cmdDrukuj, cmdAnuluj})
        bottom->addWidget(b);
    auto *box = new QVBoxLayout(this);
    box->addLayout(top);
    box->addWidget(tabPrint, 1);
    box->addWidget(barDruk);
    box->addLayout(bottom);

    // A fixed dialog of 7320 by 5145 twips, wider or taller only where its texts need it.
    box->activate();
    // box->activate() above makes the layout compute its sizes first, so that minimumSizeHint
    // counts the texts; expandedTo takes the larger value in each direction.
    const QSize design(TwipsToPixelsX(this, 7320), TwipsToPixelsY(this, 5145));
    setFixedSize(design.expandedTo(minimumSizeHint()));

    // activated is emitted only for the user's own choice, not when the code sets the index.
    connect(cmbPrinter, &QComboBox::activated, this, [this] { cmbPrinter_Click(); });
    // The Ustaw button itself does the same as the menu's "Ustaw drukarkę...".
    connect(cmdUstaw, &QPushButton::clicked, this, [this] { mnuUstawDruk_Click(); });
    // The menu opens just below the arrow button.
    connect(cmdUstawMenu, &QToolButton::clicked, this,
            [this] { showMenuAt(cmdUstawMenu, QPoint(0, cmdUstawMenu->height())); });
    connect(mnuUstawDruk, &QAction::triggered, this, [this] { mnuUstawDruk_Click(); });
    connect(mnuUstawMarg, &QAction::triggered, this, [this] { mnuUstawMarg_Click(); });
    connect(mnuUstawStyl, &QAction::triggered, this, [this] { mnuUstawStyl_Click(); });
    connect(mnuUstawIdent, &QAction::triggered, this, [this] { mnuUstawIdent_Click(); });
    connect(mnuUstawPamietaj, &QAction::triggered, this, [this] { mnuUstawPamietaj_Click(); });
    connect(toolRapGroup, &QButtonGroup::idClicked, this, [this](int id) { toolRapClicked(id); });
    connect(parParam, &KvlParam::ButtonClick, this, [this](int row) { parParam_ButtonClick(row); });
    connect(cmdWyslij, &QPushButton::clicked, this, [this] { WyslijPDF(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExport_Click(); });
    connect(cmdPodglad, &QPushButton::clicked, this, [this] { cmdPodglad_Click(); });
    connect(cmdDrukuj, &QPushButton::clicked, this, [this] { cmdDrukuj_Click(); });
    connect(cmdAnuluj, &QPushButton::clicked, this, [this] { cmdAnuluj_Click(); });
    // A double click on a template prints it, just like the Drukuj button.
    connect(lstSzablon, &KvlList::DblClick, this, [this] { cmdDrukuj_Click(); });
    // A right click on the templates or the parameters opens the menu.
    for (QWidget *w : {static_cast<QWidget *>(lstSzablon), static_cast<QWidget *>(parParam)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // The click point comes in the widget's coordinates; showMenuAt maps it to the screen.
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &at) { showMenuAt(w, at); });
    }
}

void rapPrint::showMenuAt(QWidget *w, const QPoint &at) { mnuUstaw->popup(w->mapToGlobal(at)); }

// With no printers the combo stays empty and printing, preview and export are disabled;
// cmbPrinter_Click then does nothing because the combo has no items.
void rapPrint::fillPrinters()
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty()) {
        for (QPushButton *b : {cmdDrukuj, cmdPodglad, cmdExport})
            b->setEnabled(false);
        return;
    }
    cmbPrinter->addItems(names);
    QString current = CurrentPrinterName();
    // The program's current printer is kept if it is still installed; otherwise the system default
    // is used, and index 0 is used when that is not in the list either.
    if (current.isEmpty() || !names.contains(current))
        current = QPrinterInfo::defaultPrinterName();
    const int at = names.indexOf(current);
    cmbPrinter->setCurrentIndex(at >= 0 ? at : 0);
}

// The ids 1 to 3 are always in the group; any other id gives null.
QToolButton *rapPrint::toolRapButton(int i) const { return qobject_cast<QToolButton *>(toolRapGroup->button(i)); }

// "Kartoteka" or "Raport" only for a visible, checked button; documents give an empty string.
// mnuUstawPamietaj stores this value.
QString rapPrint::OpcjaText() const
{
    if (!toolRapButton(3)->isHidden() && toolRapButton(3)->isChecked())
        return QStringLiteral("Kartoteka");
    if (!toolRapButton(2)->isHidden() && toolRapButton(2)->isChecked())
        return QStringLiteral("Raport");
    return QString();
}

QString rapPrint::SelectedTemplate() const
{
    // Without a selection the template name is empty.
    const QVariant v = lstSzablon->Value();
    return v.isValid() ? v.toString() : QString();
}

void rapPrint::toolRapClicked(int id)
{
    reporting(windowTitle() + QStringLiteral(":toolRap_Click"), [&] {
        // The tag of the clicked button chooses which templates to load.
        UstawPrintSzablony(toolRapButton(id)->property("Tag").toString());
        return true;
    });
}

// Everything is cleared before refilling; an option other than "Dokument" or "Raport" leaves the
// list empty, and RepSetButtons then disables the print buttons.
void rapPrint::UstawPrintSzablony(const QString &parOpcja)
{
    BusyCursor busy;
    RepSzablonClear(*this);
    if (parOpcja == QLatin1String("Dokument")) {
        // MasSzab is the key that RepSetSzablony matches against each template's zestaw.
        MasSzab = MasSzabDok;
        RepSetSzablony(*this);
    } else if (parOpcja == QLatin1String("Raport")) {
        MasSzab = MasSzabRap;
        RepSetSzablony(*this);
    }
    RepSetButtons(*this);
}

// A snapshot of the dialog for one run: the template, ParRap[1] to ParRap[8] (index 0 is not
// copied), the parameter table, the register and the printer settings.
PrintJob rapPrint::Job(const QString &opcja) const
{
    PrintJob job;
    job.opcja = opcja;
    job.szablon = SelectedTemplate();
    for (int i = 1; i <= 8; ++i)
        job.parRap << ParRap[i];
    job.parametry = parametry;
    const int at = lstSzablon ? lstSzablon->ListIndex() : -1;
    // The description and the format are taken only when the list index is within the arrays that
    // RepSzablonAdd filled in the list's order.
    if (at >= 0 && at < parametry.szablonOpis.size())
        job.opis = parametry.szablonOpis.at(at);
    if (at >= 0 && at < parametry.szablonFormat.size())
        job.format = parametry.szablonFormat.at(at);
    job.lista = lista;
    job.rejestr = RepBiezacyRejestr();
    // Without a database the register's name, currency and auto-report flag keep their defaults.
    if (Database *db = DaoDatabase()) {
        const RejestrOpis r = RejestrCzytaj(*db, job.rejestr);
        job.rejestrNazwa = r.nazwa;
        job.waluta = r.waluta;
        job.autoRaport = r.autoRaport;
    }
    job.uzytkownik = BaseUser().displayName;
    job.rejestryUkryte = RegistersHidden();
    job.drukarka = cmbPrinter ? cmbPrinter->currentText() : QString();
    job.kopie = upLiczbaKopi ? upLiczbaKopi->value() : 1;
    return job;
}

bool rapPrint::RepPrint(const PrintJob &job) { return RunPrintJob(*this, job); }

const QVector<report::PrintTemplate> &rapPrint::Szablony() const
{
    // A template set given to the dialog takes the place of the program's own list.
    return szablony ? *szablony : report::PrintTemplates();
}

void rapPrint::PrintJobPasses(const PrintJob &job)
{
    // The hook returns the number of passes; with the hook below that is one, and RepSetDokument
    // lets each pass print.
    const int passes = RepBeforePrint(*this, QStringLiteral("drukuj"));
    for (int pass = 1; pass <= passes; ++pass)
        if (RepSetDokument(*this, pass))
            RepPrint(job);
}

void rapPrint::cmdDrukuj_Click()
{
    // A refused "Liczba kopii" (said when the box was left) prints nothing.
    if (upLiczbaKopi && !upLiczbaKopi->commit())
        return;
    // Disabled for the whole run so that a second click cannot start another printout.
    setEnabled(false);
    printerRefused = false;
    bool waitedInVain = false;
    const bool ran = reporting(windowTitle() + QStringLiteral(":cmdDrukuj_Click"), [&] {
        RepParamGet(parametry, *parParam);
        PrintJobPasses(Job(QStringLiteral("Drukuj")));
        // Read inside the action, while it is still open.
        waitedInVain = DatabaseAction::spent();
        return true;
    });
    setEnabled(true);
    // Failed (said already), another station kept the file, or the printer
    // refused (stopped, gone, taking no jobs; said with the advice to choose
    // another printer): nothing was printed, the dialog stays with the user's
    // choices for another try.
    if (!ran || waitedInVain || printerRefused)
        return;
    // ParRap[8] holding exactly the string "Nie zamykaj okna" keeps the dialog open after a good
    // printout.
    if (ParRap[8].metaType().id() == QMetaType::QString && ParRap[8].toString() == QLatin1String("Nie zamykaj okna"))
        return;
    UnloadWindow(this);
}

// The preview never closes the dialog, and it runs one job whatever pass count RepBeforePrint
// returns.
void rapPrint::cmdPodglad_Click()
{
    setEnabled(false);
    reporting(windowTitle() + QStringLiteral(":cmdPodglad_Click"), [&] {
        RepParamGet(parametry, *parParam);
        RepBeforePrint(*this, QStringLiteral("podglad"));
        return RepPrint(Job(QStringLiteral("Podglad")));
    });
    setEnabled(true);
}

void rapPrint::cmdExport_Click()
{
    // The read action and the busy cursor last while the export window is open, because it is
    // opened modal.
    DatabaseAction action(BusyVerb::Read);
    BusyCursor busy;
    try {
        RepParamGet(parametry, *parParam);
        // The normal cursor comes back before the modal window opens.
        busy.restore();
        OpenWindowCommand(QStringLiteral("rapExport"), QStringLiteral("Eksport"), this, true);
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":cmdExport_Click"), e);
    }
}

void rapPrint::cmdAnuluj_Click() { UnloadWindow(this); }

// Esc and other rejects go through UnloadWindow, as Anuluj does, instead of just hiding the
// dialog.
void rapPrint::reject() { UnloadWindow(this); }

void rapPrint::closeEvent(QCloseEvent *e)
{
    // Not QDialog's: that would reject() and close again.
    unloadSteps();
    e->accept();
}

// It can be reached from closeEvent and from the destructor, and the flag makes it run once. Each
// step is wrapped on its own, so one failing step does not skip the rest.
void rapPrint::unloadSteps()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    BusyCursor busy;
    // Cleared first, so that a Load during the steps below opens a new dialog instead of returning
    // this one.
    if (g_loaded == this)
        g_loaded = nullptr;
    ignoring([&] {
        if (m_owner)
            m_owner->setEnabled(true);
    });
    ignoring([&] { SetCurrentPrinterName(m_printerAtLoad); });
    // The paper chosen in this dialog was for its printouts: the next
    // printout of the program is on its template's own paper again.
    ignoring([&] { SetPrinterPageLayout(QPageLayout()); });
    ignoring([&] { RepParamReset(parametry); });
    objReport.reset();
    ignoring([&] {
        if (m_owner) {
            // Done after the owner is enabled again, since a disabled widget cannot take the
            // focus.
            m_owner->activateWindow();
            m_owner->setFocus();
        }
    });
}

void rapPrint::cmbPrinter_Click()
{
    if (m_loading || cmbPrinter->count() == 0)
        return;
    BusyCursor busy;
    ignoring([&] {
        // A printer removed since the list was filled is not set, and the program's printer then
        // stays as it was.
        if (QPrinterInfo::availablePrinterNames().contains(cmbPrinter->currentText()))
            SetCurrentPrinterName(cmbPrinter->currentText());
    });
}

void rapPrint::mnuUstawDruk_Click()
{
    ignoring([&] {
        // The page setup starts from the printer chosen in the combo and the layout stored
        // earlier, and a layout is stored only when the user accepts.
        QPrinter printer;
        if (!cmbPrinter->currentText().isEmpty())
            printer.setPrinterName(cmbPrinter->currentText());
        if (HasPrinterPageLayout())
            printer.setPageLayout(PrinterPageLayout());
        QPageSetupDialog dlg(&printer, this);
        dlg.setObjectName(QStringLiteral("dlgUstawDrukarke"));
        RunModal(dlg);
        if (dlg.result() == QDialog::Accepted)
            SetPrinterPageLayout(printer.pageLayout());
        // Sets the combo's printer as the program's current one, after the page dialog.
        cmbPrinter_Click();
    });
}

void rapPrint::mnuUstawMarg_Click()
{
    // Both windows below open modal over this dialog.
    ignoring([&] { OpenWindowCommand(QStringLiteral("rapParMargin"), QStringLiteral("Marginesy"), this, true); });
}

void rapPrint::mnuUstawStyl_Click()
{
    ignoring([&] { OpenWindowCommand(QStringLiteral("rapParStyl"), QStringLiteral("Styl raportów"), this, true); });
}

void rapPrint::mnuUstawIdent_Click()
{
    ignoring([&] {
        BusyCursor busy;
        // Each template's description (its text without the tab and the page
        // format) and name, in the list's order.
        QVariantList szablony;
        const RepParamTable &t = parametry;
        for (int i = 0; i < lstSzablon->ListCount(); ++i) {
            // For example the entry "A4\tFaktura" with format "A4" loses its tab and becomes
            // "A4Faktura", then loses the format and becomes "Faktura".
            QString opis = lstSzablon->ItemText(i).remove(QLatin1Char('\t'));
            if (i < t.szablonFormat.size())
                opis.remove(t.szablonFormat.at(i));
            szablony << QVariant(QStringList{opis, lstSzablon->ItemValue(i).toString()});
        }
        WindowOpenRequest r;
        r.name = QStringLiteral("rapIdent");
        r.caption = QStringLiteral("Identyfikatory raportów");
        r.owner = this;
        r.modal = true;
        r.args.insert(QStringLiteral("Szablony"), szablony);
        // The normal cursor comes back before the modal window opens.
        busy.restore();
        OpenWindowCommand(r);
    });
}

void rapPrint::mnuUstawPamietaj_Click()
{
    try {
        if (MsgBox(QStringLiteral("Wybrany szablon oraz ustawione parametry zostaną zapamiętane jako ustawienia "
                                  "początkowe okna. Zapamiętać ustawienia?"),
                   MsgButtons::YesNo, MsgIcon::Question, QString(), 2, this)
            != MsgAnswer::Yes)
            return;
        // All three are stored under the window title, the same key that RepSetButtons and
        // RepParamShow read back.
        RepReportKeySave(windowTitle(), QStringLiteral("Szablon"), SelectedTemplate());
        RepReportKeySave(windowTitle(), QStringLiteral("Opcja"), OpcjaText());
        RepParamSave(parametry, windowTitle(), *parParam);
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":mnuUstawPamietaj_Click"), e);
    }
}

void rapPrint::parParam_ButtonClick(int row)
{
    // The grid's rows are counted from 1; a click outside them is ignored.
    if (row < 1 || row > parParam->Rows())
        return;
    RepParamClick(*this, MasSzab, parParam->rowInfo(row).caption);
}

// The contractor picker opened by RepParamClick answers here, writing into the grid's current row.
void rapPrint::WpiszSWKON(qint64 indkon, const QString &symbol)
{
    BusyCursor busy;
    try {
        const int row = parParam->Row();
        if (row < 1)
            return;
        // A click cell keeps the contractor's number as its value and shows the symbol; any other
        // cell only gets the number.
        if (auto *cell = qobject_cast<KvlClick *>(parParam->cell(row))) {
            cell->setValue(indkon);
            cell->setText(symbol);
        } else {
            parParam->setValue(indkon);
        }
    } catch (const Error &e) {
        busy.restore();
        ErrorReport(windowTitle() + QStringLiteral(":WpiszSWKON"), e);
    }
}

void rapPrint::WyslijPDF()
{
    DatabaseAction action(BusyVerb::Read);
    try {
        // The file is named for a document when the first tool button is checked, and for a report
        // otherwise.
        const QString name =
            toolRapButton(1)->isChecked() ? QStringLiteral("Dokument.pdf") : QStringLiteral("Raport.pdf");
        ProgramSettings &prog = Program();
        // A blank working folder becomes TEMP, or the program's folder when TEMP is not set, and
        // it stays stored in the program settings.
        if (prog.folderRoboczy.isEmpty()) {
            prog.folderRoboczy = qEnvironmentVariable("TEMP");
            if (prog.folderRoboczy.isEmpty())
                prog.folderRoboczy = QCoreApplication::applicationDirPath();
        }
        const QString path = PrivateMailFile(prog.folderRoboczy, name); // a new folder of the user's own
        BusyCursor busy;
        RepParamGet(parametry, *parParam);
        PrintJob job = Job(QStringLiteral("Export"));
        job.plik = path;
        // An export to a file from page 1; when it fails no mail is prepared.
        job.odStrony = 1;
        if (!RepPrint(job))
            return;
        busy.restore();
        // No addressee: the user fills it in his mail program.
        if (prog.bezMapi == QLatin1String("1")) {
            // The subject is percent-encoded, and the attachment is given as an encoded file URL.
            const QString url = QStringLiteral("mailto:?Subject=") + QString::fromUtf8(QUrl::toPercentEncoding(name))
                                + QStringLiteral("&attachment=")
                                + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
            if (!desktop().shellOpen(url))
                MsgBox(QStringLiteral("Nie udało się otworzyć programu pocztowego."), MsgButtons::Ok,
                       MsgIcon::Exclamation, QString(), 1, this);
        } else if (prog.bezMapi == QLatin1String("3")) {
            SendOutlook2010Mail(name, QString(), QStringLiteral("Poczta z załącznikiem"), path);
        } else if (prog.bezMapi == QLatin1String("2")) {
            SendOutlookMail(name, QString(), QStringLiteral("Poczta z załącznikiem"), path);
        } else {
            SendOutlookMail(name, QString(), QString(), path);
        }
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("WyslijPDF"), e);
    }
}

// ---- the template list and the parameters ----------------------------------

void RepSzablonClear(rapPrint &dlg)
{
    // The parameter table, the template list and the grid are emptied together, so their rows and
    // indexes stay in step.
    RepParamClear(dlg.parametry);
    dlg.lstSzablon->Clear();
    dlg.parParam->Reset();
}

void RepSzablonAdd(rapPrint &dlg, const QString &name, const QString &format, const QString &opis)
{
    // n is the index the new entry will get, so the description and the format are stored at the
    // same index the list uses, which Job and mnuUstawIdent rely on.
    const int n = dlg.lstSzablon->ListCount();
    ignoring([&] { RepSzablonListSet(dlg.parametry, n, format, opis); });
    ignoring([&] { dlg.lstSzablon->AddEntry(name, format + QLatin1Char('\t') + opis); });
}

void RepParamShow(RepParamTable &t, KvlParam &grid, const QString &caption)
{
    BusyCursor busy;
    // The caption is the window title, the same one RepParamSave stores under.
    ignoring([&] { RepParamRestore(t, caption); });
    for (const RepParam &p : t.rows)
        ignoringButBusy([&] {
            grid.AddItem(p.caption, p.clause, p.control, p.value, p.dataType, p.gridOption, p.field, p.listSource,
                         p.buttonText, p.number1, p.number2);
        });
}

void RepParamGet(RepParamTable &t, const KvlParam &grid)
{
    // Only the rows both the table and the grid have, counted from 1, so neither is indexed past
    // its end.
    const int rows = qMin(t.last(), grid.Rows());
    for (int i = 1; i <= rows; ++i) {
        t.at(i).value = grid.rowValue(i);
        t.at(i).display = grid.rowText(i);
    }
}

void RepParamSave(RepParamTable &t, const QString &caption, const KvlParam &grid)
{
    RepParamGet(t, grid);
    RepParamStore(t, caption);
}

QVariant RepBiezacyRejestr()
{
    // Without a working context the register is an invalid QVariant.
    return HasWorkingContext() ? QVariant(CurrentWorkingContext().registerKey()) : QVariant();
}

void RepSetSzablony(rapPrint &dlg)
{
    BusyCursor busy;
    const QString key = dlg.MasSzab;
    // The registers hidden from the user: a list that cannot be read refuses
    // the dialog (it never offers every register).
    const QList<qint64> hidden = RegistersHidden();
    // The parameters for this kind of template in the current register, with the hidden registers
    // left out.
    const QVector<RepParam> params = RepKatalogParametry(key, RepBiezacyRejestr(), hidden);
    if (!params.isEmpty()) {
        for (const RepParam &p : params)
            ignoringButBusy([&] { RepParamAdd(dlg.parametry, p); });
        // The grid is filled only when the kind has parameters.
        RepParamShow(dlg.parametry, *dlg.parParam, dlg.windowTitle());
    }
    // Only templates whose zestaw equals the key are listed, in the order Szablony gives them.
    for (const report::PrintTemplate &t : dlg.Szablony())
        if (key == QLatin1String(t.zestaw))
            RepSzablonAdd(dlg, t.name(), QString::fromLatin1(t.format), QString::fromUtf8(t.opis));
}

void RepSetButtons(rapPrint &dlg)
{
    // Tab 1 is the Parametry tab; it is hidden, and the templates are shown, when the kind has no
    // parameters.
    dlg.tabPrint->setTabVisible(1, RepParamExists(dlg.parametry));
    if (!RepParamExists(dlg.parametry))
        dlg.tabPrint->setCurrentIndex(0);
    KvlList *list = dlg.lstSzablon;
    const QString remembered = RegReportKeyRead(dlg.windowTitle(), QStringLiteral("Szablon"));
    // Click handling is blocked while the choice is set, so the code's own selection is not
    // treated as the user's.
    list->setBlockClick(true);
    int at = -1;
    // The loop does not stop at a match, so when several entries have the remembered name the last
    // one is chosen.
    for (int i = 0; i < list->ListCount(); ++i)
        if (list->ItemValue(i).toString() == remembered)
            at = i;
    // Without a remembered template the first one is chosen.
    if (list->ListCount() > 0)
        list->setListIndex(at >= 0 ? at : 0);
    list->setBlockClick(false);
    // The print, export and preview buttons and the identifiers item need at least one template.
    const bool any = list->ListCount() > 0;
    for (QPushButton *b : {dlg.cmdDrukuj, dlg.cmdExport, dlg.cmdPodglad})
        b->setEnabled(any);
    dlg.mnuUstawIdent->setEnabled(any);
}

// ---- the print hooks -----------------------------------------------------------

int RepBeforePrint(rapPrint &, const QString &) { return 1; }

// Always true, so every pass prints.
bool RepSetDokument(rapPrint &, int) { return true; }

void RepParamClick(rapPrint &dlg, const QString &, const QString &caption)
{
    // Only the "Kontrahent" row opens a picker; the other rows' buttons do nothing here.
    if (caption != QLatin1String("Kontrahent"))
        return;
    BusyCursor busy;
    // The contractor picker answers into the dialog's WpiszSWKON slot.
    WindowOpenRequest r;
    r.name = QStringLiteral("dajSWKON");
    r.caption = QStringLiteral("Kontrahenci");
    r.owner = &dlg;
    // "Cel" hands the dialog to the picker as the object it answers to.
    r.args.insert(QStringLiteral("Cel"), QVariant::fromValue<QObject *>(&dlg));
    busy.restore();
    ignoring([&] { OpenWindowCommand(r); });
}

} // namespace lumo
