/*
 * Implements the contractor card: one reused window with four tabs for a contractor record and its
 * representatives. KarOdczyt fills it either blank for tag Nowy or from KontrahentCzytaj for the
 * current key, and keeps the row image m_odczyt that karta() passes to KontrahentZapisz.
 * Representatives are read, saved and deleted one at a time, with their own image m_przedOdczyt.
 * UstawKlucz changes the key and starts a read unless m_bezOdczytu is set. KartaNowy and
 * KartaPopraw find or create the card, set its tag and key, and show it over an owner. Cancel and
 * close ask to save changed data, and hiding resets the key to 0.
 */
#include "contractors/dokSWKON.h"
#include "core/database.h"

#include "contractors/SlownikOkno.h"
#include "controls/combopopulate.h"
#include "controls/formhelpers.h"
#include "dialogs/modal.h"
#include "controls/kvlcombo.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "core/questionloop.h"
#include "core/apperror.h"
#include "core/rowguard.h"
#include "core/login.h"
#include "core/session.h"
#include "lists/listwindow.h"
#include "platform/desktop.h"
#include "platform/question.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumo {

namespace {

// A limit of 0 or less leaves QLineEdit's default maximum length.
QLineEdit *lineEdit(QWidget *parent, const char *name, int max)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (max > 0)
        e->setMaxLength(max);
    return e;
}

// A row of a form: the label is the field's buddy (its accessible name too).
template <class W>
W *row(QFormLayout *f, const QString &label, W *w)
{
    // The accessible name drops '&', so e.g. "Sy&mbol" is announced as "Symbol" while the label
    // keeps its mnemonic.
    auto *l = new QLabel(label);
    l->setBuddy(w);
    w->setAccessibleName(QString(label).remove(QLatin1Char('&')));
    f->addRow(l, w);
    return w;
}

// Error reports are prefixed with the card's current title, e.g. "Kontrahent:Form_Load", so titles
// set by KarOdczyt appear in later reports.
QString kartaEtykieta(const QWidget *w, const QString &proc) { return w->windowTitle() + QLatin1Char(':') + proc; }

// The mail and web buttons: the refusal of the address is shown, else the
// address goes to the desktop door; nothing happens for an empty one.
void wyslijMail(const QString &text, QWidget *owner)
{
    const AdresWynik a = MailDoWyslania(text);
    if (!a.message.isEmpty()) {
        MsgBox(a.message, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, owner);
    } else if (!a.adres.isEmpty()) {
        // The busy cursor covers only the hand-off to the mail client.
        BusyCursor busy;
        desktop().sendMail(a.adres, QString(), QString(), {});
    }
}

// Same rule as wyslijMail, without a busy cursor.
void otworzStrone(const QString &text, QWidget *owner)
{
    const AdresWynik a = StronaDoOtwarcia(text);
    if (!a.message.isEmpty())
        MsgBox(a.message, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, owner);
    else if (!a.adres.isEmpty())
        desktop().shellOpen(a.adres);
}

// Tag values: KarOdczyt takes the blank-card branch only for kNowy, and any other tag with a
// non-empty key reads an existing record.
const QString kNowy = QStringLiteral("Nowy");
const QString kPopraw = QStringLiteral("Popraw");
const QString kDanePrzed = QStringLiteral("Dane przedstawiciela");
const QString kNowyWpis = QStringLiteral("Nowy wpis");

} // namespace

