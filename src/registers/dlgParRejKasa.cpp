// The register parameters dialog.
#include "registers/dlgParRejKasa.h"

#include "controls/documentschange.h"
#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/kvlnumber.h"
#include "controls/numerszablon.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/recordset.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "platform/desktop.h"
#include "engine/registers/numbering.h"
#include "registers/rejestrokna.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumo {

namespace {

// The mnemonic in text (the & letter) moves the focus to buddy.
QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

// A word-wrapped label for the explanations under the register kind.
QLabel *note(const QString &text)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

// With canBeNull the combo offers a null choice shown as "(brak)". An empty source leaves its SQL
// unset, so the rows come later; cmbStartOper gets its query in cmbStartDok_Click.
KvlCombo *combo(const char *name, const QString &source = QString(), bool canBeNull = false)
{
    auto *c = new KvlCombo;
    c->setObjectName(QString::fromLatin1(name));
    if (canBeNull) {
        c->setCanbenull(true);
        c->setNullstring(QStringLiteral("(brak)"));
    }
    if (!source.isEmpty())
        c->setSql(source);
    return c;
}

} // namespace

dlgParRejKasa::dlgParRejKasa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgParRejKasa"));
    setWindowTitle(QStringLiteral("Parametry rejestru kasowego"));
    // A fixed-size dialog with a title and close button only; the size itself is fixed at the end
    // of the constructor.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_txtNazdzial = new QLineEdit;
    m_txtNazdzial->setObjectName(QStringLiteral("txtNazdzial"));
    // Typing stops at 20 characters, but RejestrChange shows a longer stored name whole.
    m_txtNazdzial->setMaxLength(20);

    m_tabRej = new QTabWidget;
    m_tabRej->setObjectName(QStringLiteral("tabRej"));

    // "Ogólne"
    {
        auto *p = new QWidget;
        p->setObjectName(QStringLiteral("tabOgolne"));
        auto *v = new QVBoxLayout(p);
        auto *f = new QFormLayout;
        m_cmbRodzaj = combo("cmbRodzaj", RejestrRodzajLista());
        f->addRow(buddyLabel(QStringLiteral("&Rodzaj rejestru"), m_cmbRodzaj), m_cmbRodzaj);
        v->addLayout(f);
        v->addWidget(note(QStringLiteral("Standardowy - wspólna numeracja dokumentów KP i KW w ramach "
                                         "rejestru, pamiętany stan kasy dla każdego wprowadzonego dokumentu.")));
        v->addWidget(note(QStringLiteral("Rozliczeniowy - rejestracja operacji rozliczeniowych wyłącznie "
                                         "dokumentów wprowadzonych w innych programach pakietu ORB.")));
        auto *f2 = new QFormLayout;
        m_cmbWaluta = combo("cmbWaluta", RejestrWalutaLista());
        f2->addRow(buddyLabel(QStringLiteral("&Waluta"), m_cmbWaluta), m_cmbWaluta);
        v->addLayout(f2);
        m_cbAutoRaport = new QCheckBox(QStringLiteral("Automatycznie twórz dzienny raport kasowy"));
        m_cbAutoRaport->setObjectName(QStringLiteral("cbAutoRaport"));
        m_cbBlokPopraw =
            new QCheckBox(QStringLiteral("Blokuj możliwość poprawy wprowadzonych dokumentów - oprócz ostatniego"));
        m_cbBlokPopraw->setObjectName(QStringLiteral("cbBlokPopraw"));
        v->addWidget(m_cbAutoRaport);
        v->addWidget(m_cbBlokPopraw);
        v->addStretch();
        m_tabRej->addTab(p, QStringLiteral("Ogólne"));
    }
    // "Numeracja"
    {
        auto *p = new QWidget;
        p->setObjectName(QStringLiteral("tabNumeracja"));
        auto *v = new QVBoxLayout(p);
        auto *row = new QHBoxLayout;
        m_fraCiaglosc = new QGroupBox(QStringLiteral("Ciągłość numeracji"));
        m_fraCiaglosc->setObjectName(QStringLiteral("fraCiaglosc"));
        auto *cv = new QVBoxLayout(m_fraCiaglosc);
        m_obNumMiesieczna = new QRadioButton(QStringLiteral("&Miesięczna"));
        m_obNumMiesieczna->setObjectName(QStringLiteral("obNumMiesieczna"));
        m_obNumRoczna = new QRadioButton(QStringLiteral("R&oczna"));
        m_obNumRoczna->setObjectName(QStringLiteral("obNumRoczna"));
        // Yearly numbering is shown until a register's row sets the choice.
        m_obNumRoczna->setChecked(true);
        cv->addWidget(m_obNumMiesieczna);
        cv->addWidget(m_obNumRoczna);
        m_cbNumAuto = new QCheckBox(QStringLiteral("Numeruj automatycznie"));
        m_cbNumAuto->setObjectName(QStringLiteral("cbNumAuto"));
        m_cbNumAuto->setChecked(true);
        // Shown checked and not editable here; RejestrChange still replaces the check with the
        // stored value.
        m_cbNumAuto->setEnabled(false);
        cv->addWidget(m_cbNumAuto);
        cv->addStretch();
        m_fraSposob = new QGroupBox(QStringLiteral("Postać numeru"));
        m_fraSposob->setObjectName(QStringLiteral("fraSposob"));
        auto *sf = new QFormLayout(m_fraSposob);
        m_cmbNumS1 = new QComboBox;
        m_cmbNumS1->setObjectName(QStringLiteral("cmbNumS1"));
        m_cmbNumS2 = new QComboBox;
        m_cmbNumS2->setObjectName(QStringLiteral("cmbNumS2"));
        m_cmbNumS3 = new QComboBox;
        m_cmbNumS3->setObjectName(QStringLiteral("cmbNumS3"));
        m_txtNumPo = new QLineEdit;
        m_txtNumPo->setObjectName(QStringLiteral("txtNumPo"));
        NumerTekstPrzygotuj(m_txtNumPo);
        sf->addRow(buddyLabel(QStringLiteral("Składnik 1"), m_cmbNumS1), m_cmbNumS1);
        sf->addRow(buddyLabel(QStringLiteral("Składnik &2"), m_cmbNumS2), m_cmbNumS2);
        sf->addRow(buddyLabel(QStringLiteral("Składnik &3"), m_cmbNumS3), m_cmbNumS3);
        sf->addRow(buddyLabel(QStringLiteral("&Tekst"), m_txtNumPo), m_txtNumPo);
        row->addWidget(m_fraCiaglosc);
        row->addWidget(m_fraSposob, 1);
        v->addLayout(row);
        m_cbNumEdycja = new QCheckBox(QStringLiteral("Zezwól na zmianę numeru przez użytkownika"));
        m_cbNumEdycja->setObjectName(QStringLiteral("cbNumEdycja"));
        v->addWidget(m_cbNumEdycja);
        auto *n1 = new QLabel(QStringLiteral("- brak kontroli ciągłości numeracji dokumentów"));
        auto *n2 = new QLabel(QStringLiteral("- ustawienie niezalecane, stosować w wyjątkowych przypadkach"));
        n1->setIndent(24);
        n2->setIndent(24);
        v->addWidget(n1);
        v->addWidget(n2);
        v->addStretch();
        m_tabRej->addTab(p, QStringLiteral("Numeracja"));
    }
    // "Ustawienia początkowe"
    {
        auto *p = new QWidget;
        p->setObjectName(QStringLiteral("tabPoczatkowe"));
        auto *f = new QFormLayout(p);
        m_cmbStartDok = combo("cmbStartDok", RejestrStartDokLista(), true);
        // No query yet: cmbStartDok_Click gives it one only for the KP and KW kinds.
        m_cmbStartOper = combo("cmbStartOper", QString(), true);
        m_cmbStartOper->setSlownik(QStringLiteral("SWOPK"));
        m_cmbStartForma =
            combo("cmbStartForma", QStringLiteral("SELECT indfpl, nazwa FROM swfpl ORDER BY nazwa COLLATE PL"), true);
        m_cmbStartForma->setSlownik(QStringLiteral("SWFPL"));
        m_cmbStartKontrah =
            combo("cmbStartKontrah", QStringLiteral("SELECT indgko, nazwa FROM swgko ORDER BY nazwa COLLATE PL"), true);
        m_cmbStartKontrah->setSlownik(QStringLiteral("SWGKO"));
        m_txtStartDotLinie = new QSpinBox;
        m_txtStartDotLinie->setObjectName(QStringLiteral("txtStartDotLinie"));
        m_txtStartDotLinie->setRange(0, 999);
        auto *linie = new QWidget;
        auto *lh = new QHBoxLayout(linie);
        lh->setContentsMargins(0, 0, 0, 0);
        lh->addWidget(m_txtStartDotLinie);
        lh->addWidget(new QLabel(QStringLiteral("wierszy")));
        lh->addStretch();
        m_txtSaldoPocz = new KvlNumber;
        m_txtSaldoPocz->setObjectName(QStringLiteral("txtSaldoPocz"));
        m_txtSaldoPocz->setMask(QStringLiteral("# ##0.00"));
        f->addRow(buddyLabel(QStringLiteral("&Dokument"), m_cmbStartDok), m_cmbStartDok);
        f->addRow(buddyLabel(QStringLiteral("&Operacja"), m_cmbStartOper), m_cmbStartOper);
        f->addRow(buddyLabel(QStringLiteral("&Forma płatności"), m_cmbStartForma), m_cmbStartForma);
        f->addRow(buddyLabel(QStringLiteral("&Grupa kontrahentów"), m_cmbStartKontrah), m_cmbStartKontrah);
        f->addRow(buddyLabel(QStringLiteral("&Liczba podpowiedzi w polu Tytułem"), m_txtStartDotLinie), linie);
        f->addRow(buddyLabel(QStringLiteral("&Saldo początkowe kasy"), m_txtSaldoPocz), m_txtSaldoPocz);
        m_tabRej->addTab(p, QStringLiteral("Ustawienia początkowe"));
    }

    m_cmdZapisz = new QPushButton(QStringLiteral("OK"));
    m_cmdZapisz->setObjectName(QStringLiteral("cmdZapisz"));
    m_cmdZapisz->setDefault(true);
    m_cmdZamknij = new QPushButton(QStringLiteral("Anuluj"));
    m_cmdZamknij->setObjectName(QStringLiteral("cmdZamknij"));
    m_cmdZamknij->setAutoDefault(false);
    m_cmdZastosuj = new QPushButton(QStringLiteral("&Zastosuj"));
    m_cmdZastosuj->setObjectName(QStringLiteral("cmdZastosuj"));
    m_cmdZastosuj->setAutoDefault(false);
    // Apply stays disabled until zmiana sees a change made outside loading.
    m_cmdZastosuj->setEnabled(false);
    connect(m_cmdZapisz, &QPushButton::clicked, this, &dlgParRejKasa::cmdZapisz_Click);
    connect(m_cmdZamknij, &QPushButton::clicked, this, &dlgParRejKasa::cmdZamknij_Click);
    connect(m_cmdZastosuj, &QPushButton::clicked, this, &dlgParRejKasa::cmdZastosuj_Click);

    auto *top = new QFormLayout;
    top->addRow(buddyLabel(QStringLiteral("&Nazwa rejestru"), m_txtNazdzial), m_txtNazdzial);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdZapisz);
    buttons->addWidget(m_cmdZamknij);
    buttons->addWidget(m_cmdZastosuj);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(m_tabRej, 1);
    all->addLayout(buttons);

    // What enables "Zastosuj".
    for (KvlCombo *c : {m_cmbRodzaj, m_cmbWaluta, m_cmbStartOper, m_cmbStartForma})
        connect(c, &KvlCombo::Click, this, &dlgParRejKasa::zmiana);
    // Component 1 is not watched: start() fixes it to "Numer" and disables it.
    for (QComboBox *c : {m_cmbNumS2, m_cmbNumS3})
        connect(c, &QComboBox::currentIndexChanged, this, &dlgParRejKasa::zmiana);
    connect(m_txtSaldoPocz, &KvlNumber::Change, this, &dlgParRejKasa::zmiana);
    connect(m_txtNumPo, &QLineEdit::textChanged, this, &dlgParRejKasa::zmiana);
    for (QCheckBox *b : {m_cbNumAuto, m_cbNumEdycja, m_cbAutoRaport, m_cbBlokPopraw})
        connect(b, &QCheckBox::clicked, this, &dlgParRejKasa::zmiana);
    // The radio buttons also enable OK. After a failed opening read Zapisz still refuses, because
    // nothing was read.
    for (QRadioButton *r : {m_obNumMiesieczna, m_obNumRoczna})
        connect(r, &QRadioButton::clicked, this, [this] {
            if (m_ladowanie)
                return;
            m_cmdZapisz->setEnabled(true);
            m_cmdZastosuj->setEnabled(true);
        });
    // The start document has its own handler because it also rebuilds the operation list; that
    // handler calls zmiana itself.
    connect(m_cmbStartDok, &KvlCombo::Click, this, &dlgParRejKasa::cmbStartDok_Click);

    // Ctrl+X reaches the dialog from whichever control has the focus.
    qApp->installEventFilter(this);

    // The size is fixed only after start() has filled the combos. The width is at least 560 pixels
    // and cannot change afterwards.
    start();
    // Opens on the "Ustawienia początkowe" tab.
    m_tabRej->setCurrentIndex(2);
    setMinimumSize(sizeHint());
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));
}

