/*
 * Edits the handy list of databases kept in the settings store under BasesKey(), one subkey per
 * entry, with the dialog laid out in the constructor and filled by Load(). OdczytListy rebuilds
 * lbBazy and m_names together, so row k always maps to subkey m_names[k] and to the item value
 * holding that entry's stored path. OdczytUstawien fills the controls from the selected entry and
 * records it in m_shownKey, and ZapiszUstawienia writes them back only to that key. Switching
 * rows, the OK button and adding an entry each save before they show anything else. m_quiet mutes
 * the list's events while the code itself changes the list, and a replaceable static FileChecker
 * vets database files and their passwords.
 */
#include "app/bazarejestr.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/basecheck.h"
#include "core/apperror.h"
#include "controls/formhelpers.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "controls/windows.h"
#include "core/baselist.h"
#include "core/database.h"
#include "core/files.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "dialogs/modal.h"
#include "platform/desktop.h"

namespace lumo {

namespace {
// The lists on the left ask for less than a list's usual 256 pixels, so the
// dialog fits an 800-pixel screen; they still take what is free.
template <class List>
class Narrow : public List {
public:
    using List::List;
    // Only the preferred width is fixed at 180; the height hint comes from the base list, and the
    // layout stretch still widens the list when there is room.
    QSize sizeHint() const override { return {180, List::sizeHint().height()}; }
};

// Flags are stored as these two strings, and reading compares only with kOn, so any other stored
// value, or a missing one, reads as unchecked.
const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

// Adapts BaseCheck to the FileChecker signature: the read-only flag and user name it reports are
// local and dropped, and only its verdict and the password reach the caller.
dlgBazaRejestr::FileChecker defaultChecker()
{
    return [](const QString &path, QString &password) {
        bool readOnly = false;
        QString user;
        return BaseCheck(path, password, readOnly, user, false, false, false);
    };
}

// A function-local static, so the default checker is built on first use and both setFileChecker
// and every check share this one instance.
dlgBazaRejestr::FileChecker &fileChecker()
{
    static dlgBazaRejestr::FileChecker fn = defaultChecker();
    return fn;
}

// Every read passes an empty QString as the fallback for a value that is not there.
QString read(const QString &key, const char *name) { return RegValueRead(key, QString::fromUtf8(name), QString()); }

// Used for every write in this dialog, so one failing value never stops the values after it from
// being written.
void save(const QString &key, const char *name, const QString &value)
{
    try {
        RegValueSave(key, QString::fromUtf8(name), value);
    } catch (...) {
        // a failing write to this station's own settings store is skipped:
        // the database entry's options, never the shared file
    }
}

// Converts a check box to the stored "1"/"0" form read back by the == kOn tests.
QString flag(const QCheckBox *b) { return b->isChecked() ? kOn : kOff; }

// Shown in the disabled colours but still selectable, its text locked.
void lockedShown(QLineEdit *e)
{
    // Read-only rather than disabled, so the path can still be selected and copied. Only the Base
    // colour is changed to make it look disabled.
    e->setReadOnly(true);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, DisabledBackColor());
    e->setPalette(pal);
}

// Returns the same pointer, so a widget can be created, named and assigned in one expression.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *labelFor(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // The buddy makes the label's & mnemonic move focus to that widget.
    l->setBuddy(buddy);
    return l;
}

} // namespace

dlgBazaRejestr::FileChecker dlgBazaRejestr::setFileChecker(FileChecker fn)
{
    // The current checker is moved out before the new one goes in, so the caller gets back exactly
    // what was installed. Passing an empty function restores defaultChecker().
    FileChecker old = std::move(fileChecker());
    fileChecker() = fn ? std::move(fn) : defaultChecker();
    return old;
}

