/*
 * Imports contractor records from a delimited text file in two passes. cmdSymulacja_Click reads
 * the whole file through ImportSymulacjaPliku into m_odczyt and shows its first rows in gridSym.
 * cmdImport_Click then hands that same reading and the chosen parameters to ImportKontrahenci.
 * m_zrodlo records the path, separator and differences option the reading used; any edit of them
 * goes through parametryZmienione, which drops the reading when they differ. The import also
 * compares the file's size and modification time with those recorded. Import is enabled only by a
 * simulation that ended with rows and was not stopped.
 */
#include "contractors/dlgImport.h"

#include "controls/contractorschange.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "core/apperror.h"
#include "core/login.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "platform/desktop.h"
#include "platform/qt/twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumo {

namespace {
// Sets the Qt object name from a Latin-1 literal and returns the same pointer, so a widget can be
// created, named and stored in one expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

// Builds the dictionary, file and separator rows, a tab widget with the notes, parameters and
// simulation pages, and the bottom row with the delete option and the Import and Cancel buttons.
// Import and the delete option start disabled. The connections at the end route every edit of the
// file name, the separator text, the radio choice and the differences option through
// parametryZmienione.
dlgImport::dlgImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgImport"));
    setWindowTitle(QStringLiteral("Import danych słownikowych"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *main = new QVBoxLayout(this);

    auto *top = new QGridLayout;
    main->addLayout(top);
    auto *l1 = new QLabel(QStringLiteral("Słownik"));
    cmbSlownik = named(new KvlCombo(this), "cmbSlownik");
    cmbSlownik->setCanbenull(true);
    cmbSlownik->setNullstring(QStringLiteral("(brak)"));
    cmbSlownik->setSql(QStringLiteral("LIST swkon;Kontrahenci"));
    cmbSlownik->setListIndex(1);
    l1->setBuddy(cmbSlownik);
    top->addWidget(l1, 0, 0);
    top->addWidget(cmbSlownik, 0, 1);
    auto *l2 = new QLabel(QStringLiteral("Plik tekstowy (txt, csv)"));
    txtPlik = named(new QLineEdit(this), "txtPlik");
    l2->setBuddy(txtPlik);
    auto *przegladaj = named(new QPushButton(QStringLiteral("Przeglądaj..."), this), "cmdPrzegladaj");
    top->addWidget(l2, 1, 0);
    top->addWidget(txtPlik, 1, 1);
    top->addWidget(przegladaj, 1, 2);
    auto *sep = new QHBoxLayout;
    sep->addWidget(new QLabel(QStringLiteral("Separator:")));
    rbPrzecinek = named(new QRadioButton(QStringLiteral("Przecinek"), this), "rbPrzecinek");
    rbSrednik = named(new QRadioButton(QStringLiteral("Średnik"), this), "rbSrednik");
    rbTabulator = named(new QRadioButton(QStringLiteral("Tabulator"), this), "rbTabulator");
    rbInny = named(new QRadioButton(QStringLiteral("Inny:"), this), "rbInny");
    txtSeparator = named(new QLineEdit(this), "txtSeparator");
    txtSeparator->setAccessibleName(QStringLiteral("Inny separator"));
    txtSeparator->setMaximumWidth(60);
    for (QWidget *w :
         {static_cast<QWidget *>(rbPrzecinek), static_cast<QWidget *>(rbSrednik), static_cast<QWidget *>(rbTabulator),
          static_cast<QWidget *>(rbInny), static_cast<QWidget *>(txtSeparator)})
        sep->addWidget(w);
    sep->addStretch(1);
    // Comma is the default choice, so separator() returns an empty string only after Inny is
    // chosen with an empty text field.
    rbPrzecinek->setChecked(true);
    top->addLayout(sep, 2, 0, 1, 3);

    SSTab1 = named(new QTabWidget(this), "SSTab1");
    main->addWidget(SSTab1, 1);
    auto *uwagi = new QLabel(QStringLiteral(
        "1. Program importuje dane wyłącznie z plików tekstowych. Jedna linia (wiersz) w pliku tekstowym odpowiada "
        "jednemu rekordowi importowanych danych. Dane w wierszu oddzielone są dowolnum znakiem (separatorem). Znakiem "
        "separującym cześć dziesiętną w danych liczbowych jest kropka, można stosować również przecinek, ale wtedy "
        "separatorem danych nie może być przecinek. Daty należy umieszczać w formacie rrrr-mm-dd.\n\n"
        "2. Karta Parametry, zawiera dane powiązane relacją z danymi słownikowymi. Dane te muszą być wprowadzone do "
        "odpowiednich słownikow przed importem. Jeżeli importowane dane wymagają różnych ustawień parametrów to import "
        "należy przeprowadzić porcjami, ustawiając parametry oddzielnie dla każdej porcji danych.\n\n"
        "3. Kolejność kolumn w importowanym pliku musi odpowiadać kolejności kolumn w tablicy symulacji (karta: "
        "Symulacja - Import). W nawiasach kwadratowych, w nagłówkach kolumn podana została maksymalna długość danych. "
        "Dane o większej długości zostaną obcięte. Kolumny oznaczone gwiazdką muszą zawierać dane. \n\n"
        "4. Przed importem danych musi zostać przeprowadzona symulacja. Tablica symulacji zawiera dane, które zostaną "
        "umieszczone w słowniku. Przejście symulacji bez błędów odblokowuje przycisk Importuj.\n\n"
        "Plik musi być zapisany w kodowaniu Windows-1250."));
    uwagi->setWordWrap(true);
    uwagi->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    SSTab1->addTab(uwagi, QStringLiteral("Uwagi - Przygotowanie pliku"));

    auto *par = named(new QWidget, "tabParam");
    auto *pv = new QVBoxLayout(par);
    pv->addWidget(new QLabel(QStringLiteral("Powiązane dane z innych słowników lub inne wymagane")));
    auto *pf = new QFormLayout;
    pv->addLayout(pf);
    // Creates a KvlCombo on the parameters page, names it, labels it and adds it as a form row;
    // only combos allowed to stay empty get the "(brak)" entry.
    auto combo = [&](const char *name, const QString &label, const QString &sql, bool empty) {
        auto *c = named(new KvlCombo(par), name);
        c->setCanbenull(empty);
        if (empty)
            c->setNullstring(QStringLiteral("(brak)"));
        c->setSql(sql);
        auto *l = new QLabel(label);
        l->setBuddy(c);
        c->setAccessibleName(label);
        pf->addRow(l, c);
        return c;
    };
    cmbGrupa = combo("cmbGrupa", QStringLiteral("Grupa kontrahentów"),
                     QStringLiteral("SELECT Indgko, Nazwa FROM swgko ORDER BY Nazwa COLLATE PL"), false);
    cmbForma = combo("cmbForma", QStringLiteral("Preferowana forma płatności"),
                     QStringLiteral("SELECT Indfpl, Nazwa FROM swfpl ORDER BY Nazwa COLLATE PL"), true);
    cmbIdent = combo("cmbIdent", QStringLiteral("Identyfikator"),
                     QStringLiteral("LIST NIP;NIP|Regon;Regon|PESEL;PESEL"), true);
    // Only the two SQL-backed combos are refreshed here. A database error is reported, and the
    // dialog still opens with those lists as they stand.
    try {
        cmbGrupa->refresh();
        cmbForma->refresh();
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("Import danych słownikowych:Form_Load"), e);
    }
    cbRoznice = named(new QCheckBox(QStringLiteral("Importuj tylko różnice (rekordy o numerach zewnętrznych nie "
                                                   "występujących w słowniku)"),
                                    par),
                      "cbRoznice");
    // Differences-only starts on, so the delete option stays unchecked and disabled, as the
    // toggled handler below would leave it.
    cbRoznice->setChecked(true);
    pv->addWidget(cbRoznice);
    pv->addStretch(1);
    SSTab1->addTab(par, QStringLiteral("Parametry importu"));

    auto *sym = new QWidget;
    auto *sv = new QVBoxLayout(sym);
    gridSym = named(new QTableWidget(sym), "gridSym");
    gridSym->setAccessibleName(QStringLiteral("Tablica symulacji"));
    gridSym->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid's columns come from the engine's column list: each header is used as given, and
    // each width is converted from twips to pixels for this widget.
    const QVector<ImportKolumna> &kol = ImportKolumny();
    gridSym->setColumnCount(int(kol.size()));
    QStringList heads;
    for (const ImportKolumna &k : kol)
        heads << k.naglowek;
    gridSym->setHorizontalHeaderLabels(heads);
    for (int i = 0; i < kol.size(); ++i)
        gridSym->setColumnWidth(i, TwipsToPixelsX(this, kol[i].szerokosc));
    sv->addWidget(gridSym, 1);
    auto *sh = new QHBoxLayout;
    labLicznik = named(new QLabel(sym), "labLicznik");
    labLicznik->setTextFormat(Qt::PlainText); // lines of the imported file
    progress = named(new QProgressBar(sym), "prgImport");
    progress->setAccessibleName(QStringLiteral("Postęp symulacji"));
    progress->setTextVisible(false);
    progress->setRange(0, 100);
    progress->setValue(0);
    cmdStop = named(new QPushButton(QStringLiteral("Przerwij"), sym), "cmdStop");
    // Stop is enabled only while cmdSymulacja_Click is reading.
    cmdStop->setEnabled(false);
    cmdSymulacja = named(new QPushButton(QStringLiteral("Symuluj import danych"), sym), "cmdSymulacja");
    sh->addWidget(labLicznik, 1);
    sh->addWidget(progress, 1);
    sh->addWidget(cmdStop);
    sh->addWidget(cmdSymulacja);
    sv->addLayout(sh);
    SSTab1->addTab(sym, QStringLiteral("Symulacja - Import"));

    auto *bottom = new QHBoxLayout;
    cbUsun = named(new QCheckBox(QStringLiteral("Usuń dane ze słownika przed importem"), this), "cbUsun");
    cbUsun->setEnabled(false);
    cmdImport = named(new QPushButton(QStringLiteral("Importuj"), this), "cmdImport");
    cmdImport->setEnabled(false);
    cmdAnuluj = named(new QPushButton(QStringLiteral("Anuluj"), this), "cmdAnuluj");
    bottom->addWidget(cbUsun, 1);
    bottom->addWidget(cmdImport);
    bottom->addWidget(cmdAnuluj);
    main->addLayout(bottom);

    connect(przegladaj, &QPushButton::clicked, this, &dlgImport::cmdPrzegladaj_Click);
    connect(cmdSymulacja, &QPushButton::clicked, this, &dlgImport::cmdSymulacja_Click);
    connect(cmdStop, &QPushButton::clicked, this, &dlgImport::cmdStop_Click);
    connect(cmdImport, &QPushButton::clicked, this, &dlgImport::cmdImport_Click);
    connect(cmdAnuluj, &QPushButton::clicked, this, &QDialog::reject);
    // Turning differences-only on unchecks and disables delete-before-import, and turning it off
    // only re-enables it. Either way, a reading made with the other setting is dropped, because
    // the option is part of Zrodlo.
    connect(cbRoznice, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbUsun->setChecked(false);
        cbUsun->setEnabled(!on);
        parametryZmienione();
    });
    // What the simulation read may no longer be what the dialog names.
    connect(txtPlik, &QLineEdit::textChanged, this, &dlgImport::parametryZmienione);
    connect(txtSeparator, &QLineEdit::textChanged, this, &dlgImport::parametryZmienione);
    for (QRadioButton *rb : {rbPrzecinek, rbSrednik, rbTabulator, rbInny})
        connect(rb, &QRadioButton::toggled, this, &dlgImport::parametryZmienione);
    resize(760, 520);
}