// Removes the application-wide filter installed in the constructor, so key presses stop reaching
// this dialog.
dlgParRejKasa::~dlgParRejKasa() { qApp->removeEventFilter(this); }

// Refills the numbering components and the two dictionary combos without any register's values.
// m_ladowanie stays true throughout, so the index changes this causes do not enable Apply. A
// failing dictionary refresh is ignored here: the combo keeps what it had, and its click block is
// lifted whether the refresh threw or not.
void dlgParRejKasa::start()
{
    m_ladowanie = true;
    ControlEnable(m_cmbNumS1, false);
    m_cmbNumS1->clear();
    m_cmbNumS1->addItem(QStringLiteral("Numer"), QStringLiteral("Numer"));
    m_cmbNumS1->setCurrentIndex(0);
    NumerSkladnikiWypelnij(m_cmbNumS2);
    NumerSkladnikiWypelnij(m_cmbNumS3);
    m_cmbNumS2->setCurrentIndex(0);
    m_cmbNumS3->setCurrentIndex(0);
    for (KvlCombo *c : {m_cmbStartForma, m_cmbStartKontrah}) {
        try {
            c->setBlockClick(true);
            c->refresh();
        } catch (const Error &) {
        }
        c->setBlockClick(false);
    }
    m_ladowanie = false;
}