dlgBazaRejestr::dlgBazaRejestr(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("dlgBazaRejestr"));
    setWindowTitle(QStringLiteral("Podręczna lista baz"));
    setModal(true);

    // Left: the entries, their programs and the list buttons.
    lbBazy = named(new Narrow<KvlListCheck>(this), "lbBazy");
    lbBazy->setAccessibleName(QStringLiteral("Bazy danych"));
    lstProgramy = named(new Narrow<QListWidget>(this), "lstProgramy");
    auto *labProgramy = labelFor(QStringLiteral("Struktury danych dla programów"), lstProgramy, this);
    cmdDodaj = named(new QPushButton(QStringLiteral("&Dodaj"), this), "cmdDodaj");
    cmdUsun = named(new QPushButton(QStringLiteral("&Usuń"), this), "cmdUsun");
    auto *left = new QVBoxLayout;
    left->addWidget(labelFor(QStringLiteral("&Bazy danych"), lbBazy, this));
    left->addWidget(lbBazy, 3);
    left->addWidget(labProgramy);
    left->addWidget(lstProgramy, 2);
    auto *leftButtons = new QHBoxLayout;
    leftButtons->addWidget(cmdDodaj);
    leftButtons->addWidget(cmdUsun);
    leftButtons->addStretch();
    left->addLayout(leftButtons);

    // Right: the tab control, or in its place the inactive note.
    tabWlas = named(new QTabWidget(this), "tabWlas");
    tabOgolne = named(new QWidget(tabWlas), "tabOgolne");
    tabReplika = named(new QWidget(tabWlas), "tabReplika");

    txtFolderBazy = named(new QLineEdit(tabOgolne), "txtFolderBazy");
    auto *gDefrag = named(new QGroupBox(QStringLiteral("Defragmentacja"), tabOgolne), "fraDefrag");
    cbDefrag = named(new QCheckBox(QStringLiteral("Defragmenuj bazę co"), gDefrag), "cbDefrag");
    txtDefragDni = named(new QLineEdit(gDefrag), "txtDefragDni");
    txtDefragDni->setAccessibleName(QStringLiteral("Defragmentacja co dni"));
    cbDejragPot = named(new QCheckBox(QStringLiteral("Wymagaj potwierdzenia operacji"), gDefrag), "cbDejragPot");
    txtDefragData = named(new QLineEdit(gDefrag), "txtDefragData");
    auto *gKopia = named(new QGroupBox(QStringLiteral("Archiwizacja"), tabOgolne), "fraKopia");
    cbKopia = named(new QCheckBox(QStringLiteral("Wykonuj kopię bazy co"), gKopia), "cbKopia");
    txtKopiadni = named(new QLineEdit(gKopia), "txtKopiadni");
    txtKopiadni->setAccessibleName(QStringLiteral("Kopia co dni"));
    cbKopiaPot = named(new QCheckBox(QStringLiteral("Wymagaj potwierdzenia operacji"), gKopia), "cbKopiaPot");
    txtKopiaData = named(new QLineEdit(gKopia), "txtKopiaData");
    txtKopiaFolder = named(new KvlClick(gKopia), "txtKopiaFolder");
    txtKopiaFolder->setButtonText(QStringLiteral("Przeglądaj..."));
    // Only the two day-count fields are capped, so they stay short next to their check boxes.
    for (QLineEdit *days : {txtDefragDni, txtKopiadni})
        days->setMaximumWidth(60);

    auto *ogolne = new QVBoxLayout(tabOgolne);
    ogolne->addWidget(labelFor(QStringLiteral("Plik bazy"), txtFolderBazy, tabOgolne));
    ogolne->addWidget(txtFolderBazy);
    auto *d = new QGridLayout(gDefrag);
    d->addWidget(cbDefrag, 0, 0);
    d->addWidget(txtDefragDni, 0, 1);
    d->addWidget(new QLabel(QStringLiteral("dni"), gDefrag), 0, 2);
    d->addWidget(cbDejragPot, 1, 0, 1, 4);
    d->addWidget(labelFor(QStringLiteral("Data ostatniej defragmentacji"), txtDefragData, gDefrag), 2, 0);
    d->addWidget(txtDefragData, 2, 1, 1, 3);
    // In each group, only column 3 takes the spare width. The box, day field and "dni" label keep
    // their natural widths, and rows that span four columns reach the edge.
    d->setColumnStretch(3, 1);
    ogolne->addWidget(gDefrag);
    auto *k = new QGridLayout(gKopia);
    k->addWidget(cbKopia, 0, 0);
    k->addWidget(txtKopiadni, 0, 1);
    k->addWidget(new QLabel(QStringLiteral("dni"), gKopia), 0, 2);
    k->addWidget(cbKopiaPot, 1, 0, 1, 4);
    k->addWidget(labelFor(QStringLiteral("Data ostatniej kopii bazy"), txtKopiaData, gKopia), 2, 0);
    k->addWidget(txtKopiaData, 2, 1, 1, 3);
    k->addWidget(labelFor(QStringLiteral("Kopiuj bazę do folderu"), txtKopiaFolder->edit(), gKopia), 3, 0, 1, 4);
    k->addWidget(txtKopiaFolder, 4, 0, 1, 4);
    k->setColumnStretch(3, 1);
    ogolne->addWidget(gKopia);
    ogolne->addStretch();

    cbReplika =
        named(new QCheckBox(QStringLiteral("Twórz replikę bazy na dysku lokalnym komputera"), tabReplika), "cbReplika");
    txtReplikaFolder = named(new KvlClick(tabReplika), "txtReplikaFolder");
    txtReplikaFolder->setButtonText(QStringLiteral("Przeglądaj..."));
    cbRepAutoOtworz = named(new QCheckBox(QStringLiteral("Otwieraj replikę, gdy baza jest niedostępna"), tabReplika),
                            "cbRepAutoOtworz");
    cbRepAutoZapis =
        named(new QCheckBox(QStringLiteral("Automatycznie twórz replikę bazy podczas zamykania programu"), tabReplika),
              "cbRepAutoZapis");
    cbRepAutoZapisPot =
        named(new QCheckBox(QStringLiteral("Wymagaj potwierdzenia operacji"), tabReplika), "cbRepAutoZapisPot");
    cbRepAutoAktual = named(
        new QCheckBox(QStringLiteral("Automatycznie aktualizuj bazę danymi z repliki podczas uruchamiania programu "),
                      tabReplika),
        "cbRepAutoAktual");
    cbRepAutoAktualPot =
        named(new QCheckBox(QStringLiteral("Wymagaj potwierdzenia operacji"), tabReplika), "cbRepAutoAktualPot");
    auto *rep = new QGridLayout(tabReplika);
    // Column 0 only reserves an indent: the two confirmation boxes sit in column 1 alone, so they
    // appear under the option they confirm.
    rep->setColumnMinimumWidth(0, 20);
    rep->addWidget(cbReplika, 0, 0, 1, 2);
    rep->addWidget(labelFor(QStringLiteral("Utwórz replikę w folderze"), txtReplikaFolder->edit(), tabReplika), 1, 0, 1,
                   2);
    rep->addWidget(txtReplikaFolder, 2, 0, 1, 2);
    rep->addWidget(cbRepAutoOtworz, 3, 0, 1, 2);
    rep->addWidget(cbRepAutoZapis, 4, 0, 1, 2);
    rep->addWidget(cbRepAutoZapisPot, 5, 1);
    rep->addWidget(cbRepAutoAktual, 6, 0, 1, 2);
    rep->addWidget(cbRepAutoAktualPot, 7, 1);
    rep->setRowStretch(8, 1);
    rep->setColumnStretch(1, 1);

    tabWlas->addTab(tabOgolne, QStringLiteral("&Ogólne"));
    tabWlas->addTab(tabReplika, QStringLiteral("&Replika bazy"));

    labNieAktywna = named(new QLabel(QStringLiteral("Wskazanie do bazy nieaktywne. Baza nie będzie otwierana przy "
                                                    "uruchamianiu programów pakietu Orbana."),
                                     this),
                          "labNieAktywna");
    labNieAktywna->setWordWrap(true);
    labNieAktywna->setAlignment(Qt::AlignCenter);
    // Starts hidden. Only showActive swaps it with tabWlas, in the same column and with the same
    // stretch.
    labNieAktywna->hide();

    cmdZapisz = named(new QPushButton(QStringLiteral("&OK"), this), "cmdZapisz");
    cmdZamknij = named(new QPushButton(QStringLiteral("Anuluj"), this), "cmdZamknij");
    // Neither button becomes the default when it takes focus, so Enter pressed in a text field
    // does not close the dialog.
    cmdZapisz->setAutoDefault(false);
    cmdZamknij->setAutoDefault(false);
    auto *right = new QVBoxLayout;
    right->addWidget(tabWlas, 1);
    right->addWidget(labNieAktywna, 1);
    auto *rightButtons = new QHBoxLayout;
    rightButtons->addStretch();
    rightButtons->addWidget(cmdZapisz);
    rightButtons->addWidget(cmdZamknij);
    right->addLayout(rightButtons);

    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 2);
    top->addLayout(right, 5);
    resize(780, 520);

    // Both list signals pass through the m_quiet test, so a refill of the list by OdczytListy or
    // selectRow never saves, reloads or writes an active flag.
    connect(lbBazy, &KvlListCheck::Click, this, [this] {
        if (!m_quiet)
            lbBazy_Click();
    });
    connect(lbBazy, &KvlListCheck::ItemCheck, this, [this](int i) {
        if (!m_quiet)
            lbBazy_ItemCheck(i);
    });
    connect(cmdDodaj, &QPushButton::clicked, this, &dlgBazaRejestr::cmdDodaj_Click);
    connect(cmdUsun, &QPushButton::clicked, this, &dlgBazaRejestr::cmdUsun_Click);
    connect(cmdZapisz, &QPushButton::clicked, this, &dlgBazaRejestr::cmdZapisz_Click);
    connect(cmdZamknij, &QPushButton::clicked, this, &dlgBazaRejestr::cmdZamknij_Click);
    // clicked fires only for the user, not for setChecked, so loading an entry never fills the
    // backup folder.
    connect(cbKopia, &QCheckBox::clicked, this, &dlgBazaRejestr::cbKopia_Click);
    // toggled: a click and a key alike.
    for (QCheckBox *b : {cbReplika, cbRepAutoAktual, cbRepAutoZapis})
        connect(b, &QCheckBox::toggled, this, &dlgBazaRejestr::cbReplika_Click);
    connect(txtKopiaFolder, &KvlClick::ButtonClick, this, &dlgBazaRejestr::txtKopiaFolder_ButtonClick);
    connect(txtReplikaFolder, &KvlClick::ButtonClick, this, &dlgBazaRejestr::txtReplikaFolder_ButtonClick);

    // The database path and the two last-run dates are shown only. ZapiszUstawienia never writes
    // Folder or either date.
    lockedShown(txtFolderBazy);
    ControlEnable(txtDefragData, false);
    ControlEnable(txtKopiaData, false);
}

