/*
 * Shows and edits the properties of the database chosen in the maintenance host's list: name,
 * stored program structures, size and free space, read-only mode, password, and the start-up copy
 * and defragmentation settings. The constructor builds the tabs, connects the handlers, and then
 * loads the data in a fixed order: sizes, the name and path, the program list, the password state,
 * and the registry settings. The copy and defragmentation settings live in the registry under a
 * key built from the name in txtNazwaBazy, so a rename changes the key that later saves use. OK
 * first writes those settings, then applies the read-only choice, and closes only when that step
 * succeeds. ShowBazaWlas creates the dialog on the heap, sets it to delete itself when closed, and
 * hands it the callback that the replica settings call on each save.
 */
#include "admin/dlgBazaWlas.h"

#include "admin/haslozmiana.h"
#include "engine/admin/haslobazy.h"
#include "admin/maintenance.h"
#include "controls/formhelpers.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/baselist.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "dialogs/logindialogs.h"
#include "dialogs/modal.h"
#include "platform/desktop.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumo {

namespace {

// Placeholder title only: the constructor replaces it with "Właściwości: " plus the database name,
// and caption() then returns that text.
const QString kDesignCaption = QStringLiteral("Właściwości bazy");

// Returns a copy of the entry at the maintenance host's current index, or a default-constructed
// entry when that index has none, so callers never deal with a null pointer.
BaseListEntry currentEntry()
{
    const BaseListEntry *e = BazaListaAt(maintenanceHost().currentIndex());
    return e ? *e : BaseListEntry{};
}

// Builds the registry key of one database: the bases key, a backslash, then the name. An empty
// name leaves a key that ends in the backslash.
QString entryKey(const QString &name) { return BasesKey() + QLatin1Char('\\') + name; }

// Only "1" reads back as checked in OdczytUstawien, so any other stored value shows as unchecked.
QString flag(const QCheckBox *c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

// The buddy link makes the label's mnemonic move focus to the field.
QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QCheckBox *check(const char *name, const QString &text, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A check box, the interval box and "dni" in one row.
QHBoxLayout *intervalRow(QCheckBox *box, QLineEdit *days, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(box);
    // Five characters limit the interval to at most 99999 days; the fixed width fits five digits
    // plus a margin.
    days->setMaxLength(5);
    days->setFixedWidth(days->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    // Screen readers hear the check box text followed by "dni", because the box itself has no
    // label of its own.
    days->setAccessibleName(box->text() + QStringLiteral(" dni"));
    row->addWidget(days);
    auto *dni = new QLabel(QStringLiteral("dni"), parent);
    dni->setBuddy(days);
    row->addWidget(dni);
    row->addStretch();
    return row;
}

} // namespace

dlgBazaWlas::dlgBazaWlas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgBazaWlas"));
    setWindowTitle(kDesignCaption);
    setModal(true);
    // The dialog has a fixed size, with only a title bar and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    tabBazaWlas = new QTabWidget(this);
    tabBazaWlas->setObjectName(QStringLiteral("tabBazaWlas"));

    // ---- Ogólne ----
    auto *ogolne = new QWidget;
    ogolne->setObjectName(QStringLiteral("tabOgolne"));
    auto *og = new QGridLayout(ogolne);
    txtNazwaBazy = lineEdit("txtNazwaBazy", ogolne);
    // The name cannot be typed into; the only way to change it is cmdZmienNazwe, which also
    // renames the database entry.
    txtNazwaBazy->setReadOnly(true);
    cmdZmienNazwe = button("cmdZmienNazwe", QStringLiteral("Zmień nazwę..."), ogolne);
    cmdZmienNazwe->setToolTip(QStringLiteral("Zmień nazwę bazy danych"));
    og->addWidget(buddyLabel(QStringLiteral("Nazwa bazy"), txtNazwaBazy, ogolne), 0, 0);
    og->addWidget(txtNazwaBazy, 0, 1);
    og->addWidget(cmdZmienNazwe, 0, 2);
    lstProgramy = new QListWidget(ogolne);
    lstProgramy->setObjectName(QStringLiteral("lstProgramy"));
    og->addWidget(buddyLabel(QStringLiteral("Struktura danych dla programów"), lstProgramy, ogolne), 1, 0, 1, 3);
    og->addWidget(lstProgramy, 2, 0, 1, 3);
    // Both size boxes show megabytes as a fixed-point value with two decimals, right-aligned.
    auto sizeBox = [ogolne](const char *name) {
        auto *n = new KvlNumber(ogolne);
        n->setObjectName(QString::fromLatin1(name));
        n->setMask(QStringLiteral("# ##0.00"));
        n->setAlignment(Qt::AlignRight);
        return n;
    };
    txtRozBazy = sizeBox("txtRozBazy");
    txtRozWolne = sizeBox("txtRozWolne");
    auto *sizes = new QFormLayout;
    sizes->addRow(buddyLabel(QStringLiteral("Rozmiar bazy [MB]"), txtRozBazy, ogolne), txtRozBazy);
    sizes->addRow(buddyLabel(QStringLiteral("Wolny obszar [MB]"), txtRozWolne, ogolne), txtRozWolne);
    og->addLayout(sizes, 3, 0, 1, 3);
    txtSciezkaBazy = lineEdit("txtSciezkaBazy", ogolne);
    txtSciezkaBazy->setReadOnly(true);
    og->addWidget(buddyLabel(QStringLiteral("Lokalizacja bazy"), txtSciezkaBazy, ogolne), 4, 0, 1, 3);
    og->addWidget(txtSciezkaBazy, 5, 0, 1, 3);
    og->setColumnStretch(1, 1);
    tabBazaWlas->addTab(ogolne, QStringLiteral("&Ogólne"));

    // ---- Zabezpieczenia ----
    auto *zab = new QWidget;
    zab->setObjectName(QStringLiteral("tabZabezpieczenia"));
    auto *zl = new QVBoxLayout(zab);
    cbTylkoOdczyt = check("cbTylkoOdczyt", QStringLiteral("Baza archiwalna - dostęp w trybie \"tylko odczyt\""), zab);
    zl->addWidget(cbTylkoOdczyt);
    auto *haslo = new QGroupBox(zab);
    haslo->setObjectName(QStringLiteral("fraHaslo"));
    auto *hl = new QHBoxLayout(haslo);
    labHasloBrak = new QLabel(QStringLiteral("Baza nie jest zabezpieczona hasłem"), haslo);
    labHasloBrak->setObjectName(QStringLiteral("labHasloBrak"));
    labHasloJest = new QLabel(QStringLiteral("Baza jest zabezpieczona hasłem"), haslo);
    labHasloJest->setObjectName(QStringLiteral("labHasloJest"));
    QFont bold = labHasloJest->font();
    bold.setBold(true);
    labHasloJest->setFont(bold);
    cmdHaslo = button("cmdHaslo", QStringLiteral("Wprowadź hasło..."), haslo);
    hl->addWidget(labHasloBrak, 1);
    hl->addWidget(labHasloJest, 1);
    hl->addWidget(cmdHaslo);
    zl->addWidget(haslo);
    labUwaga = new QLabel(QStringLiteral("Uwaga !"), zab);
    labUwaga->setObjectName(QStringLiteral("labUwaga"));
    labUwaga->setFont(bold);
    labUwaga->setStyleSheet(QStringLiteral("color: #000080;"));
    zl->addWidget(labUwaga);
    auto note = [zab](const char *name, const QString &text) {
        auto *l = new QLabel(text, zab);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setAutoFillBackground(true);
        l->setForegroundRole(QPalette::HighlightedText);
        l->setBackgroundRole(QPalette::Highlight);
        l->setMargin(4);
        return l;
    };
    Label3 = note("Label3", QStringLiteral("Powyższe ustawienia dotyczą wszystkich programów pakietu Orbana "
                                           "korzystających z bazy. Hasło zabezpiecza dostęp do bazy również z innych "
                                           "programów współpracującymi z bazami MS Accsess."));
    Label4 = note("Label4", QStringLiteral(" W przypadku utraty hasła dostęp do bazy będzie niemożliwy!"));
    zl->addWidget(Label3);
    zl->addWidget(Label4);
    zl->addStretch();
    tabBazaWlas->addTab(zab, QStringLiteral("&Zabezpieczenia"));

    // ---- Kopia bazy ----
    auto *kopia = new QWidget;
    kopia->setObjectName(QStringLiteral("tabKopia"));
    auto *kl = new QVBoxLayout(kopia);
    cbKopia = check("cbKopia", QStringLiteral("Wykonuj kopię bazy przy starcie programu co"), kopia);
    txtKopiadni = lineEdit("txtKopiadni", kopia);
    kl->addLayout(intervalRow(cbKopia, txtKopiadni, kopia));
    cbKopiaPot = check("cbKopiaPot", QStringLiteral("Wymagaj potwierdzenia operacji"), kopia);
    kl->addWidget(cbKopiaPot);
    txtKopiaFolder = new KvlClick(kopia);
    txtKopiaFolder->setObjectName(QStringLiteral("txtKopiaFolder"));
    txtKopiaFolder->setButtonText(QStringLiteral("Przeglądaj..."));
    txtKopiaFolder->button()->setToolTip(QStringLiteral("Przeglądaj..."));
    txtKopiaFolder->edit()->setAccessibleName(QStringLiteral("Kopiuj bazę do folderu"));
    kl->addWidget(buddyLabel(QStringLiteral("Kopiuj bazę do folderu"), txtKopiaFolder->edit(), kopia));
    kl->addWidget(txtKopiaFolder);
    cbKopiadzien = check("cbKopiadzien", QStringLiteral("Twórz dzienne pliki kopii"), kopia);
    auto *dzien = new QHBoxLayout;
    dzien->addWidget(cbKopiadzien);
    dzien->addWidget(new QLabel(QStringLiteral("- nazwa pliku: Kopia bazy xxx z dnia xx-xx-xxxx.mdb"), kopia));
    dzien->addStretch();
    kl->addLayout(dzien);
    txtKopiaData = lineEdit("txtKopiaData", kopia);
    auto *kf = new QFormLayout;
    kf->addRow(buddyLabel(QStringLiteral("Data ostatniej kopii bazy"), txtKopiaData, kopia), txtKopiaData);
    kl->addLayout(kf);
    cmdKopiuj = button("cmdKopiuj", QStringLiteral("Kopiuj bazę..."), kopia);
    auto *kb = new QHBoxLayout;
    kb->addStretch();
    kb->addWidget(cmdKopiuj);
    kl->addLayout(kb);
    kl->addStretch();
    tabBazaWlas->addTab(kopia, QStringLiteral("&Kopia bazy"));

    // ---- Defragmentacja ----
    auto *defrag = new QWidget;
    defrag->setObjectName(QStringLiteral("tabDefragmentacja"));
    auto *dl = new QVBoxLayout(defrag);
    cbDefrag = check("cbDefrag", QStringLiteral("Defragmenuj bazę przy starcie programu co"), defrag);
    txtDefragDni = lineEdit("txtDefragDni", defrag);
    dl->addLayout(intervalRow(cbDefrag, txtDefragDni, defrag));
    cbDejragPot = check("cbDejragPot", QStringLiteral("Wymagaj potwierdzenia operacji"), defrag);
    dl->addWidget(cbDejragPot);
    txtDefragData = lineEdit("txtDefragData", defrag);
    auto *df = new QFormLayout;
    df->addRow(buddyLabel(QStringLiteral("Data ostatniej defragmentacji"), txtDefragData, defrag), txtDefragData);
    dl->addLayout(df);
    cmbDefrag = button("cmbDefrag", QStringLiteral("Defragmentuj..."), defrag);
    auto *db = new QHBoxLayout;
    db->addStretch();
    db->addWidget(cmbDefrag);
    dl->addLayout(db);
    dl->addStretch();
    tabBazaWlas->addTab(defrag, QStringLiteral("&Defragmentacja"));

    // The replica tab is always hidden: this program keeps no replicas.
    auto *replika = new QWidget;
    replika->setObjectName(QStringLiteral("tabReplikacja"));
    tabBazaWlas->setTabVisible(tabBazaWlas->addTab(replika, QStringLiteral("&Replikacja")), false);

    cmbOk = button("cmbOk", QStringLiteral("OK"), this);
    // As the default button, OK is triggered by Enter, which runs cmbOkClick.
    cmbOk->setDefault(true);
    cbAnuluj = button("cbAnuluj", QStringLiteral("Anuluj"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmbOk);
    buttons->addWidget(cbAnuluj);
    auto *main = new QVBoxLayout(this);
    main->addWidget(tabBazaWlas);
    main->addLayout(buttons);

    connect(cmbOk, &QPushButton::clicked, this, &dlgBazaWlas::cmbOkClick);
    connect(cbAnuluj, &QPushButton::clicked, this, &dlgBazaWlas::cbAnulujClick);
    // The connection uses clicked and not toggled, so m_wantReadOnly follows only the user's
    // clicks. The setChecked call during loading does not emit clicked, which is why loading sets
    // the flag itself.
    connect(cbTylkoOdczyt, &QCheckBox::clicked, this, &dlgBazaWlas::cbTylkoOdczytClick);
    connect(cmdHaslo, &QPushButton::clicked, this, &dlgBazaWlas::cmdHasloClick);
    connect(cmdZmienNazwe, &QPushButton::clicked, this, &dlgBazaWlas::cmdZmienNazweClick);
    connect(cmdKopiuj, &QPushButton::clicked, this, &dlgBazaWlas::cmdKopiujClick);
    connect(cmbDefrag, &QPushButton::clicked, this, &dlgBazaWlas::cmbDefragClick);
    connect(txtKopiaFolder, &KvlClick::ButtonClick, this, &dlgBazaWlas::txtKopiaFolderButtonClick);

    // ---- loading ----
    const BaseListEntry e = currentEntry();
    const QString path = maintenanceHost().currentPath();
    // The shown name is derived from the path; an empty path gives an empty name and an empty
    // title suffix.
    const QString name = path.isEmpty() ? QString() : BaseEntryName(path);
    setWindowTitle(QStringLiteral("Właściwości: ") + name);
    if (e.readOnly) {
        cbTylkoOdczyt->setChecked(true);
        m_wantReadOnly = true;
    }
    // The six fields display data only and are disabled through ControlEnable.
    for (QWidget *w : {static_cast<QWidget *>(txtRozBazy), static_cast<QWidget *>(txtRozWolne),
                       static_cast<QWidget *>(txtNazwaBazy), static_cast<QWidget *>(txtDefragData),
                       static_cast<QWidget *>(txtKopiaData), static_cast<QWidget *>(txtSciezkaBazy)})
        ControlEnable(w, false);
    // The name keeps the look of a disabled field but takes the focus.
    txtNazwaBazy->setEnabled(true);
    txtNazwaBazy->setFocusPolicy(Qt::StrongFocus);
    OdczytRozmiar();
    // The name must be set before OdczytUstawien runs, because it builds the registry key from
    // this text.
    txtNazwaBazy->setText(name);
    txtSciezkaBazy->setText(path);
    txtSciezkaBazy->setCursorPosition(0);
    OdczytProgramy();
    OdczytHaslo();
    OdczytUstawien();
    // cmbOkClick applies the read-only choice only once this flag is set, that is, after the full
    // load above.
    m_loaded = true;
    RegisterWindow(this);
}

// The window title serves as the prefix of every error report from this dialog.
QString dlgBazaWlas::caption() const { return windowTitle(); }

QVariant dlgBazaWlas::Megabajty(qint64 bytes)
{
    // Exactly, in the ten-thousandths of a fixed-point number (64 bits: no
    // wrap above 2 GiB).
    constexpr qint64 mb = 1024 * 1024;
    // The quotient and remainder are scaled separately, so bytes are never multiplied as a whole
    // and precision is kept. For example, 3,670,016 bytes is 3 MB plus 524,288 bytes, which gives
    // 3*10000 + 524288*10000/1048576 = 30000 + 5000 = 35000, that is 3.50. The fractional part is
    // truncated, not rounded.
    const qint64 raw = (bytes / mb) * Currency::Scale + (bytes % mb) * Currency::Scale / mb;
    return QVariant::fromValue(Currency::fromRaw(raw));
}

void dlgBazaWlas::OdczytRozmiar()
{
    const QString path = maintenanceHost().currentPath();
    const QFileInfo fi(path);
    // A missing path or a directory leaves the size box blank instead of showing 0.
    if (fi.isFile())
        txtRozBazy->setValue(Megabajty(fi.size()));
    else
        txtRozBazy->setValue(QVariant());
    // Free space is taken from the volume holding the file's folder. The empty-path check stops an
    // empty path from resolving to the current folder's volume. An invalid volume or a negative
    // byte count leaves the box blank.
    const QStorageInfo volume(fi.absolutePath());
    if (!path.isEmpty() && volume.isValid() && volume.bytesAvailable() >= 0)
        txtRozWolne->setValue(Megabajty(volume.bytesAvailable()));
    else
        txtRozWolne->setValue(QVariant());
}

void dlgBazaWlas::OdczytProgramy()
{
    lstProgramy->clear();
    // With no open database, the list simply stays empty.
    Database *db = DaoDatabase();
    if (!db)
        return;
    try {
        // Rows come in rowid order and each is shown as "name w. major.minor"; for example, a row
        // (X, 3, 12) becomes "X w. 3.12".
        Statement st(*db, QStringLiteral("SELECT Nazwa, VerMajor, VerMinor FROM dbprg ORDER BY rowid"));
        while (st.step())
            lstProgramy->addItem(st.value(0).toString() + QStringLiteral(" w. ") + st.value(1).toString()
                                 + QLatin1Char('.') + st.value(2).toString());
    } catch (const Error &e) {
        // Rows added before the failure stay in the list.
        ErrorReport(caption() + QStringLiteral(":OdczytProgramy"), e);
    }
}

void dlgBazaWlas::OdczytHaslo()
{
    // Whether a password exists is judged from the list entry alone. This picks which of the two
    // labels is visible and whether the button offers to enter or to remove a password.
    const bool has = !currentEntry().password.isEmpty();
    labHasloBrak->setVisible(!has);
    labHasloJest->setVisible(has);
    cmdHaslo->setText(has ? QStringLiteral("Usuń hasło...") : QStringLiteral("Wprowadź hasło..."));
}

void dlgBazaWlas::OdczytUstawien()
{
    BusyCursor busy;
    const QString key = entryKey(txtNazwaBazy->text());
    // A missing value reads as an empty string, which makes the flags unchecked and the day and
    // date boxes empty.
    auto read = [&key](const char *name) { return RegValueRead(key, QString::fromLatin1(name), QString()); };
    cbDefrag->setChecked(read("Defragmentacja") == QLatin1String("1"));
    cbDejragPot->setChecked(read("Defragmentacja potwierdz") == QLatin1String("1"));
    cbKopia->setChecked(read("Kopia") == QLatin1String("1"));
    cbKopiaPot->setChecked(read("Kopia potwierdz") == QLatin1String("1"));
    cbKopiadzien->setChecked(read("Kopia dzienna") == QLatin1String("1"));
    txtDefragDni->setText(read("Defragmentacja co dni"));
    txtDefragData->setText(read("Defragmentacja data"));
    txtKopiadni->setText(read("Kopia co dni"));
    txtKopiaData->setText(read("Kopia data"));
    const QString folder = read("Kopia folder");
    // With no stored folder, the program's archive folder is shown. An OK then writes that folder
    // to the registry explicitly.
    txtKopiaFolder->setText(folder.isEmpty() ? Program().folderArchiwum : folder);
}

void dlgBazaWlas::ZapiszUstawienia()
{
    const QString key = entryKey(txtNazwaBazy->text());
    auto save = [&key](const char *name, const QString &value) { RegValueSave(key, QString::fromUtf8(name), value); };
    save("Defragmentacja", flag(cbDefrag));
    save("Defragmentacja potwierdz", flag(cbDejragPot));
    save("Defragmentacja co dni", txtDefragDni->text());
    save("Kopia", flag(cbKopia));
    save("Kopia potwierdz", flag(cbKopiaPot));
    save("Kopia dzienna", flag(cbKopiadzien));
    save("Kopia co dni", txtKopiadni->text());
    save("Kopia folder", txtKopiaFolder->Text());
    // The replica tab is hidden, so every save switches all replica options off and clears the
    // replica folder, whatever they held before.
    for (const char *off : {"Replika", "Replika aktualizacja", "Replika aktualizacja potwierdz", "Replika zapis",
                            "Replika zapis potwierdz", "Replika otworz"})
        save(off, QStringLiteral("0"));
    save("Replika folder", QString());
    // The callback comes from ShowBazaWlas; an empty std::function is skipped.
    if (m_replica)
        m_replica();
}

void dlgBazaWlas::cmbOkClick()
{
    // The settings are written even when ZapiszTrybDostepu then fails. In that case the dialog
    // stays open, but the registry already holds the new values.
    ZapiszUstawienia();
    if (!m_loaded || ZapiszTrybDostepu(m_wantReadOnly, this))
        done(QDialog::Accepted);
}

void dlgBazaWlas::cbAnulujClick() { done(QDialog::Rejected); }

// The choice is only recorded here and is applied by ZapiszTrybDostepu on OK.
void dlgBazaWlas::cbTylkoOdczytClick() { m_wantReadOnly = cbTylkoOdczyt->isChecked(); }

void dlgBazaWlas::cmdHasloClick()
{
    try {
        QString nowe;
        // With no password, a new one is asked for. With a password, the user confirms removal,
        // and HasloZmiana is then called with the empty string in nowe.
        if (currentEntry().password.isEmpty()) {
            dlgBazaHaslo haslo(this);
            haslo.NoweHaslo(true);
            haslo.txtOpis->clear();
            haslo.txtHaslo->clear();
            RunModal(haslo);
            // Zapisz stays false when the password dialog was cancelled, so nothing changes.
            if (!haslo.Zapisz)
                return;
            nowe = haslo.txtHaslo->text();
            if (nowe.isEmpty())
                return; // two empty fields: the database stays without a password
        } else if (MsgBox(QStringLiteral("Zabezpieczenie bazy hasłem zostanie usunięte. Usunąć hasło bazy danych?"),
                          MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Zapisanie nowego hasła"), 2, this)
                   != MsgAnswer::Yes) {
            return;
        }
        // Here an empty nowe can only mean removal, because the new-password path returned earlier
        // on an empty field. OdczytHaslo then reads the entry again, so the labels show whatever
        // state HasloZmiana left behind.
        HasloZmiana(nowe, this);
        OdczytHaslo();
    } catch (const Error &e) {
        ErrorReport(caption() + QStringLiteral(":HasloZmiana"), e);
    }
}

void dlgBazaWlas::cmdZmienNazweClick()
{
    // The input box starts with the current name; cancelling it or clearing the name leaves
    // everything as it was.
    QString name = txtNazwaBazy->text();
    if (!desktop().inputBox(QStringLiteral("Podaj nazwę bazy danych"), QStringLiteral("Zmiana nazwy bazy danych"), name,
                            this)
        || name.isEmpty())
        return;
    // Open windows other than the main frame, this dialog and the window named "mdiMenu" block the
    // rename, until the user agrees to close them all.
    const QWidget *frame = mainFrame() ? mainFrame()->frameWindow() : nullptr;
    bool others = false;
    for (QWidget *w : LoadedWindows())
        if (w != frame && w != this && w->objectName() != QLatin1String("mdiMenu"))
            others = true;
    if (others) {
        if (MsgBox(QStringLiteral("Aby zmienić nazwę bazy wymagane jest zamknięcie wszystkich okien programu. "
                                  "Zamknąć okna i kontynuować?"),
                   MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Komunikat"), 2, this)
            != MsgAnswer::Yes)
            return;
        // If any window refuses to close, the rename is abandoned.
        if (!FormCloseAll(this))
            return;
    }
    const QString path = maintenanceHost().currentPath();
    // The box shows the new name only after BaseRename succeeds. From then on, ZapiszUstawienia
    // writes under the new name's registry key.
    if (BaseRename(path, BaseEntryName(path), name))
        txtNazwaBazy->setText(name);
}

// The copy goes to the folder the tab shows, stored or not yet.
void dlgBazaWlas::cmdKopiujClick() { BaseToArchiwCommand(this, txtKopiaFolder->Text()); }

// Defragmentation runs through the shared command; this dialog only supplies itself as the owner
// window.
void dlgBazaWlas::cmbDefragClick() { BaseDefragCommand(this); }

void dlgBazaWlas::txtKopiaFolderButtonClick()
{
    // An empty result means the folder choice was cancelled, and the current text stays.
    const QString chosen = desktop().browseFolder(QStringLiteral("Wybierz folder"), txtKopiaFolder->Text(), this);
    if (!chosen.isEmpty())
        txtKopiaFolder->setText(chosen);
}

// The dialog is created on the heap and deleted on close. The busy cursor is restored before the
// dialog is shown, so the normal cursor appears while it is open. The callback runs after each
// save of the settings.
void ShowBazaWlas(QWidget *owner, std::function<void()> replicaMenuEnable)
{
    BusyCursor busy;
    auto *d = new dlgBazaWlas(owner);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setReplicaMenuEnable(std::move(replicaMenuEnable));
    busy.restore();
    ShowModal(d, owner);
}

} // namespace lumo