// Called by every watched control. It is ignored while start() or RejestrChange fill the controls
// themselves.
void dlgParRejKasa::zmiana()
{
    if (!m_ladowanie)
        m_cmdZastosuj->setEnabled(true);
}

// Rebuilds the operation combo for the chosen document kind. KP or KW gets a query filtered by
// rodzaj, and any other value, null included, gets an empty query. The kind enters the SQL text
// only after matching one of those two literals, so no other text reaches the query. A failed
// refresh clears the combo instead of reporting the error.
void dlgParRejKasa::cmbStartDok_Click()
{
    const QString kind = m_cmbStartDok->Value().toString();
    m_cmbStartOper->setSql(kind == QLatin1String("KP") || kind == QLatin1String("KW")
                               ? QStringLiteral("SELECT indopk, nazwa FROM swopk WHERE rodzaj = '%1' ").arg(kind)
                               : QString());
    try {
        m_cmbStartOper->refresh();
    } catch (const Error &) {
        m_cmbStartOper->Clear();
    }
    zmiana();
}

// Resets the combos first, then rereads the current register into them.
void dlgParRejKasa::BaseChange()
{
    start();
    RejestrChange();
}

// locked disables both numbering frames, the number components, the text field and the register
// kind. RejestrChange locks them while the register has documents, and Ctrl+X on the numbering tab
// unlocks them.
void dlgParRejKasa::blokada(bool locked)
{
    m_fraCiaglosc->setEnabled(!locked);
    m_fraSposob->setEnabled(!locked);
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmbNumS2, m_cmbNumS3, m_txtNumPo, m_cmbRodzaj})
        ControlEnable(w, !locked);
}