// Maps the checked radio button to its character. The Inny choice returns the typed text as it is,
// which may be empty or longer than one character.
QString dlgImport::separator() const
{
    if (rbPrzecinek->isChecked())
        return QStringLiteral(",");
    if (rbSrednik->isChecked())
        return QStringLiteral(";");
    if (rbTabulator->isChecked())
        return QStringLiteral("\t");
    return txtSeparator->text();
}

// Captures what a simulation depends on. The path is made absolute, so that a relative and an
// absolute spelling of the same file compare equal under Zrodlo's defaulted ==. An empty field
// stays an empty string.
dlgImport::Zrodlo dlgImport::zrodloTeraz() const
{
    const QString plik = txtPlik->text();
    return {plik.isEmpty() ? QString() : QFileInfo(plik).absoluteFilePath(), separator(), cbRoznice->isChecked()};
}

// Ends the simulation only while one is running or shown and the current source no longer equals
// the recorded one. E.g. switching from Przecinek to Średnik changes "," to ";" and drops the
// reading, while retyping the same file name leaves it.
void dlgImport::parametryZmienione()
{
    if (m_symulacja && !(zrodloTeraz() == m_zrodlo))
        zakonczSymulacje();
}

// Can run while cmdSymulacja_Click is inside processEvents. Clearing m_symulacja is what that
// method checks after the read returns, and it then discards whatever the read produced.
void dlgImport::zakonczSymulacje()
{
    // A running reading stops at its next step; its rows are not kept.
    m_stop = true;
    m_symulacja = false;
    m_odczyt = ImportOdczyt();
    gridSym->setRowCount(0);
    cmdImport->setEnabled(false);
    labLicznik->setText(QStringLiteral("Zmieniono plik lub parametry importu. Przeprowadź symulację ponownie."));
}