// A widget with dialog flags rather than a QDialog, so it is shown and hidden, never run with
// exec. The constructor ends with zaladuj, which performs the first read.
dokSWKON::dokSWKON(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("dokSWKON"));
    setWindowTitle(QStringLiteral("Kontrahent"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);

    auto *main = new QVBoxLayout(this);
    tabSWKON = new QTabWidget(this);
    tabSWKON->setObjectName(QStringLiteral("tabSWKON"));
    main->addWidget(tabSWKON);

    // Naz&wa
    auto *t1 = new QWidget;
    auto *f1 = new QFormLayout(t1);
    txtIndkon = row(f1, QStringLiteral("Numer"), lineEdit(t1, "txtIndkon", 0));
    txtSymbol = row(f1, QStringLiteral("Sy&mbol"), lineEdit(t1, "txtSymbol", 20));
    cmbGrupa = row(f1, QStringLiteral("Grupa"), new KvlCombo(t1));
    cmbGrupa->setObjectName(QStringLiteral("cmbGrupa"));
    txtNazwa = row(f1, QStringLiteral("Nazwa"), new KvlMultiText(t1));
    txtNazwa->setObjectName(QStringLiteral("txtNazwa"));
    txtNazwa->setMaxLength(255);
    txtNazwa->setFixedHeight(fontMetrics().lineSpacing() * 3 + 10);
    // Tab moves focus out of the multi-line name instead of inserting a tab character.
    txtNazwa->setTabChangesFocus(true);
    txtSkrot = row(f1, QStringLiteral("Skrót nazwy (przelew bankowy)"), lineEdit(t1, "txtSkrot", 60));
    cmbSymIde = row(f1, QStringLiteral("Identyfikator"), new KvlCombo(t1));
    cmbSymIde->setObjectName(QStringLiteral("cmbSymIde"));
    txtNumIde = row(f1, QStringLiteral("Nr identyfikacyjny"), lineEdit(t1, "txtNumIde", 20));
    txtKod = row(f1, QStringLiteral("Kod pocztowy"), lineEdit(t1, "txtKod", 10));
    txtMiejscowosc = row(f1, QStringLiteral("Miejscowość"), lineEdit(t1, "txtMiejscowosc", 40));
    txtUlica = row(f1, QStringLiteral("Ulica"), lineEdit(t1, "txtUlica", 40));
    txtNrdomu = row(f1, QStringLiteral("Nr domu, lokalu"), lineEdit(t1, "txtNrdomu", 15));
    tabSWKON->addTab(t1, QStringLiteral("Naz&wa"));

    // &Kontakt
    auto *t2 = new QWidget;
    auto *v2 = new QVBoxLayout(t2);
    auto *f2 = new QFormLayout;
    v2->addLayout(f2);
    txtTelefon = row(f2, QStringLiteral("T&elefon"), lineEdit(t2, "txtTelefon", 150));
    txtFaks = row(f2, QStringLiteral("Faks"), lineEdit(t2, "txtFaks", 50));
    txtWww = row(f2, QStringLiteral("Adres internetowy (http:\\\\www...)"), new KvlClick(t2));
    txtWww->setObjectName(QStringLiteral("txtWww"));
    txtWww->setButtonText(QStringLiteral("Otwórz stronę..."));
    txtEmail = row(f2, QStringLiteral("Adres poczty elektronicznej firmy"), new KvlClick(t2));
    txtEmail->setObjectName(QStringLiteral("txtEmail"));
    txtEmail->setButtonText(QStringLiteral("Wyślij..."));
    auto *h2 = new QHBoxLayout;
    v2->addLayout(h2);
    auto *lv = new QVBoxLayout;
    h2->addLayout(lv);
    auto *lstLabel = new QLabel(QStringLiteral("&Przedstawiciele"));
    lv->addWidget(lstLabel);
    lstSWPKO = new KvlList(t2);
    lstSWPKO->setObjectName(QStringLiteral("lstSWPKO"));
    lstSWPKO->setAccessibleName(QStringLiteral("Przedstawiciele"));
    lstLabel->setBuddy(lstSWPKO);
    lv->addWidget(lstSWPKO);
    auto *pb = new QHBoxLayout;
    cmdPNowy = new QPushButton(QStringLiteral("&Nowy"), t2);
    cmdPNowy->setObjectName(QStringLiteral("cmdPNowy"));
    cmdPUsun = new QPushButton(QStringLiteral("&Usuń"), t2);
    cmdPUsun->setObjectName(QStringLiteral("cmdPUsun"));
    pb->addWidget(cmdPNowy);
    pb->addWidget(cmdPUsun);
    lv->addLayout(pb);
    fraPrzed = new QGroupBox(kDanePrzed, t2);
    fraPrzed->setObjectName(QStringLiteral("fraPrzed"));
    auto *fp = new QFormLayout(fraPrzed);
    txtPImie = row(fp, QStringLiteral("&Imię"), lineEdit(fraPrzed, "txtPImie", 30));
    txtPNazwisko = row(fp, QStringLiteral("Nazwisko"), lineEdit(fraPrzed, "txtPNazwisko", 40));
    txtPStanowisko = row(fp, QStringLiteral("Tytuł/Stanowisko"), lineEdit(fraPrzed, "txtPStanowisko", 50));
    txtPTelefon = row(fp, QStringLiteral("Telefon"), lineEdit(fraPrzed, "txtPTelefon", 50));
    // The e-mail field gets a full-width row under its own label instead of using row(), and takes
    // its accessible name from that label's text.
    txtPEmail = new KvlClick(fraPrzed);
    txtPEmail->setObjectName(QStringLiteral("txtPEmail"));
    txtPEmail->setButtonText(QStringLiteral("Wyślij..."));
    {
        auto *l = new QLabel(QStringLiteral("Adres poczty elektronicznej (E-Mail)"));
        l->setBuddy(txtPEmail);
        txtPEmail->setAccessibleName(l->text());
        fp->addRow(l);
        fp->addRow(txtPEmail);
    }
    h2->addWidget(fraPrzed, 1);
    tabSWKON->addTab(t2, QStringLiteral("&Kontakt"));

    // &Bank - Sprzedaż
    auto *t3 = new QWidget;
    auto *f3 = new QFormLayout(t3);
    txtBank = row(f3, QStringLiteral("Nazwa &banku"), lineEdit(t3, "txtBank", 60));
    {
        // The account number is three fields in one row, sized for about 3, 9 and many digits. The
        // row's label focuses the check-digit field.
        auto *rach = new QWidget(t3);
        auto *h = new QHBoxLayout(rach);
        h->setContentsMargins(0, 0, 0, 0);
        txtRachLk = lineEdit(rach, "txtRachLk", 2);
        txtRachLk->setAccessibleName(QStringLiteral("Numer rachunku bankowego, cyfry kontrolne"));
        txtRachLk->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);
        txtRachBank = lineEdit(rach, "txtRachBank", 8);
        txtRachBank->setAccessibleName(QStringLiteral("Numer rachunku bankowego, numer banku"));
        txtRachBank->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 16);
        txtRachunek = lineEdit(rach, "txtRachunek", 60);
        txtRachunek->setAccessibleName(QStringLiteral("Numer rachunku bankowego"));
        h->addWidget(txtRachLk);
        h->addWidget(txtRachBank);
        h->addWidget(txtRachunek, 1);
        auto *l = new QLabel(QStringLiteral("Numer rachunku bankowego"));
        l->setBuddy(txtRachLk);
        f3->addRow(l, rach);
    }
    cmbForma = row(f3, QStringLiteral("Forma płatności"), new KvlCombo(t3));
    cmbForma->setObjectName(QStringLiteral("cmbForma"));
    cmbTerDni = row(f3, QStringLiteral("Termin"), new QComboBox(t3));
    cmbTerDni->setObjectName(QStringLiteral("cmbTerDni"));
    // Both term combos are editable, so values outside their lists can be typed; karta() reads
    // their text, not an index.
    cmbTerDni->setEditable(true);
    cmbTerPlat = row(f3, QStringLiteral("Sposób określania terminu"), new QComboBox(t3));
    cmbTerPlat->setObjectName(QStringLiteral("cmbTerPlat"));
    cmbTerPlat->setEditable(true);
    cmbPoziom = row(f3, QStringLiteral("Poziom cen sprzedaży"), new KvlCombo(t3));
    cmbPoziom->setObjectName(QStringLiteral("cmbPoziom"));
    txtNumZew = row(f3, QStringLiteral("Numer (oznaczenie) firmy u kontrahenta"), lineEdit(t3, "txtNumZew", 20));
    tabSWKON->addTab(t3, QStringLiteral("&Bank - Sprzedaż"));

    // N&otatki
    auto *t4 = new QWidget;
    auto *v4 = new QVBoxLayout(t4);
    auto *ul = new QLabel(QStringLiteral("No&tatki"));
    v4->addWidget(ul);
    txtUwagi = new KvlMultiText(t4);
    txtUwagi->setObjectName(QStringLiteral("txtUwagi"));
    txtUwagi->setMaxLength(255);
    txtUwagi->setAccessibleName(QStringLiteral("Notatki"));
    ul->setBuddy(txtUwagi);
    v4->addWidget(txtUwagi);
    tabSWKON->addTab(t4, QStringLiteral("N&otatki"));

    auto *bottom = new QHBoxLayout;
    cbAktywny = new QCheckBox(QStringLiteral("&Aktywny"), this);
    cbAktywny->setObjectName(QStringLiteral("cbAktywny"));
    cmdZapisz = new QPushButton(QStringLiteral("&Zapisz"), this);
    cmdZapisz->setObjectName(QStringLiteral("cmdZapisz"));
    cmdAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    cmdAnuluj->setObjectName(QStringLiteral("cmdAnuluj"));
    bottom->addWidget(cbAktywny);
    bottom->addStretch(1);
    bottom->addWidget(cmdZapisz);
    bottom->addWidget(cmdAnuluj);
    main->addLayout(bottom);

    connect(cmdZapisz, &QPushButton::clicked, this, &dokSWKON::cmdZapisz_Click);
    connect(cmdAnuluj, &QPushButton::clicked, this, &dokSWKON::cmdAnuluj_Click);
    connect(cmdPNowy, &QPushButton::clicked, this, &dokSWKON::cmdPNowy_Click);
    connect(cmdPUsun, &QPushButton::clicked, this, &dokSWKON::UsunPrzed);
    connect(lstSWPKO, &KvlList::Click, this, &dokSWKON::lstSWPKO_Click);
    connect(txtEmail, &KvlClick::ButtonClick, this, &dokSWKON::txtEmail_ButtonClick);
    connect(txtPEmail, &KvlClick::ButtonClick, this, &dokSWKON::txtPEmail_ButtonClick);
    connect(txtWww, &KvlClick::ButtonClick, this, &dokSWKON::txtWww_ButtonClick);
    // Escape goes through cmdAnuluj_Click, so it asks about unsaved changes just as the button
    // does.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &dokSWKON::cmdAnuluj_Click);
    // Ctrl+Return and keypad Ctrl+Enter save only while Zapisz is enabled, which zaladuj decides
    // from the user's rights.
    for (QKeyCombination k : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *s = new QShortcut(QKeySequence(k), this);
        connect(s, &QShortcut::activated, this, [this] {
            if (cmdZapisz->isEnabled())
                cmdZapisz_Click();
        });
    }
    // The filter fills the short name when the name loses focus, and opens dictionaries on Insert
    // in these three combos.
    txtNazwa->installEventFilter(this);
    for (QWidget *c :
         {static_cast<QWidget *>(cmbGrupa), static_cast<QWidget *>(cmbForma), static_cast<QWidget *>(cmbTerDni)})
        c->installEventFilter(this);

    zaladuj();
}