// Returns an empty key for any row outside m_names, including -1. Callers use the empty key to
// mean "no entry".
QString dlgBazaRejestr::entryKey(int row) const
{
    if (row < 0 || row >= m_names.size())
        return QString();
    // The same BasesKey()\name form that cmdDodaj builds, so both refer to one subkey.
    return BasesKey() + QLatin1Char('\\') + m_names[row];
}

void dlgBazaRejestr::Load()
{
    // Quiet while the list is refilled and loaded, so events raised along the way cannot write the
    // active flags back or save into a stale m_shownKey.
    m_quiet = true;
    OdczytListy();
    OdczytUstawien();
    m_quiet = false;
    // With no selected row, neither the tabs nor the note are toggled, and the panel stays as it
    // was.
    if (lbBazy->currentRow() >= 0)
        showActive(lbBazy->Checked(lbBazy->currentRow()));
    // OdczytProgramyBazy returns at once on an empty path, leaving the programs list untouched.
    OdczytProgramyBazy(lbBazy->ItemValue(lbBazy->currentRow()).toString());
}

void dlgBazaRejestr::OdczytListy()
{
    QStringList names;
    RegKeyEnum(BasesKey(), names);
    // m_names is replaced before the list is cleared and refilled, so names and rows agree again
    // once the loop ends.
    m_names = names;
    lbBazy->Clear();
    int selected = -1;
    for (int i = 0; i < m_names.size(); ++i) {
        const QString key = entryKey(i);
        const QString path = read(key, "Folder");
        const bool active = read(key, "Aktywna") == kOn;
        // The item's value is the stored path, which lbBazy_Click and cmdDodaj read back. Its text
        // is derived from that path by BaseEntryName, and its check mark comes from "Aktywna".
        lbBazy->AddEntry(path, BaseEntryName(path), active);
        if (active)
            selected = i;
    }
    // The last active entry is the selected item; with none active, none.
    lbBazy->setCurrentRow(selected);
}