// Reloads every field from register m_numRejestr. The remembered balance, the row image, the read
// template and the amount field are reset first, so nothing of an earlier register survives a
// failed read. If OpeningRead fails, OK is disabled and m_odczyt stays unread, so Zapisz refuses.
// After a good read, the kind and numbering are locked when documents exist. The opening balance
// is read separately; its failure only leaves the amount field empty.
void dlgParRejKasa::RejestrChange()
{
    m_ladowanie = true;
    m_saldo = RejestrSaldoPocz();
    m_odczyt = RejestrParametryOdczyt();
    m_txtSaldoPocz->setAmount(std::nullopt);
    m_szablonOdczytany.clear();
    Database *db = DaoDatabase();
    // The window's opening read: the combos' rows, the register's row and its
    // contractor group. One that fails is told once and the window never
    // opens (a save of what it would show wrote presets over the register).
    const bool read = OpeningRead(this, windowTitle() + QStringLiteral(":Odczyt"), [&] {
        // Inside the read, so a failure to open the database counts as a failed opening read.
        OpenDatabaseOrRaise(db);
        for (KvlCombo *c : {m_cmbStartForma, m_cmbStartKontrah}) {
            c->setBlockClick(true);
            // The guard lifts the block even when refresh throws; the throw then fails the whole
            // read, unlike start(), which swallows it.
            const auto unblock = qScopeGuard([c] { c->setBlockClick(false); });
            c->refresh();
        }
        // The rows before the values shown: a change between the reads
        // makes the save refuse rather than overwrite it.
        m_odczyt = RejestrParametryObraz(*db, m_numRejestr);
        Recordset rs(*db);
        rs.open(QStringLiteral("SELECT * FROM swrka WHERE indrka = ?"), {m_numRejestr});
        if (!rs.eof()) {
            // A name stored longer than the 20 characters typed here is
            // shown whole, so that a save keeps it.
            StoredTextShow(m_txtNazdzial, rs.text(QStringLiteral("nazwa")));
            for (auto [c, f] :
                 {std::pair{m_cmbRodzaj, "rodzaj"}, {m_cmbWaluta, "waluta"}, {m_cmbStartDok, "StartDok"}}) {
                const QString v = rs.text(QString::fromLatin1(f));
                c->setValue(v.isEmpty() ? QVariant() : QVariant(v));
            }
            m_cbAutoRaport->setChecked(rs.boolean(QStringLiteral("AutoRaport")));
            m_cbBlokPopraw->setChecked(rs.boolean(QStringLiteral("BlokPopraw")));
            m_cbNumAuto->setChecked(rs.boolean(QStringLiteral("NumAuto")));
            m_cbNumEdycja->setChecked(rs.boolean(QStringLiteral("NumEdycja")));
            m_szablonOdczytany = rs.text(QStringLiteral("NumSzablon"));
            // The template as read is kept, so Zapisz can skip its check when the user left it
            // unchanged.
            NumerSzablonPokaz(m_szablonOdczytany, m_cmbNumS2, m_cmbNumS3, m_txtNumPo);
            const bool monthly = rs.boolean(QStringLiteral("NumMiesieczna"));
            m_obNumMiesieczna->setChecked(monthly);
            m_obNumRoczna->setChecked(!monthly);
            // The operations of the document's kind, read here so that a
            // failure is the opening read's (its click leaves it empty).
            m_cmbStartOper->refresh();
            m_cmbStartOper->setValue(rs.value(QStringLiteral("StartOper")));
            m_cmbStartForma->setValue(rs.value(QStringLiteral("StartForma")));
            m_txtStartDotLinie->setValue(int(rs.integer(QStringLiteral("StartDotLinie"))));
        }
        // The contractor group is a base parameter keyed by the register, defaulting to "0". For
        // example " 12 " trims to 12 and selects group 12, while "0" or text that does not parse
        // gives 0 and shows no group.
        const QString group = BaseParValue(*db, RejestrGrupaKlucz(m_numRejestr), QStringLiteral("0"));
        const qint64 g = group.trimmed().toLongLong();
        m_cmbStartKontrah->setValue(g == 0 ? QVariant() : QVariant(g));
    });
    // Apply starts disabled after every reload, whether the read succeeded or failed.
    m_cmdZastosuj->setEnabled(false);
    if (!read) {
        m_odczyt = RejestrParametryOdczyt(); // never read: a save refuses (CheckRowImage)
        m_cmdZapisz->setEnabled(false);
        m_ladowanie = false;
        return;
    }
    m_cmdZapisz->setEnabled(true);
    // Numbering and kind stay as they are while the register has documents.
    qint64 count = 0;
    // PustaKartoteka checks the register's documents in kadok. With no database, empty stays
    // false, so numbering and kind stay locked.
    const bool empty =
        db && PustaKartoteka(*db, QStringLiteral("kadok"), QStringLiteral("swrka"), QVariant(m_numRejestr), count);
    blokada(!empty);
    const QString po = m_txtNumPo->text();
    // When the text field holds exactly one of these three texts, it stays editable even with the
    // numbering locked.
    if (po == QLatin1String("Rok[2") || po == QLatin1String("Rok[4") || po == QStringLiteral("Miesi"))
        ControlEnable(m_txtNumPo, true);
    if (db) {
        try {
            // m_saldo also carries the register's first document number. The amount is shown only
            // when such a document exists; otherwise the field stays empty as reset above.
            m_saldo = RejestrSaldoPoczOdczyt(*db, m_numRejestr);
            if (!m_saldo.pierwszyNumer.isEmpty())
                m_txtSaldoPocz->setAmount(m_saldo.saldo);
        } catch (const Error &) {
            // A failed balance read falls back to the default m_saldo and leaves the field empty.
            m_saldo = RejestrSaldoPocz();
        }
    }
    m_ladowanie = false;
}