void dokSWKON::zaladuj()
{
    // A save closes the card by default; a stored change to a representative clears this flag for
    // one save.
    m_zamknijPoZapisie = true;
    const bool edit = !UserReadOnly();
    cmdZapisz->setEnabled(edit);
    cmdPNowy->setEnabled(edit);
    cmdPUsun->setEnabled(edit);
    ControlEnable(txtIndkon, false);
    try {
        // cmbSymIde and cmbPoziom have fixed LIST sources and need no refresh. cmbGrupa and
        // cmbForma read their tables, are given dictionary names, and set m_slownikiOdczytane only
        // when both refreshes succeed.
        cmbSymIde->setCanbenull(true);
        cmbSymIde->setNullstring(QStringLiteral("(brak)"));
        cmbSymIde->setSql(QStringLiteral("LIST NIP;NIP|REGON;REGON|PESEL;PESEL"));
        cmbGrupa->setCanbenull(true);
        cmbGrupa->setSlownik(QStringLiteral("SWGKO"));
        cmbGrupa->setSql(QStringLiteral("SELECT Indgko, Nazwa FROM swgko ORDER BY Nazwa COLLATE PL"));
        cmbGrupa->refresh();
        cmbPoziom->setSql(QStringLiteral("LIST 0;Bazowy|1;Rabat poziom 1|2;Rabat poziom 2|3;Rabat poziom 3"));
        cmbForma->setCanbenull(true);
        cmbForma->setSlownik(QStringLiteral("SWFPL"));
        cmbForma->setSql(QStringLiteral("SELECT Indfpl, Nazwa FROM swfpl ORDER BY Nazwa COLLATE PL"));
        cmbForma->refresh();
        m_slownikiOdczytane = true;
    } catch (const Error &e) {
        // Read again by the card's opening read (KarOdczyt), which decides.
        ErrorReport(kartaEtykieta(this, QStringLiteral("Form_Load")), e);
    }
    // Fixed choices for how the due date is counted; a new card is preset to "[data]" by
    // KarOdczyt.
    cmbTerPlat->addItems({QStringLiteral("[data]"), QStringLiteral("od daty otrzymania faktury"),
                          QStringLiteral("od daty dostarczenia towaru"), QStringLiteral("od daty wykonania usługi")});
    ComboPopulate(*cmbTerDni, QStringLiteral("SELECT inddni FROM swdni ORDER BY inddni"), QString());
    UstawKlucz(QStringLiteral("0"));
    m_bezOdczytu = false;
}