void dlgBazaRejestr::OdczytUstawien()
{
    BusyCursor busy;
    const int row = lbBazy->currentRow();
    if (row < 0) {
        // Clearing the key means nothing is shown, so a later ZapiszUstawienia writes nothing.
        m_shownKey.clear();
        return;
    }
    try {
        // Set before any value is read, so the catch below can clear it if a read fails part way.
        m_shownKey = entryKey(row);
        const QString &key = m_shownKey;
        txtFolderBazy->setText(read(key, "Folder"));
        cbDefrag->setChecked(read(key, "Defragmentacja") == kOn);
        cbDejragPot->setChecked(read(key, "Defragmentacja potwierdz") == kOn);
        txtDefragDni->setText(read(key, "Defragmentacja co dni"));
        txtDefragData->setText(read(key, "Defragmentacja data"));
        cbKopia->setChecked(read(key, "Kopia") == kOn);
        cbKopiaPot->setChecked(read(key, "Kopia potwierdz") == kOn);
        txtKopiadni->setText(read(key, "Kopia co dni"));
        txtKopiaData->setText(read(key, "Kopia data"));
        QString folder = read(key, "Kopia folder");
        // An entry with no backup folder of its own shows the program's archive folder. Saving
        // then stores that folder for the entry.
        txtKopiaFolder->setText(folder.isEmpty() ? Program().folderArchiwum : folder);
        cbReplika->setChecked(read(key, "Replika") == kOn);
        txtReplikaFolder->setText(read(key, "Replika folder"));
        cbRepAutoAktual->setChecked(read(key, "Replika aktualizacja") == kOn);
        cbRepAutoAktualPot->setChecked(read(key, "Replika aktualizacja potwierdz") == kOn);
        cbRepAutoZapis->setChecked(read(key, "Replika zapis") == kOn);
        cbRepAutoZapisPot->setChecked(read(key, "Replika zapis potwierdz") == kOn);
        cbRepAutoOtworz->setChecked(read(key, "Replika otworz") == kOn);
    } catch (const Error &e) {
        // Told; the controls stay partly filled, and with no entry shown
        // none of them is saved over the stored settings (ZapiszUstawienia).
        ErrorReport(QStringLiteral("dlgBazaRejestr:OdczytUstawien"), e);
        m_shownKey.clear();
        return;
    }
    // The replica tab is hidden for every entry loaded here. Only OdczytProgramyBazy shows it
    // again, and it runs after this in both Load and lbBazy_Click.
    tabWlas->setTabVisible(1, false);
    busy.restore();
    // Runs only after a full read, because the catch above returns first. It brings the enabled
    // state of the replica controls in line with the loaded check boxes.
    applyReplicaEnabling();
}

