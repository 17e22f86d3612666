/*
 * Edits the firm's stored details in a modal tabbed dialog: identification, address, contact,
 * printout header with logo, and postage text. Line edits are made by one lambda and kept in
 * m_edits by field key, so odczyt fills them from FirmaDane::pola and dane() gathers them back
 * under the same keys. The constructor ends with odczyt, which loads the office list and the
 * stored data as the window's opening read, and later edits call zmiana to enable Zastosuj. Zapisz
 * hands dane(), the pending logo change and the image read at opening to FirmaZapisz.
 * LogoPlikOdczyt checks a picture file both when it is chosen and before saving.
 */
#include "admin/dlgBazaFirma.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/formhelpers.h"
#include "dialogs/modal.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/files.h"
#include "core/login.h"
#include "core/session.h"
#include "platform/desktop.h"

namespace lumo {

// Reads a picture file whole and returns its bytes once QImageReader recognises the format. It
// raises 53 when the file cannot be opened, 57 on a read error and 481 when the bytes are no known
// image. An empty file comes back empty without the format check, so callers treat empty
// themselves, as WczytajLogo does. It runs when a file is chosen and again in Zapisz, so a file
// changed in between is checked afresh.
QByteArray LogoPlikOdczyt(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        Raise(
            53,
            QStringLiteral("Błąd wczytywania grafiki. Nie można odczytać pliku '%1' (%2).").arg(file, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        Raise(57, QStringLiteral("Błąd wczytywania grafiki. Błąd odczytu pliku '%1' (%2).").arg(file, f.errorString()));
    if (bytes.isEmpty())
        return bytes;
    // The bytes are wrapped in a buffer so the check runs on exactly the bytes returned; canRead
    // looks at the format without decoding the whole picture.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        Raise(481, QStringLiteral("Błąd wczytywania grafiki. Plik '%1' nie jest obrazem w formacie, "
                                  "który program umie pokazać (BMP, PNG, JPEG, GIF, ICO i podobne).")
                       .arg(file));
    return bytes;
}

namespace {
const QString kCaption = QStringLiteral("Dane firmy");
constexpr int kNazwaMax = 255;
constexpr int kSygMax255 = 255;

// One line edit: field is its key in m_edits and FirmaDane::pola and makes the object name "txt" +
// field, and limit becomes its maximum length. The untracked fields, Telefon and Faks, are still
// saved by dane(), but editing only them does not enable Zastosuj.
struct TextField {
    const char *field;
    const char *caption;
    int limit;
    bool tracked; // a change enables "&Zastosuj"
};

// Keeps a multi-line field within its length.
void limitText(QPlainTextEdit *e, int max)
{
    // QPlainTextEdit has no maximum length, so text past max is cut after each change: 300 pasted
    // characters in the name keep the first 255, with the cursor at the end. The signal blocker
    // stops the truncating setPlainText from emitting textChanged again to this lambda or to
    // zmiana.
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [e, max] {
        const QString t = e->toPlainText();
        if (t.size() > max) {
            const QSignalBlocker quiet(e);
            e->setPlainText(t.left(max));
            e->moveCursor(QTextCursor::End);
        }
    });
}
} // namespace