// Returns the list only while its list-widget pointer is set; setKarParent sets both pointers
// together.
ListWindow *dokSWKON::KarParent() const { return m_parentWidget ? m_parent : nullptr; }

void dokSWKON::setKarParent(ListWindow *parent)
{
    m_parent = parent;
    m_parentWidget = parent ? parent->listWidget() : nullptr;
}

QString dokSWKON::Tag() const { return WindowTag(this); }
void dokSWKON::setTag(const QString &tag) { SetWindowTag(this, tag); }

QString dokSWKON::Klucz() const { return txtIndkon->text(); }

// Returns early when the same non-empty, non-zero key is asked for again and the last opening read
// did not fail, so reopening the contractor already shown keeps unsaved edits. Otherwise it sets
// the key and reads only when the key changed or is "0". E.g. card on 15: KartaPopraw(15) does
// nothing, KartaPopraw(16) reads 16. KartaNowy's empty key reads from "0", but not when the card
// is already empty.
void dokSWKON::UstawKlucz(const QString &text)
{
    if (txtIndkon->text() == text && !text.isEmpty() && text != QLatin1String("0") && !OpeningReadFailed(this))
        return; // the card already shows that contractor: its edits stay
    const bool changed = txtIndkon->text() != text;
    txtIndkon->setText(text);
    if (!m_bezOdczytu && (changed || text == QLatin1String("0")))
        KarOdczyt(Tag());
}

// Snapshots every field into a KontrahentKarta, together with m_odczyt, the image of the record as
// last read, which goes with it to KontrahentZapisz.
KontrahentKarta dokSWKON::karta() const
{
    KontrahentKarta k;
    k.indkon = txtIndkon->text();
    k.symbol = txtSymbol->text();
    k.aktywny = cbAktywny->isChecked();
    k.indgko = cmbGrupa->Value();
    k.poziom = cmbPoziom->Value();
    k.indfpl = cmbForma->Value();
    k.symIde = cmbSymIde->Value().toString();
    k.numIde = txtNumIde->text();
    k.nazwa = txtNazwa->Text();
    k.skrot = txtSkrot->text();
    k.kod = txtKod->text();
    k.miejscowosc = txtMiejscowosc->text();
    k.ulica = txtUlica->text();
    k.nrdomu = txtNrdomu->text();
    k.bank = txtBank->text();
    k.rachLk = txtRachLk->text();
    k.rachBank = txtRachBank->text();
    k.rachunek = txtRachunek->text();
    k.terDni = cmbTerDni->currentText();
    k.terPlat = cmbTerPlat->currentText();
    k.numZew = txtNumZew->text();
    k.telefon = txtTelefon->text();
    k.faks = txtFaks->text();
    k.www = txtWww->Text();
    k.email = txtEmail->Text();
    k.uwagi = txtUwagi->Text();
    k.odczyt = m_odczyt;
    return k;
}