// Used when the import finds the simulation stale: it drops the reading as a parameter change
// would and also warns the user.
void dlgImport::odrzucNieaktualna()
{
    zakonczSymulacje();
    MsgBox(QStringLiteral("Tablica symulacji nie odpowiada wskazanemu plikowi lub parametrom importu. "
                          "Przeprowadź symulację ponownie."),
           MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
}

// A cancelled file dialog returns an empty string and leaves the field unchanged. A chosen file
// goes through setText, so textChanged ends any simulation of another path.
void dlgImport::cmdPrzegladaj_Click()
{
    FileRequest r;
    r.title = QStringLiteral("Wskaż plik importowanych danych");
    r.fileName = QStringLiteral("*.csv");
    r.filter = QStringLiteral("Pliki csv (*.csv);;Pliki tekstowe (*.txt);;Wszystkie pliki(*.*) (*)");
    r.owner = this;
    const QString f = desktop().openFile(r);
    if (!f.isEmpty())
        txtPlik->setText(f);
}

// Validates the separator and the file, then reads the file synchronously, processing events every
// 200 lines so that Stop and parameter edits reach the dialog. m_zrodlo, m_zmieniony and
// m_symulacja are set before the read, so parametryZmienione can end the simulation in the middle
// of it.
void dlgImport::cmdSymulacja_Click()
{
    if (separator().isEmpty()) {
        MsgBox(QStringLiteral("Nieokreślany separator danych pliku importu. Wskaż separator i spróbuj ponownie"),
               MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        txtPlik->setFocus();
        return;
    }
    const QString path = txtPlik->text();
    // The path must name an existing regular file; a missing path or a directory is refused.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        MsgBox(QStringLiteral("Brak pliku importu. Wskaż plik z danymi do importu i spróbuj ponownie"), MsgButtons::Ok,
               MsgIcon::Information, QString(), 1, this);
        txtPlik->setFocus();
        return;
    }
    // Without a database the method returns before any state or button is touched.
    Database *db = DaoDatabase();
    if (!db)
        return;
    cmdImport->setEnabled(false);
    cmdStop->setEnabled(true);
    cmdSymulacja->setEnabled(false);
    m_stop = false;
    gridSym->setRowCount(0);
    m_odczyt = ImportOdczyt();
    m_symulacja = true;
    m_zrodlo = zrodloTeraz();
    const QFileInfo info(path);
    m_zmieniony = info.lastModified();
    // The bar shows the share of the file's bytes read.
    const qint64 size = qMax<qint64>(1, info.size());
    progress->setRange(0, 1000);
    progress->setValue(0);
    try {
        m_odczyt = ImportSymulacjaPliku(*db, path, separator(), cbRoznice->isChecked(), [this, size](int n, qint64 at) {
            if (n % 200 == 0) {
                // A line is read whole: its last cell is field 16.
                labLicznik->setText(QStringLiteral("Symulacja importu, wiersz: ") + QString::number(n)
                                    + QStringLiteral(", kolumna: 16"));
                // Per-mille of the bytes read, capped at 1000. E.g. 12,500 of 50,000 bytes gives
                // 12,500*1000/50,000 = 250; qint64 keeps at*1000 from overflowing for large files.
                progress->setValue(int(qMin<qint64>(1000, at * 1000 / size)));
                // Stop clicks and edits of the file or separator are handled here, and they can
                // set m_stop or clear m_symulacja before reading continues.
                QApplication::processEvents();
            }
            return !m_stop;
        });
    } catch (const Error &e) {
        // An engine error is reported and turned into an empty, stopped reading, so the label
        // shows the interruption and Import stays disabled.
        ErrorReport(QStringLiteral("Import komorki"), e);
        m_odczyt = ImportOdczyt();
        m_odczyt.przerwano = true;
    }
    cmdStop->setEnabled(false);
    cmdSymulacja->setEnabled(true);
    // The bar is filled after every read, including one that was stopped or failed.
    progress->setValue(progress->maximum());
    if (!m_symulacja) {
        // The file or a parameter changed while it ran: nothing of it is kept.
        m_odczyt = ImportOdczyt();
        return;
    }
    // A reading error ends the simulation without showing any rows. The Import button, disabled
    // before the read, stays disabled.
    if (!m_odczyt.blad.isEmpty()) {
        m_symulacja = false;
        MsgBox(m_odczyt.blad, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
        return;
    }
    // The label gives the full count and, when the grid holds only the first rows, how many it
    // shows. E.g. a count of 5000 with 1000 rows kept adds " (w tablicy pierwsze 1000)".
    pokazWiersze();
    QString t = QStringLiteral("Wiersze do importu: ") + QString::number(m_odczyt.liczba);
    if (m_odczyt.liczba > m_odczyt.wiersze.size())
        t += QStringLiteral(" (w tablicy pierwsze ") + QString::number(m_odczyt.wiersze.size()) + QLatin1Char(')');
    if (m_odczyt.liczbaNieczytelnych > 0)
        t += QStringLiteral("; nieczytelne wiersze pliku: ")
             + ImportOpisWierszy(m_odczyt.nieczytelne, m_odczyt.liczbaNieczytelnych);
    if (m_odczyt.przerwano)
        t += QStringLiteral(" (przerwano)");
    labLicznik->setText(t);
    // Import needs a reading that ran to the end and found at least one row to import.
    cmdImport->setEnabled(!m_odczyt.przerwano && m_odczyt.liczba > 0);
    // The delete option is offered only when differences-only is off.
    cbUsun->setEnabled(!cbRoznice->isChecked());
}

// Fills the grid with the kept rows only, with repaints suspended. A row with fewer fields than
// there are columns leaves its trailing cells empty. The table takes ownership of each item.
void dlgImport::pokazWiersze()
{
    gridSym->setUpdatesEnabled(false);
    gridSym->setRowCount(int(m_odczyt.wiersze.size()));
    for (int r = 0; r < m_odczyt.wiersze.size(); ++r) {
        const ImportWiersz &w = m_odczyt.wiersze[r];
        for (int c = 0; c < w.pola.size(); ++c)
            gridSym->setItem(r, c, new QTableWidgetItem(w.pola[c]));
    }
    gridSym->setUpdatesEnabled(true);
}

// Rechecks staleness, asks for confirmation, requires a group, optionally confirms the deletion,
// and runs ImportKontrahenci on the simulation's reading. The engine sets zmienionyPlik when the
// file it reads again no longer matches that reading.
void dlgImport::cmdImport_Click()
{
    // Called by name too: only a whole simulation not imported yet is stored,
    // and only while it is a simulation of the file, bytes and parameters
    // now chosen.
    if (!cmdImport->isEnabled() || !m_symulacja)
        return;
    // The file's size and time here; its bytes while it is read again.
    const QFileInfo info(m_zrodlo.plik);
    // m_zmieniony was taken before the read started, so a write to the file during the simulation
    // also makes the times differ.
    if (!(zrodloTeraz() == m_zrodlo) || !info.isFile() || info.size() != m_odczyt.rozmiar
        || info.lastModified() != m_zmieniony) {
        odrzucNieaktualna();
        return;
    }
    // The combo's text only names the dictionary in the two confirmation messages; the records
    // themselves go to ImportKontrahenci.
    const QString slownik = cmbSlownik->Text();
    if (MsgBox(QStringLiteral("Dane z tablicy symulacji zostaną wczytane do słownika: ") + slownik
                   + QStringLiteral(". Wczytać dane?"),
               MsgButtons::YesNo, MsgIcon::Question, QString(), 2, this)
        != MsgAnswer::Yes)
        return;
    // A group is required; the payment form and the identifier may be null.
    ImportParametry p;
    p.indgko = cmbGrupa->Value();
    p.indfpl = cmbForma->Value();
    p.symIde = cmbIdent->Value();
    // An empty group combo is refused whether its Value() comes back null or invalid.
    if (p.indgko.isNull() || !p.indgko.isValid()) {
        MsgBox(QStringLiteral("Ustaw parametry importu i spróbuj ponownie. Jeżeli pole jest puste zdefiniuj parametry "
                              "w odpowiednim słowniku."),
               MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        return;
    }
    // The delete option can be checked only with differences-only off, since turning that option
    // on unchecks it. A second question guards the deletion.
    if (cbUsun->isChecked()) {
        if (MsgBox(QStringLiteral("Usunąć przed importem dane ze słownika: ") + slownik + QLatin1Char('?'),
                   MsgButtons::YesNo, MsgIcon::Question, QString(), 2, this)
            != MsgAnswer::Yes)
            return;
        p.usunPrzed = true;
    }
    p.user = BaseUser().key;
    p.now = QDateTime::currentDateTime();
    Database *db = DaoDatabase();
    if (!db)
        return;
    // rekord is passed by address, so the error report can name the record the engine had reached.
    ImportWynik w;
    int rekord = 0;
    try {
        // The busy cursor lasts only for the engine call.
        BusyCursor busy;
        w = ImportKontrahenci(*db, m_odczyt, p, &rekord);
    } catch (const Error &e) {
        // One transaction: nothing of the import stays.
        ErrorReport(QStringLiteral("Błąd importu danych, rekord: ") + QString::number(rekord), e);
        return;
    }
    if (w.zmienionyPlik) {
        odrzucNieaktualna(); // nothing was stored
        return;
    }
    // The report is shown as a warning when any line was rejected.
    MsgBox(ImportRaport(w), MsgButtons::Ok, w.liczbaOdrzuconych == 0 ? MsgIcon::Information : MsgIcon::Exclamation,
           QString(), 1, this);
    // Listeners are told after every successful import. Import is then disabled, so the guard at
    // the top refuses to store the same reading twice.
    BroadcastContractorsChanged();
    cmdImport->setEnabled(false);
}

// The dialog lives on the stack for the duration of RunModal.
void ShowImport(QWidget *owner)
{
    dlgImport d(owner);
    RunModal(d);
}

} // namespace lumo