dlgBazaFirma::dlgBazaFirma(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgBazaFirma"));
    setWindowTitle(kCaption);
    setModal(true);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabFirma"));

    // Builds a labelled QLineEdit into the given form and records it in m_edits, so odczyt and
    // dane() can fill and collect every such field by key without naming it.
    auto edit = [this](QWidget *parent, QFormLayout *form, const TextField &f) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("txt") + QString::fromLatin1(f.field));
        e->setMaxLength(f.limit);
        auto *l = new QLabel(QString::fromUtf8(f.caption), parent);
        l->setBuddy(e);
        form->addRow(l, e);
        m_edits.insert(QString::fromLatin1(f.field), e);
        if (f.tracked)
            connect(e, &QLineEdit::textEdited, this, [this] { zmiana(); });
        return e;
    };

    // ---- Dane identyfikacyjne ----
    auto *ident = new QWidget;
    ident->setObjectName(QStringLiteral("tabIdentyfikacja"));
    auto *il = new QFormLayout(ident);
    m_osoba = new QRadioButton(QStringLiteral("&Osoba fizyczna"), ident);
    m_osoba->setObjectName(QStringLiteral("optOsobaFizyczna"));
    m_firma = new QRadioButton(QStringLiteral("Płatnik nie będący osobą &fizyczną"), ident);
    m_firma->setObjectName(QStringLiteral("optFirma"));
    // Legal entity is the default choice until odczyt sets the stored one.
    m_firma->setChecked(true);
    auto *opts = new QHBoxLayout;
    opts->addWidget(m_osoba);
    opts->addWidget(m_firma);
    opts->addStretch();
    il->addRow(opts);
    m_nazwa = new QPlainTextEdit(ident);
    m_nazwa->setObjectName(QStringLiteral("txtnazwa"));
    m_nazwa->setTabChangesFocus(true);
    // Two text lines high plus 14 pixels.
    m_nazwa->setFixedHeight(m_nazwa->fontMetrics().lineSpacing() * 2 + 14);
    limitText(m_nazwa, kNazwaMax);
    // The filter lets eventFilter turn Enter into the default button.
    m_nazwa->installEventFilter(this);
    m_nazwaLabel = new QLabel(QStringLiteral("&Pełna nazwa firmy"), ident);
    m_nazwaLabel->setBuddy(m_nazwa);
    il->addRow(m_nazwaLabel, m_nazwa);
    connect(m_nazwa, &QPlainTextEdit::textChanged, this, [this] { zmiana(); });
    edit(ident, il, {"Skrot", "Nazwa &skrócona", 60, true});
    edit(ident, il, {"NIP", "NIP", 13, true});
    edit(ident, il, {"NIPU", "NIP unijny", 13, true});
    edit(ident, il, {"Regon", "Regon", 20, true});
    m_dataur = new KvlDate(ident);
    m_dataur->setObjectName(QStringLiteral("txtDataur"));
    auto *dl = new QLabel(QStringLiteral("Data urodzenia"), ident);
    dl->setBuddy(m_dataur);
    il->addRow(dl, m_dataur);
    connect(m_dataur, &KvlDate::Change, this, [this] { zmiana(); });
    edit(ident, il, {"PESEL", "PESEL", 11, true});
    m_dokRodzaj = new KvlCombo(ident);
    m_dokRodzaj->setObjectName(QStringLiteral("cmbDokRodzaj"));
    m_dokRodzaj->AddEntry(QString(), QStringLiteral("(brak)"));
    m_dokRodzaj->AddEntry(QStringLiteral("Dowód"), QStringLiteral("Dowód osobisty"));
    m_dokRodzaj->AddEntry(QStringLiteral("Paszport"), QStringLiteral("Paszport"));
    // An empty key selects the "(brak)" entry.
    m_dokRodzaj->setValue(QString());
    auto *rl = new QLabel(QStringLiteral("Rodzaj dokumentu"), ident);
    rl->setBuddy(m_dokRodzaj);
    il->addRow(rl, m_dokRodzaj);
    connect(m_dokRodzaj, &KvlCombo::Click, this, [this] { zmiana(); });
    edit(ident, il, {"DokNumer", "Seria i numer", 20, true});
    // Identification is tab 0, and the address tab added next is tab 1, which UstawRodzaj renames
    // by that index.
    m_tabs->addTab(ident, QStringLiteral("Dane &identyfikacyjne"));

    // ---- Adres ----
    auto *adres = new QWidget;
    adres->setObjectName(QStringLiteral("tabAdres"));
    auto *ag = new QGridLayout(adres);
    auto *left = new QFormLayout;
    auto *right = new QFormLayout;
    ag->addLayout(left, 0, 0);
    ag->addLayout(right, 0, 1);
    edit(adres, left, {"Kraj", "K&raj", 20, true});
    edit(adres, left, {"Wojewodztwo", "Województwo", 40, true});
    edit(adres, left, {"Gmina", "Gmina", 40, true});
    edit(adres, left, {"Powiat", "Powiat", 40, true});
    edit(adres, left, {"Ulica", "Ulica", 40, true});
    edit(adres, right, {"Nrdomu", "Nr domu", 10, true});
    edit(adres, right, {"Nrlokalu", "Nr lokalu", 10, true});
    edit(adres, right, {"Kod", "Kod pocztowy", 10, true});
    edit(adres, right, {"Miejscowosc", "Miejscowość", 40, true});
    edit(adres, right, {"Poczta", "Poczta", 40, true});
    auto *uf = new QFormLayout;
    m_urzad = new KvlCombo(adres);
    m_urzad->setObjectName(QStringLiteral("cmbUrzad"));
    // The office may stay unset and then shows "(brak)"; its list is loaded only by odczyt.
    m_urzad->setCanbenull(true);
    m_urzad->setNullstring(QStringLiteral("(brak)"));
    auto *ul = new QLabel(QStringLiteral("Urząd skarbowy"), adres);
    ul->setBuddy(m_urzad);
    uf->addRow(ul, m_urzad);
    ag->addLayout(uf, 1, 0, 1, 2);
    ag->setRowStretch(2, 1);
    connect(m_urzad, &KvlCombo::Click, this, [this] { zmiana(); });
    m_tabs->addTab(adres, QStringLiteral("A&dres siedziby"));

    // ---- Kontakt ----
    auto *kontakt = new QWidget;
    kontakt->setObjectName(QStringLiteral("tabKontakt"));
    auto *kl = new QFormLayout(kontakt);
    kl->setRowWrapPolicy(QFormLayout::WrapLongRows);
    edit(kontakt, kl, {"Telefon", "&Telefon", 150, false});
    edit(kontakt, kl, {"Faks", "Faks", 50, false});
    edit(kontakt, kl, {"Www", "Strona internetowa firmy (www...)", 255, true});
    edit(kontakt, kl, {"Email", "Adres poczty elektronicznej firmy", 255, true});
    m_tabs->addTab(kontakt, QStringLiteral("&Kontakt"));

    // ---- Nagłówek, logo ----
    auto *naglowek = new QWidget;
    naglowek->setObjectName(QStringLiteral("tabNaglowek"));
    auto *nv = new QVBoxLayout(naglowek);
    auto *nf = new QFormLayout;
    edit(naglowek, nf, {"Naglowek1", "Linia &1 (Nazwa firmy)", 255, true});
    edit(naglowek, nf, {"Naglowek2", "Linia &2 (Adres siedziby)", 255, true});
    edit(naglowek, nf, {"Naglowek3", "Linia &3 (Telefon, faks, inne)", 255, true});
    nv->addLayout(nf);
    auto *logoRow = new QHBoxLayout;
    m_logo = new QLabel(naglowek);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    m_logo->setFrameShape(QFrame::Box);
    m_logo->setFixedSize(240, 120);
    m_logo->setScaledContents(true);
    m_logo->setAccessibleName(QStringLiteral("Logo firmy"));
    logoRow->addWidget(m_logo);
    auto *logoButtons = new QVBoxLayout;
    m_wczytaj = new QPushButton(QStringLiteral("&Wczytaj..."), naglowek);
    m_wczytaj->setObjectName(QStringLiteral("cmdWczytaj"));
    m_usun = new QPushButton(QStringLiteral("&Usuń"), naglowek);
    m_usun->setObjectName(QStringLiteral("cmdUsun"));
    logoButtons->addWidget(m_wczytaj);
    logoButtons->addWidget(m_usun);
    logoButtons->addStretch();
    logoRow->addLayout(logoButtons);
    auto *logoNote = new QLabel(QStringLiteral("Logo firmy. Pliki: *.bmp, *.png, *.jpeg, *.gif. Dla zachowania "
                                               "kształtu logo powinno być w formacie 2:1 (Szer.:Wys.)."),
                                naglowek);
    logoNote->setWordWrap(true);
    logoRow->addWidget(logoNote, 1);
    nv->addLayout(logoRow);
    nv->addStretch();
    m_tabs->addTab(naglowek, QStringLiteral("&Nagłówek, logo"));
    connect(m_wczytaj, &QPushButton::clicked, this, [this] { WczytajLogo(); });
    connect(m_usun, &QPushButton::clicked, this, [this] { UsunLogo(); });

    // ---- Inne ----
    auto *inne = new QWidget;
    inne->setObjectName(QStringLiteral("tabInne"));
    auto *inl = new QVBoxLayout(inne);
    m_syg = new QPlainTextEdit(inne);
    m_syg->setObjectName(QStringLiteral("txtSygnatura"));
    m_syg->setTabChangesFocus(true);
    m_syg->installEventFilter(this);
    limitText(m_syg, kSygMax255);
    auto *sl = new QLabel(QStringLiteral("&Sygnatura opłaty za przesyłkę - nadruk na kopercie"), inne);
    sl->setBuddy(m_syg);
    inl->addWidget(sl);
    inl->addWidget(m_syg);
    inl->addWidget(new QLabel(QStringLiteral("Nowa linia: Ctrl + Enter"), inne));
    m_tabs->addTab(inne, QStringLiteral("&Inne"));

    // ---- buttons ----
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_tabs);
    // AddApplyButtons takes Zapisz as the save action and returns the OK, Anuluj and Zastosuj
    // buttons that zmiana, odczyt and eventFilter use later.
    const ApplyButtons buttons = AddApplyButtons(this, main, [this] { return Zapisz(); });
    m_ok = buttons.ok;
    m_anuluj = buttons.anuluj;
    m_zastosuj = buttons.zastosuj;
    // Switching between person and entity relabels and enables fields before marking a change.
    for (QRadioButton *r : {m_osoba, m_firma})
        connect(r, &QRadioButton::clicked, this, [this] {
            UstawRodzaj();
            zmiana();
        });

    // Runs last because it uses m_ok, m_wczytaj, m_usun and every field built above.
    odczyt();
}