// m_bezOdczytu is raised only around setting the key, and its earlier value is restored rather
// than cleared, since pokaz runs inside KarOdczyt. The combos' values are set with click blocked.
void dokSWKON::pokaz(const KontrahentKarta &k)
{
    const bool was = m_bezOdczytu;
    m_bezOdczytu = true;
    txtIndkon->setText(k.indkon);
    m_bezOdczytu = was;
    txtSymbol->setText(k.symbol);
    cbAktywny->setChecked(k.aktywny);
    for (KvlCombo *c : {cmbGrupa, cmbPoziom, cmbForma, cmbSymIde})
        c->setBlockClick(true);
    cmbGrupa->setValue(k.indgko);
    cmbPoziom->setValue(k.poziom);
    cmbForma->setValue(k.indfpl);
    // An empty identifier is shown as a null value, which the combo displays as its "(brak)"
    // entry.
    cmbSymIde->setValue(k.symIde.isEmpty() ? QVariant() : QVariant(k.symIde));
    for (KvlCombo *c : {cmbGrupa, cmbPoziom, cmbForma, cmbSymIde})
        c->setBlockClick(false);
    txtNumIde->setText(k.numIde);
    txtNazwa->setText(k.nazwa);
    txtSkrot->setText(k.skrot);
    txtKod->setText(k.kod);
    txtMiejscowosc->setText(k.miejscowosc);
    txtUlica->setText(k.ulica);
    txtNrdomu->setText(k.nrdomu);
    txtBank->setText(k.bank);
    txtRachLk->setText(k.rachLk);
    txtRachBank->setText(k.rachBank);
    txtRachunek->setText(k.rachunek);
    cmbTerDni->setEditText(k.terDni);
    cmbTerPlat->setEditText(k.terPlat);
    txtNumZew->setText(k.numZew);
    txtTelefon->setText(k.telefon);
    txtFaks->setText(k.faks);
    txtWww->setText(k.www);
    txtEmail->setText(k.email);
    txtUwagi->setText(k.uwagi);
}

void dokSWKON::KarOdczyt(const QString &opcja)
{
    // The card's opening read: one that fails is told once and a hidden card
    // does not open (KartaNowy, KartaPopraw); a shown one keeps nothing it
    // can save over the contractor (its image unread).
    MarkOpeningReadFailed(this, false);
    try {
        if (!m_slownikiOdczytane) {
            cmbGrupa->refresh();
            cmbForma->refresh();
            m_slownikiOdczytane = true;
        }
        // A hidden card is cleared for a new record, but a visible one switched to Nowy keeps what
        // is typed. It gets only the new title, the first tab, the base price level and the active
        // flag.
        if (opcja == kNowy) {
            setWindowTitle(QStringLiteral("Nowy kontrahent"));
            if (!isVisible()) {
                const bool was = m_bezOdczytu;
                m_bezOdczytu = true;
                FormClear(this);
                m_bezOdczytu = was;
                lstSWPKO->Clear();
                m_nowyPrzed = false;
                polaPrzedstawiciela(nullptr);
                cmbTerPlat->setEditText(QStringLiteral("[data]"));
                // The image is emptied, so a save cannot carry the previously shown contractor's
                // image.
                m_odczyt = RowImage();
            }
            tabSWKON->setCurrentIndex(0);
            cmbPoziom->setBlockClick(true);
            cmbPoziom->setValue(0);
            cmbPoziom->setBlockClick(false);
            cbAktywny->setChecked(true);
        } else if (!txtIndkon->text().isEmpty()) {
            // m_odczyt is emptied before the read. When the key is not a number, no database is
            // open or the record is missing, the card keeps its fields but holds no row image.
            KontrahentKarta k;
            Database *db = DaoDatabase();
            bool ok = false;
            const qint64 key = txtIndkon->text().toLongLong(&ok);
            m_odczyt = RowImage();
            if (db && ok && KontrahentCzytaj(*db, key, k)) {
                setWindowTitle(QStringLiteral("Dane kontrahenta: ") + k.symbol);
                pokaz(k);
                m_odczyt = k.odczyt;
            }
            // Representatives are listed even when the contractor was not found.
            listaPrzedstawicieli();
        }
    } catch (const Error &e) {
        ErrorReport(kartaEtykieta(this, QStringLiteral("KarOdczyt")), e);
        MarkOpeningReadFailed(this);
    }
    // After either branch, the representative buttons follow the key, and the form is marked
    // unchanged so the read itself does not count as an edit.
    ustawPrzyciskiPrzed();
    FormDataChangedSet(this, false);
}

void dokSWKON::listaPrzedstawicieli()
{
    const qint64 key = KluczKontrahenta(txtIndkon->text());
    // The key is a whole number the card read itself; no typed text reaches the SQL.
    lstSWPKO->setSql(QStringLiteral("SELECT Indpko, Nz(Nazwisko, '') || ' ' || Nz(Imie, '') FROM swpko WHERE Indkon = ")
                     + QString::number(key) + QStringLiteral(" ORDER BY Nazwisko COLLATE PL "));
    try {
        lstSWPKO->refresh();
    } catch (const Error &e) {
        ErrorReport(kartaEtykieta(this, QStringLiteral("KarOdczyt")), e);
        MarkOpeningReadFailed(this);
    }
    // The selection is then reloaded into the frame, which is cleared and disabled when nothing is
    // selected.
    m_nowyPrzed = false;
    lstSWPKO_Click();
}

// A null p clears and disables the five fields; otherwise they are filled and enabled. Each
// field's DataChanged property is reset, and the frame title returns from "Nowy wpis".
void dokSWKON::polaPrzedstawiciela(const Przedstawiciel *p)
{
    const QList<QWidget *> pola = {txtPImie, txtPNazwisko, txtPStanowisko, txtPTelefon, txtPEmail};
    txtPImie->setText(p ? p->imie : QString());
    txtPNazwisko->setText(p ? p->nazwisko : QString());
    txtPStanowisko->setText(p ? p->stanowisko : QString());
    txtPTelefon->setText(p ? p->telefon : QString());
    txtPEmail->setText(p ? p->email : QString());
    for (QWidget *w : pola) {
        ControlEnable(w, p != nullptr);
        w->setProperty("DataChanged", false);
    }
    fraPrzed->setTitle(kDanePrzed);
}