// Sees every event of the application, but only key presses on widgets inside this dialog's window
// count. Ctrl+X with no other modifier, while the numbering tab (index 1) is current, unlocks the
// numbering controls. The event is never consumed: the base class's result is returned.
bool dlgParRejKasa::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && o->isWidgetType() && static_cast<QWidget *>(o)->window() == this) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_X && k->modifiers() == Qt::ControlModifier && m_tabRej->currentIndex() == 1)
            blokada(false);
    }
    return QDialog::eventFilter(o, e);
}

// Saves the fields and returns true only when RejestrParametryZapisz reports a save. The checks
// run in order: the opening read succeeded, the register is not read-only, monthly numbering
// includes a month, a changed template is accepted, and the amount commits. After a save it
// announces changed balances, notifies the register listener or refreshes the swrka combos, and
// rereads the register.
bool dlgParRejKasa::Zapisz()
{
    // Nothing read when the window opened (its opening read failed): nothing
    // to save, whatever the fields hold.
    if (!m_odczyt.rejestr.isSet()) {
        MsgBox(RowChangedText(RowAction::Save, RowState::NotRead, ParametryRejestruTekst()), MsgButtons::Ok,
               MsgIcon::Exclamation, QString(), 1, this);
        return false;
    }
    try {
        // True means the register is read-only; a failed check throws and is reported under the
        // ":Zapisz" label.
        if (RegisterReadOnlyOrRaise(m_numRejestr, BusyVerb::Save)) {
            MsgBox(RegisterReadOnlyText(m_txtNazdzial->text()), MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1,
                   this);
            return false;
        }
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":Zapisz"), e);
        return false;
    }
    // Monthly numbering needs "/Miesiąc" in component 2 or 3. For example, S2 = "/Miesiąc" passes
    // whatever S3 holds; with neither, the numbering tab opens with focus on S2.
    if (m_obNumMiesieczna->isChecked() && m_cmbNumS2->currentData().toString() != QStringLiteral("/Miesiąc")
        && m_cmbNumS3->currentData().toString() != QStringLiteral("/Miesiąc")) {
        MsgBox(QStringLiteral("Jeżeli ustawiona jest miesięczna numeracja dokumentów wymagane jest "
                              "aby w numerze dokumentu zawarty był numer miesiąca. Zmień sposób "
                              "numeracji i spróbuj ponownie."),
               MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        m_tabRej->setCurrentIndex(1);
        m_cmbNumS2->setFocus();
        return false;
    }
    const QString szablon = NumerSzablonZloz(m_cmbNumS1, m_cmbNumS2, m_cmbNumS3, m_txtNumPo);
    // An unchanged template skips NumerSzablonOdmowa, so the stored template is saved as it is. A
    // non-empty refusal text stops the save.
    if (const QString odmowa = szablon == m_szablonOdczytany ? QString() : NumerSzablonOdmowa(szablon);
        !odmowa.isEmpty()) {
        MsgBox(odmowa, MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        m_tabRej->setCurrentIndex(1);
        m_txtNumPo->setFocus();
        return false;
    }
    // A false commit from the amount field stops the save without a message from this method.
    if (!m_txtSaldoPocz->commit())
        return false;
    RejestrDane d;
    d.nazwa = m_txtNazdzial->text();
    d.rodzaj = m_cmbRodzaj->Value();
    d.waluta = m_cmbWaluta->Value();
    d.AutoRaport = m_cbAutoRaport->isChecked();
    d.BlokPopraw = m_cbBlokPopraw->isChecked();
    d.NumAuto = m_cbNumAuto->isChecked();
    d.NumEdycja = m_cbNumEdycja->isChecked();
    d.NumSzablon = szablon;
    d.NumMiesieczna = m_obNumMiesieczna->isChecked();
    d.StartDok = m_cmbStartDok->Value();
    d.StartOper = m_cmbStartOper->Value();
    d.StartForma = m_cmbStartForma->Value();
    d.StartDotLinie = m_txtStartDotLinie->value();
    // No group is stored as 0, the value RejestrChange reads back as no group.
    const qint64 group = m_cmbStartKontrah->Value().isNull() ? 0 : m_cmbStartKontrah->Value().toLongLong();
    RejestrWynik w;
    try {
        Database *db = DaoDatabase();
        // A missing connection is raised as an Error, so it is reported like a failed save.
        if (!db)
            Raise(ErrNo::General, QStringLiteral("Brak połączenia z bazą danych."));
        // The balance and row image from the opening read go along with the new values, so the
        // save can compare them with what is stored now.
        w = RejestrParametryZapisz(*db, m_numRejestr, d, group, m_txtSaldoPocz->amount(), m_saldo, m_odczyt);
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":Zapisz"), e);
        return false;
    }
    // Shown once the save is over and the write lock released.
    if (!w.message.isEmpty())
        MsgBox(w.message, MsgButtons::Ok, w.icon, QString(), 1, this);
    // When the save did not happen, the dialog stays open with the fields as typed.
    if (!w.zapisano)
        return false;
    // The register's documents carry new balances: the open lists read them anew.
    if (w.saldaDokumentow) {
        RegisterDocumentsChange c;
        c.registerKey = m_numRejestr;
        BroadcastRegisterDocumentsChanged(c);
    }
    // A registered zapisany handler takes over the refresh; without one, the combos using the
    // swrka dictionary are refreshed.
    if (const auto &after = rejestrZdarzenia().zapisany)
        after(m_numRejestr);
    else
        ComboRefreshBySlownik(QStringLiteral("swrka"));
    // The broadcast may have reloaded this dialog already; reload in any case
    // so that the remembered opening balance is the stored one.
    RejestrChange();
    return true;
}

// OK closes the window only after a successful save.
void dlgParRejKasa::cmdZapisz_Click()
{
    if (Zapisz())
        UnloadWindow(this);
}

// Apply keeps the window open and greys itself until the next change.
void dlgParRejKasa::cmdZastosuj_Click()
{
    if (Zapisz())
        m_cmdZastosuj->setEnabled(false);
}

// Closes without saving; typed changes are dropped.
void dlgParRejKasa::cmdZamknij_Click() { UnloadWindow(this); }

} // namespace lumo