bool dlgBazaFirma::eventFilter(QObject *o, QEvent *e)
{
    // In the multi-line fields Enter presses the default button; Ctrl + Enter
    // starts a new line (the postage text only: the name has no new lines).
    if (e->type() == QEvent::KeyPress && (o == m_syg || o == m_nazwa)) {
        // Returning true swallows the key, so Enter never reaches the editor. While OK is
        // disabled, as in read-only mode, Enter does nothing.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if ((k->modifiers() & Qt::ControlModifier) && o == m_syg) {
                m_syg->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            if (m_ok->isEnabled())
                m_ok->click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void dlgBazaFirma::zmiana()
{
    // m_loading keeps odczyt's own filling from enabling Zastosuj, and a read-only user never gets
    // it.
    if (!m_loading && !m_readOnly)
        m_zastosuj->setEnabled(true);
}

bool dlgBazaFirma::pokazLogo(QIODevice &picture)
{
    // Decodes the whole picture from the device; on a failed decode the box is emptied and false
    // is returned.
    QImageReader reader(&picture);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_logo->clear();
        return false;
    }
    m_logo->setPixmap(QPixmap::fromImage(image));
    return true;
}

void dlgBazaFirma::odczyt()
{
    BusyCursor busy;
    m_loading = true;
    m_readOnly = UserReadOnly();
    // A read-only user sees the data but cannot change the logo or confirm, and Zapisz refuses as
    // well.
    if (m_readOnly) {
        m_wczytaj->setEnabled(false);
        m_usun->setEnabled(false);
        m_ok->setEnabled(false);
    }
    Database *db = DaoDatabase();
    FirmaDane d;
    // Starts empty and is filled by FirmaOdczyt with the image that a later save compares against.
    m_odczyt = FirmaObraz();
    // The offices of the combo and the stored rows are the window's opening
    // read: one that fails is told once and the window never opens (a save
    // of the presets it would show wrote them over the firm's data).
    const bool read = OpeningRead(this, kCaption + QStringLiteral(":Odczyt"), [&] {
        OpenDatabaseOrRaise(db);
        m_urzad->setSlownik(QStringLiteral("SWUSK"));
        m_urzad->setSql(QStringLiteral("SELECT indusk, nazwa FROM swusk ORDER BY nazwa COLLATE PL"));
        m_urzad->refresh();
        d = FirmaOdczyt(*db, &m_odczyt);
    });
    if (!read) {
        m_odczyt = FirmaObraz(); // never read: a save refuses (CheckRowImage)
        m_ok->setEnabled(false);
        m_loading = false;
        return;
    }
    // The office is cleared with Click blocked before stored values are applied, so no earlier
    // choice remains.
    m_urzad->setBlockClick(true);
    m_urzad->setValue(QVariant());
    m_urzad->setBlockClick(false);
    (d.osobaFizyczna ? m_osoba : m_firma)->setChecked(true);
    m_nazwa->setPlainText(d.pola.value(QStringLiteral("nazwa")).toString());
    // Each edit is filled from pola by its key; a missing key leaves the edit empty.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(d.pola.value(it.key()).toString());
    m_dataur->setValue(d.pola.value(QStringLiteral("Dataur")));
    const QString rodzaj = d.pola.value(QStringLiteral("DokRodzaj")).toString();
    // A stored kind that is not among the combo's entries is ignored and "(brak)" stays selected;
    // the office is applied the same way.
    if (m_dokRodzaj->Exists(rodzaj)) {
        m_dokRodzaj->setBlockClick(true);
        m_dokRodzaj->setValue(rodzaj);
        m_dokRodzaj->setBlockClick(false);
    }
    const QVariant urzad = d.pola.value(QStringLiteral("Indusk"));
    if (!urzad.isNull() && m_urzad->Exists(urzad)) {
        m_urzad->setBlockClick(true);
        m_urzad->setValue(urzad);
        m_urzad->setBlockClick(false);
    }
    m_syg->setPlainText(d.sygOplaty);
    // Runs after the radio button is set, so labels and enabled fields follow the stored kind.
    UstawRodzaj();
    QByteArray logo;
    {
        LogoRead(db, logo); // a logo that cannot be read is told and not shown; a save keeps the stored one
        if (!logo.isEmpty()) {
            QBuffer picture(&logo);
            pokazLogo(picture);
        }
    }
    // Zastosuj starts off after the fill, so only a later edit enables it.
    m_zastosuj->setEnabled(false);
    m_loading = false;
}

void dlgBazaFirma::UstawRodzaj()
{
    // A natural person gets the person's name and address labels and the date of birth, document
    // kind, document number and PESEL; for an entity those four are disabled.
    const bool osoba = m_osoba->isChecked();
    m_nazwaLabel->setText(osoba ? QStringLiteral("Nazwisko, pierwsze &imię") : QStringLiteral("&Pełna nazwa firmy"));
    m_tabs->setTabText(1, osoba ? QStringLiteral("A&dres zamieszkania") : QStringLiteral("A&dres siedziby"));
    ControlEnable(m_dataur, osoba);
    ControlEnable(m_dokRodzaj, osoba);
    ControlEnable(m_edits.value(QStringLiteral("DokNumer")), osoba);
    ControlEnable(m_edits.value(QStringLiteral("PESEL")), osoba);
}

void dlgBazaFirma::WczytajLogo()
{
    FileRequest r;
    r.title = QStringLiteral("Wskaż plik logo ") + Desktop::programTitle();
    r.folder = QCoreApplication::applicationDirPath();
    r.filter = QStringLiteral("Pliki grafiki (*.bmp *.png *.jpg *.jpeg *.gif *.ico);;Wszystkie pliki (*)");
    r.owner = this;
    const QString file = desktop().openFile(r);
    // An empty name means the picker was cancelled.
    if (file.isEmpty())
        return;
    try {
        // An empty file is raised as 481 too, so it is refused like a file that is no picture.
        if (LogoPlikOdczyt(file).isEmpty())
            Raise(481, QStringLiteral("Plik '%1' jest pusty.").arg(file));
    } catch (const Error &e) {
        // A picture the program cannot show is refused: the box, the logo
        // to be saved and the stored logo stay as they were.
        MsgBox(e.error().description, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
        return;
    }
    // The box is shown from the file directly; Zapisz reads the bytes to store again from
    // m_logoPlik.
    QFile picture(file);
    pokazLogo(picture);
    m_logoPlik = file;
    m_logoZmiana = LogoZmiana::Wczytaj;
    zmiana();
}

void dlgBazaFirma::UsunLogo()
{
    // Only the box and the pending change are cleared; FirmaZapisz removes the stored logo when
    // Zapisz runs with LogoZmiana::Usun.
    m_logo->clear();
    m_logoPlik.clear();
    m_logoZmiana = LogoZmiana::Usun;
    zmiana();
}

FirmaDane dlgBazaFirma::dane() const
{
    // Collects the form into FirmaDane under the same keys odczyt reads, so a read followed by a
    // save writes back what was shown; the office is a null value when unset.
    FirmaDane d;
    d.osobaFizyczna = m_osoba->isChecked();
    d.pola.insert(QStringLiteral("nazwa"), m_nazwa->toPlainText());
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        d.pola.insert(it.key(), it.value()->text());
    d.pola.insert(QStringLiteral("Dataur"), m_dataur->Value());
    d.pola.insert(QStringLiteral("DokRodzaj"), m_dokRodzaj->Value().toString());
    d.pola.insert(QStringLiteral("Indusk"), m_urzad->Value());
    d.sygOplaty = m_syg->toPlainText();
    return d;
}

bool dlgBazaFirma::Zapisz()
{
    // Called as the apply buttons' save action, where true means stored; a read-only dialog
    // returns false without a message.
    if (m_readOnly)
        return false;
    Database *db = DaoDatabase();
    BusyCursor busy;
    try {
        OpenDatabaseOrRaise(db);
        // Nothing read when the window opened: refused before anything else
        // is checked (the engine's guard refuses it too).
        if (!m_odczyt.firma.isSet())
            RequireRowSame(*db, m_odczyt.firma, RowAction::Save, DaneFirmyTekst());
        // The picture is read and checked again before anything is written.
        const QByteArray picture = m_logoZmiana == LogoZmiana::Wczytaj ? LogoPlikOdczyt(m_logoPlik) : QByteArray();
        // m_odczyt takes the image returned by the save, so a later Zastosuj compares against what
        // was just written.
        m_odczyt = FirmaZapisz(*db, dane(), m_logoZmiana, picture, m_odczyt);
        busy.restore();
        m_zastosuj->setEnabled(false);
        return true;
    } catch (const Error &e) {
        // The cursor is restored before ErrorReport so its message does not appear under a busy
        // cursor.
        busy.restore();
        ErrorReport(kCaption + QStringLiteral(":Zapisz"), e);
    }
    return false;
}

void ShowBazaFirma(QWidget *owner)
{
    BusyCursor busy;
    // Built on the heap and deleted on close. The constructor's opening read runs under the busy
    // cursor, which is restored before the dialog shows.
    auto *d = new dlgBazaFirma(owner);
    d->setAttribute(Qt::WA_DeleteOnClose);
    busy.restore();
    ShowModal(d, owner);
}

} // namespace lumo