void dokSWKON::ustawPrzyciskiPrzed()
{
    // A representative belongs to a saved contractor: none can be started before.
    const bool edit = !UserReadOnly();
    // Nowy needs a positive key from KluczKontrahenta; Usuń follows only the user's rights, and
    // UsunPrzed itself returns when nothing is selected.
    cmdPNowy->setEnabled(edit && KluczKontrahenta(txtIndkon->text()) > 0);
    cmdPUsun->setEnabled(edit);
}

// Reads the selected representative again each time and drops any new-entry state.
void dokSWKON::lstSWPKO_Click()
{
    m_nowyPrzed = false;
    Przedstawiciel p;
    bool found = false;
    try {
        const QVariant key = lstSWPKO->Value();
        if (Database *db = DaoDatabase(); db && key.isValid() && !key.isNull())
            found = PrzedstawicielCzytaj(*db, key.toLongLong(), p);
    } catch (const Error &e) {
        // Told: the representative's fields stay empty and disabled, with
        // no image, so nothing of them is saved.
        ErrorReport(kartaEtykieta(this, QStringLiteral("lstSWPKO_Click")), e);
    }
    // The image is taken only from a successful read, else emptied, so a later save or delete
    // never carries the previously selected representative's image.
    m_przedOdczyt = found ? p.odczyt : RowImage();
    polaPrzedstawiciela(found ? &p : nullptr);
}

// Checks the key again before starting a new entry.
void dokSWKON::cmdPNowy_Click()
{
    if (KluczKontrahenta(txtIndkon->text()) <= 0) {
        MsgBox(KontrahentTexts::przedstawicielBezKontrahenta(), MsgButtons::Ok, MsgIcon::Information, QString(), 1,
               this);
        return;
    }
    // A new entry already in progress is saved first, so pressing Nowy twice stores the first
    // entry before the frame is cleared.
    if (m_nowyPrzed)
        ZapiszPrzed();
    // The title and the enabling come after polaPrzedstawiciela, which disables the fields and
    // resets the title.
    m_nowyPrzed = true;
    polaPrzedstawiciela(nullptr);
    fraPrzed->setTitle(kNowyWpis);
    for (QWidget *w : {static_cast<QWidget *>(txtPImie), static_cast<QWidget *>(txtPNazwisko),
                       static_cast<QWidget *>(txtPStanowisko), static_cast<QWidget *>(txtPTelefon),
                       static_cast<QWidget *>(txtPEmail)})
        ControlEnable(w, true);
    txtPImie->setFocus();
}