void dlgBazaRejestr::ZapiszUstawienia()
{
    // RegKeyExists is checked because the save helper would otherwise write into a key removed
    // since it was shown.
    if (m_shownKey.isEmpty() || !RegKeyExists(m_shownKey))
        return; // nothing shown, or the entry is gone: nothing is created
    // A copy, taken before the writes begin, of the key read at the start.
    const QString key = m_shownKey;
    save(key, "Defragmentacja", flag(cbDefrag));
    save(key, "Defragmentacja potwierdz", flag(cbDejragPot));
    save(key, "Defragmentacja co dni", txtDefragDni->text());
    save(key, "Kopia", flag(cbKopia));
    save(key, "Kopia potwierdz", flag(cbKopiaPot));
    save(key, "Kopia co dni", txtKopiadni->text());
    save(key, "Kopia folder", txtKopiaFolder->Text());
    save(key, "Replika", flag(cbReplika));
    save(key, "Replika folder", txtReplikaFolder->Text());
    save(key, "Replika aktualizacja", flag(cbRepAutoAktual));
    save(key, "Replika aktualizacja potwierdz", flag(cbRepAutoAktualPot));
    save(key, "Replika zapis", flag(cbRepAutoZapis));
    save(key, "Replika zapis potwierdz", flag(cbRepAutoZapisPot));
    save(key, "Replika otworz", flag(cbRepAutoOtworz));
}

QString dlgBazaRejestr::WskazBaze()
{
    FileRequest r;
    r.title = QStringLiteral("Wskaż bazę danych programu");
    r.folder = Program().folderBaza;
    r.fileName = QStringLiteral("*.mdb");
    r.filter = QStringLiteral("Baza danych MS Access (*.mdb)");
    r.owner = this;
    const QString path = desktop().openFile(r);
    QString folder, file;
    // A cancelled dialog gives an empty path. A path with no folder part is refused as well.
    PathSplit(path, folder, file);
    if (path.isEmpty() || folder.isEmpty())
        return QString();
    QString password;
    // The password the checker finds is dropped here. OdczytProgramyBazy asks for it again when it
    // opens the file.
    return fileChecker()(path, password) ? path : QString();
}

void dlgBazaRejestr::OdczytProgramyBazy(const QString &path)
{
    if (path.isEmpty())
        return;
    // Cleared only after the empty-path test, so an entry with no path keeps showing the previous
    // list.
    lstProgramy->clear();
    bool tavrin = false;
    try {
        std::unique_ptr<Database> db;
        OpenOptions o;
        o.readOnly = true; // only the program table is read
        // Opens at most twice: first without a password, then, on WrongPassword only, with the
        // password the checker returns. Any other failure goes to the outer catch.
        try {
            db = Database::open(path, o);
        } catch (const Error &e) {
            if (e.number() != ErrNo::WrongPassword)
                throw;
            QString password;
            if (!fileChecker()(path, password))
                return;
            o.password = password;
            db = Database::open(path, o);
        }
        Statement st(*db, QStringLiteral("SELECT Nazwa, VerMajor, VerMinor FROM dbprg"));
        QStringList rows;
        while (st.step()) {
            const QString nazwa = st.value(0).toString();
            // Each row reads as name, " w. ", major and minor. For example, Nazwa "Tavrin" with
            // VerMajor 3 and VerMinor 2 gives "Tavrin w. 3.2".
            rows << nazwa + QStringLiteral(" w. ") + st.value(1).toString() + QLatin1Char('.') + st.value(2).toString();
            tavrin = tavrin || nazwa == QLatin1String("Tavrin");
        }
        lstProgramy->addItems(rows);
    } catch (...) {
        // Shown only (the programs the file holds): nothing of it is saved.
        lstProgramy->clear();
        tavrin = false;
    }
    // The tab needs both conditions. A file holding "Tavrin" whose path contains "Replika" (a
    // case-sensitive test) still hides it.
    tabWlas->setTabVisible(1, tavrin && !path.contains(QLatin1String("Replika")));
}

void dlgBazaRejestr::showActive(bool active)
{
    // The tab widget and the note share the right column, and exactly one of them is visible.
    tabWlas->setVisible(active);
    labNieAktywna->setVisible(!active);
}

void dlgBazaRejestr::lbBazy_Click()
{
    const int row = lbBazy->currentRow();
    if (row < 0)
        return;
    showActive(lbBazy->Checked(row));
    // Saving comes before reading, while m_shownKey still names the entry that was shown. In the
    // other order, the old entry's controls would be written into the newly selected entry.
    ZapiszUstawienia();
    OdczytUstawien();
    OdczytProgramyBazy(lbBazy->ItemValue(row).toString());
}

void dlgBazaRejestr::lbBazy_ItemCheck(int index)
{
    // The flag goes into the toggled item's own entry; the controls keep
    // showing (and saving into) the selected one.
    const QString key = entryKey(index);
    // An out-of-range index gives an empty key, and an entry removed from the store is not created
    // again.
    if (key.isEmpty() || !RegKeyExists(key))
        return;
    // showActive is not called here, so the tabs and note follow only the selected row, through
    // lbBazy_Click.
    save(key, "Aktywna", lbBazy->Checked(index) ? kOn : kOff);
}

void dlgBazaRejestr::selectRow(int row)
{
    m_quiet = true;
    // Quiet while the row moves, then exactly one explicit lbBazy_Click. That call saves the entry
    // shown before, if it still exists, and loads the new one.
    lbBazy->setCurrentRow(row);
    m_quiet = false;
    lbBazy_Click();
}