// Returns false when there is nothing to save: no new entry and no selection, or both names empty,
// in which case the frame is reloaded from the list and a new entry is abandoned. An existing
// representative carries its key and the image read by lstSWPKO_Click; a new one carries neither.
bool dokSWKON::ZapiszPrzed()
{
    if (!m_nowyPrzed && !lstSWPKO->Selected())
        return false;
    Przedstawiciel p;
    if (!m_nowyPrzed) {
        p.indpko = lstSWPKO->Value();
        p.odczyt = m_przedOdczyt;
    }
    p.imie = txtPImie->text();
    p.nazwisko = txtPNazwisko->text();
    p.stanowisko = txtPStanowisko->text();
    p.telefon = txtPTelefon->text();
    p.email = txtPEmail->Text();
    if (p.imie.isEmpty() && p.nazwisko.isEmpty()) {
        lstSWPKO_Click();
        return false;
    }
    // zmiana is true for a new entry or when any field reports a change since the frame was
    // filled; only then does a successful save keep the card open after Zapisz.
    bool zmiana = m_nowyPrzed;
    for (QWidget *w : {static_cast<QWidget *>(txtPImie), static_cast<QWidget *>(txtPNazwisko),
                       static_cast<QWidget *>(txtPStanowisko), static_cast<QWidget *>(txtPTelefon),
                       static_cast<QWidget *>(txtPEmail)})
        zmiana = zmiana || ControlDataChanged(w);
    try {
        Database *db = DaoDatabase();
        if (!db)
            return false;
        const PrzedstawicielZapisWynik w = PrzedstawicielZapisz(*db, KluczKontrahenta(txtIndkon->text()), p,
                                                                BaseUser().key, QDateTime::currentDateTime());
        if (!w.message.isEmpty())
            MsgBox(w.message, MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        if (!w.zapisano)
            return false;
        // The image held in p after the call becomes the frame's image for the next save or
        // delete.
        m_przedOdczyt = p.odczyt;
    } catch (const Error &e) {
        ErrorReport(kartaEtykieta(this, QStringLiteral("ZapiszPrzed")), e);
        return false;
    }
    if (zmiana)
        m_zamknijPoZapisie = false;
    // A failed list refresh is ignored here; the save has already succeeded.
    try {
        lstSWPKO->refresh();
    } catch (const Error &) {
    }
    // The same refresh by the SWPKO name follows each change to representatives, here and in
    // UsunPrzed.
    ComboRefreshBySlownik(QStringLiteral("SWPKO"));
    m_nowyPrzed = false;
    // The saved key is selected with click blocked, then lstSWPKO_Click is called once directly to
    // reload the frame from the database.
    lstSWPKO->setBlockClick(true);
    lstSWPKO->setValue(p.indpko);
    lstSWPKO->setBlockClick(false);
    lstSWPKO_Click();
    return true;
}

void dokSWKON::UsunPrzed()
{
    // For an unsaved new entry, Usuń only abandons it by reloading the selection.
    if (m_nowyPrzed) {
        lstSWPKO_Click();
        return;
    }
    if (!lstSWPKO->Selected())
        return;
    try {
        // The representative as the frame read it: one changed or deleted
        // elsewhere since is not deleted (the frame keeps what it shows).
        if (Database *db = DaoDatabase())
            PrzedstawicielUsun(*db, m_przedOdczyt);
        // After an error, the list and the frame stay as they were.
        lstSWPKO->refresh();
    } catch (const Error &e) {
        ErrorReport(kartaEtykieta(this, QStringLiteral("UsunPrzed")), e);
        return;
    }
    ComboRefreshBySlownik(QStringLiteral("SWPKO"));
    lstSWPKO_Click();
}

void dokSWKON::txtEmail_ButtonClick() { wyslijMail(txtEmail->Text(), this); }
void dokSWKON::txtPEmail_ButtonClick() { wyslijMail(txtPEmail->Text(), this); }
void dokSWKON::txtWww_ButtonClick() { otworzStrone(txtWww->Text(), this); }

bool dokSWKON::KarZapisz(const QString &opcja)
{
    DatabaseAction action(BusyVerb::Save);
    Database *db = DaoDatabase();
    if (!db)
        return false;
    KontrahentKarta k = karta();
    KontrahentZapisWynik w;
    try {
        // k is captured by reference; after the call, its indkon and odczyt are used as the saved
        // key and image.
        w = AskUntilAnswered(this, [&](const Answers &a) {
            return KontrahentZapisz(*db, k, opcja, BaseUser().key, QDateTime::currentDateTime(), a);
        });
    } catch (const Error &e) {
        ErrorReport(kartaEtykieta(this, QStringLiteral("KarZapisz")), e);
        // Refused because another station changed or deleted the contractor:
        // the list shows the file as it is now.
        if (IsWriteConflict(e.error()))
            if (ListWindow *p = KarParent())
                p->rereadIfChanged();
        // The card keeps what the user typed; a new contractor stays new.
        if (KluczKontrahenta(k.indkon) <= 0) {
            m_bezOdczytu = true;
            txtIndkon->setText(QStringLiteral("0"));
            m_bezOdczytu = false;
        }
        return false;
    }
    // The key left in k is written back with reads suppressed, so the card does not re-read over
    // what is shown.
    m_bezOdczytu = true;
    txtIndkon->setText(k.indkon);
    m_bezOdczytu = false;
    // The image is taken only when the record was stored; a message can come with either outcome.
    if (w.zapisano)
        m_odczyt = k.odczyt;
    if (!w.message.isEmpty())
        MsgBox(w.message, MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
    // A missing group is a refusal: the group dictionary may be opened for the user, and the card
    // keeps what was typed.
    if (w.brakGrupy) {
        if (w.otworzGrupy)
            SlownikPokazModalnie(QStringLiteral("sloSWGKO"), this);
        return false;
    }
    if (!w.zapisano)
        return false;
    // Representatives are saved after the contractor, and their result does not change the return
    // value, though it can clear m_zamknijPoZapisie.
    if (m_nowyPrzed || lstSWPKO->Selected())
        ZapiszPrzed();
    // After a successful save the tag is Popraw, so the next save passes Popraw rather than Nowy.
    setTag(kPopraw);
    setWindowTitle(QStringLiteral("Dane kontrahenta: ") + txtSymbol->text());
    ustawPrzyciskiPrzed();
    // The list the card came from refreshes the saved row, using the opcja returned by the save.
    if (ListWindow *p = KarParent())
        p->KarRefreshRow(w.opcja, {KluczKontrahenta(txtIndkon->text())});
    FormDataChangedSet(this, false);
    return true;
}

void dokSWKON::ukryj()
{
    hide();
    // Setting the key to "0" runs KarOdczyt after hide: with tag Nowy it clears the hidden card. A
    // later KartaPopraw for the contractor just shown counts as a change and reads it again.
    UstawKlucz(QStringLiteral("0"));
    // The list the card came from shows what other stations did meanwhile.
    if (ListWindow *p = KarParent())
        p->rereadIfChanged();
    // The window the card was opened over is active again (and with it the
    // list commands of its active list).
    if (QWidget *p = parentWidget())
        p->window()->activateWindow();
}

// Closes only when the save succeeded and no stored representative change cleared
// m_zamknijPoZapisie. The flag is set again after every successful save, so the next Zapisz closes
// the card.
void dokSWKON::cmdZapisz_Click()
{
    const bool ok = KarZapisz(Tag());
    if (ok && m_zamknijPoZapisie)
        ukryj();
    if (ok)
        m_zamknijPoZapisie = true;
}

dokSWKON::Pytanie dokSWKON::pytanieOZmianach(bool zapisMusiSieUdac)
{
    // The representatives list's changed flag is cleared before the form is tested.
    lstSWPKO->setDataChanged(false);
    if (m_bezPytania || UserReadOnly() || !FormDataChanged(this))
        return Pytanie::Dalej;
    const MsgAnswer a = MsgBox(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), MsgButtons::YesNoCancel,
                               MsgIcon::Question, QString(), 1, this);
    // Cancel keeps the card; Yes saves, and a failed save keeps the card with the edits; No
    // continues without saving.
    if (a == MsgAnswer::Cancel)
        return Pytanie::Zostan;
    if (a == MsgAnswer::Yes) {
        const bool ok = KarZapisz(Tag());
        if (zapisMusiSieUdac && !ok)
            return Pytanie::Zostan;
        // A failed save keeps the card open with the user's edits.
        if (!ok)
            return Pytanie::Zostan;
    }
    return Pytanie::Dalej;
}

// Cancel and Escape hide the card rather than close it.
void dokSWKON::cmdAnuluj_Click()
{
    if (pytanieOZmianach(false) == Pytanie::Zostan)
        return;
    ukryj();
}

// A window close is refused when the question is cancelled or the save fails. Otherwise the card
// closes and, like ukryj, refreshes the source list and reactivates the owner's window.
void dokSWKON::closeEvent(QCloseEvent *e)
{
    if (pytanieOZmianach(true) == Pytanie::Zostan) {
        e->ignore();
        return;
    }
    e->accept();
    QWidget::closeEvent(e);
    if (ListWindow *l = KarParent())
        l->rereadIfChanged();
    if (QWidget *p = parentWidget())
        p->window()->activateWindow();
}

void dokSWKON::BaseChange()
{
    // The new database is already open: nothing of this card may be written there.
    m_bezPytania = true;
    UnloadWindow(this);
}

bool dokSWKON::eventFilter(QObject *o, QEvent *e)
{
    // Focus leaving the name fills an empty short name with the name's first 60 characters,
    // txtSkrot's limit. E.g. a 100-character name gives its first 60 characters, and a short name
    // already typed is never overwritten. The event is passed on.
    if (o == txtNazwa && e->type() == QEvent::FocusOut) {
        if (txtSkrot->text().isEmpty())
            txtSkrot->setText(txtNazwa->Text().left(60));
    } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Insert) {
        // Insert in these combos opens the matching dictionary modally and is consumed.
        if (o == cmbGrupa) {
            SlownikPokazModalnie(QStringLiteral("sloSWGKO"), this);
            return true;
        }
        if (o == cmbForma) {
            SlownikPokazModalnie(QStringLiteral("sloSWFPL"), this);
            return true;
        }
        // The term combo has no dictionary binding, so it is refilled by hand and its text is
        // cleared after the dictionary closes.
        if (o == cmbTerDni) {
            SlownikPokazModalnie(QStringLiteral("sloSWDNI"), this);
            cmbTerDni->clear();
            ComboPopulate(*cmbTerDni, QStringLiteral("SELECT inddni FROM swdni ORDER BY inddni"), QString());
            cmbTerDni->setEditText(QString());
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Returns the card in the caller's QPointer. When that is empty, an existing window named dokSWKON
// is taken, and only when none exists is a new card created and registered. QPointer becomes null
// when the card is destroyed, so a later call finds or creates another.
dokSWKON *KartaKontrahenta(QPointer<dokSWKON> &held)
{
    if (!held) {
        if (QWidget *w = FindWindow(QStringLiteral("dokSWKON")))
            held = qobject_cast<dokSWKON *>(w);
        if (!held) {
            held = new dokSWKON;
            RegisterWindow(held);
        }
    }
    return held;
}

namespace {
// Reparents to the owner when it differs, passing the current flags because setParent would
// otherwise reset them and the card would stop being a separate window. The card is centred over
// the owner only when it was hidden, so a visible card keeps its position.
void pokazNad(dokSWKON *k, QWidget *owner)
{
    if (owner && k->parentWidget() != owner) {
        const Qt::WindowFlags f = k->windowFlags();
        k->setParent(owner, f);
    }
    // Clears a minimized or maximized state before showing.
    k->setWindowState(Qt::WindowNoState);
    const bool wasHidden = k->isHidden();
    k->show();
    if (wasHidden)
        FormCenter(k, owner);
    k->raise();
    k->activateWindow();
}
} // namespace

// The tag is set before the key, so the read started by UstawKlucz takes the Nowy branch.
dokSWKON *KartaNowy(QPointer<dokSWKON> &held, ListWindow *parent, QWidget *owner, const QVariant &grupa)
{
    BusyCursor busy;
    dokSWKON *k = KartaKontrahenta(held);
    k->setKarParent(parent);
    k->setTag(kNowy);
    k->UstawKlucz(QString());
    // A default group is applied only while the name is empty, so a new entry already being typed
    // keeps its group.
    if (grupa.isValid() && !grupa.isNull() && k->txtNazwa->Text().isEmpty()) {
        k->cmbGrupa->setBlockClick(true);
        k->cmbGrupa->setValue(grupa);
        k->cmbGrupa->setBlockClick(false);
    }
    if (k->isHidden() && !WindowMayOpen(k))
        return nullptr; // told once: no card on what it could not read
    pokazNad(k, owner);
    k->txtSymbol->setFocus();
    return k;
}

// Non-positive keys are refused before the card is found or created. The rest follows KartaNowy
// with tag Popraw: the key is set, and that starts a read unless the card already shows this
// contractor.
dokSWKON *KartaPopraw(QPointer<dokSWKON> &held, ListWindow *parent, QWidget *owner, qint64 indkon)
{
    if (indkon <= 0)
        return nullptr;
    BusyCursor busy;
    dokSWKON *k = KartaKontrahenta(held);
    k->setKarParent(parent);
    k->setTag(kPopraw);
    k->UstawKlucz(QString::number(indkon));
    if (k->isHidden() && !WindowMayOpen(k))
        return nullptr; // told once: no card on what it could not read
    pokazNad(k, owner);
    return k;
}

} // namespace lumo