void dlgBazaRejestr::cmdDodaj_Click()
{
    const QString path = WskazBaze();
    if (path.isEmpty())
        return;
    {
        BusyCursor busy;
        const QString name = BaseEntryName(path);
        // The entry name is derived from the file, so adding a second file with the same derived
        // name re-points the existing entry instead of adding another.
        const QString key = BasesKey() + QLatin1Char('\\') + name;
        if (RegKeyExists(key)) {
            // Already on the list: it points at this file and is active again;
            // its schedule, dates and replica stay as they are.
            save(key, "Folder", path);
            save(key, "Aktywna", kOn);
        } else {
            RegBaseKeySave(name, path);
        }
        m_quiet = true;
        // The list is refilled quietly, which moves the selection to the last active entry without
        // loading its settings. The loop below then selects the added file.
        OdczytListy();
        m_quiet = false;
    }
    for (int i = 0; i < lbBazy->ListCount(); ++i) {
        // The match is an exact string comparison with the stored path, so the row found is the
        // one whose "Folder" was just written.
        if (lbBazy->ItemValue(i).toString() == path) {
            selectRow(i);
            return;
        }
    }
}

void dlgBazaRejestr::cmdUsun_Click()
{
    const int row = lbBazy->currentRow();
    if (row < 0)
        return;
    if (MsgBox(QStringLiteral("Wskazanie do bazy: ") + lbBazy->ItemText(row)
                   + QStringLiteral(" zostanie usunięte z podręcznej listy baz programu. Usunąć wskazanie do "
                                    "bazy danych?"),
               MsgButtons::YesNo, MsgIcon::Question, QString(), 2, this)
        != MsgAnswer::Yes)
        return;
    // m_names[row] is the subkey this row was listed from, so the right tree is removed even when
    // two items show similar text.
    RegKeyDeleteTree(BasesKey(), m_names[row]);
    m_shownKey.clear(); // the values shown before are not saved
    // The whole dialog is reloaded, selecting the last remaining active entry, if there is one.
    Load();
}

void dlgBazaRejestr::cmdZapisz_Click()
{
    // Only the shown entry still has unsaved edits. Additions, removals, active flags and the
    // settings of entries left by switching rows are already in the store, so Cancel drops only
    // these edits.
    ZapiszUstawienia();
    accept();
}

void dlgBazaRejestr::cmdZamknij_Click() { reject(); }

void dlgBazaRejestr::cbKopia_Click()
{
    // An existing folder is kept. Only an empty field gets the program's archive folder.
    if (txtKopiaFolder->Text().isEmpty())
        txtKopiaFolder->setText(Program().folderArchiwum);
}

void dlgBazaRejestr::applyReplicaEnabling()
{
    const bool on = cbReplika->isChecked();
    // Replica on: the folder field and its button, and the open, update and save boxes, are
    // enabled. Each confirmation box also needs its own option checked. For example, replica on
    // with saving off leaves "Replika zapis potwierdz" disabled.
    ControlEnable(txtReplikaFolder->edit(), on);
    txtReplikaFolder->button()->setEnabled(on);
    for (QCheckBox *b : {cbRepAutoAktual, cbRepAutoOtworz, cbRepAutoZapis})
        b->setEnabled(on);
    // Only the enabled state changes; check marks stay as they are and are saved as they are.
    cbRepAutoAktualPot->setEnabled(on && cbRepAutoAktual->isChecked());
    cbRepAutoZapisPot->setEnabled(on && cbRepAutoZapis->isChecked());
}

void dlgBazaRejestr::cbReplika_Click() { applyReplicaEnabling(); }

void dlgBazaRejestr::txtKopiaFolder_ButtonClick()
{
    const QString f = desktop().browseFolder(QStringLiteral("Wybierz folder"), txtKopiaFolder->Text(), this);
    // Cancelling the folder dialog returns an empty string, which leaves the field as it was.
    if (!f.isEmpty())
        txtKopiaFolder->setText(f);
}

void dlgBazaRejestr::txtReplikaFolder_ButtonClick()
{
    const QString f = desktop().browseFolder(QStringLiteral("Wybierz folder"), txtReplikaFolder->Text(), this);
    if (!f.isEmpty())
        txtReplikaFolder->setText(f);
}

void ShowBazaRejestr(QWidget *owner)
{
    // A null owner falls back to the main frame's window when one is registered; otherwise the
    // dialog has no parent.
    if (!owner && mainFrame())
        owner = mainFrame()->frameWindow();
    dlgBazaRejestr dlg(owner);
    // Each call builds a new dialog and loads it from the store before running it modally, so no
    // state carries over between openings.
    dlg.Load();
    RunModal(dlg);
}

} // namespace lumo
