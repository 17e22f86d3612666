#include "cashdocs/dokKADOK.h"

#include "controls/windowopeners.h"

#include "engine/cashdocs/podpowiedzi.h"
#include "engine/cashdocs/rozrachunki.h"
#include "controls/formhelpers.h"
#include "dialogs/modal.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "controls/workingcontext.h"
#include "core/questionloop.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/recordset.h"
#include "core/session.h"
#include "lists/listwindow.h"
#include "controls/documentschange.h"
#include "engine/registers/documentorder.h"
#include "platform/desktop.h"
#include "platform/qt/twips.h"
#include "engine/registers/numbering.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <optional>
#include <sqlcipher/sqlite3.h>

namespace lumo {

namespace {

const QString kCaption = QStringLiteral("Dokument kasowy");
const QString kNowy = QStringLiteral("Dokument kasowy [Nowy]");
const QString kPoprawa = QStringLiteral("Dokument kasowy [Poprawa]");

// The amount a number box holds, the typed text included.
std::optional<Currency> typed(const KvlNumber *n)
{
    const QString t = n->text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (auto c = Currency::parse(t))
        return *c;
    return n->amount();
}

// A step whose failure is passed over.
QLabel *label(const QString &name, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// A combo whose entries are "code - name": the field takes the longest
// entry whole (up to a width that still fits the window at 800 pixels) and
// the open list always shows every entry whole.
void fitComboToItems(QComboBox *c)
{
    const QFontMetrics fm(c->font());
    int widest = 0;
    for (int i = 0; i < c->count(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(c->itemText(i)));
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    // What the frame and the arrow take beside the text field, read from the style.
    opt.rect = QRect(0, 0, 1000, c->sizeHint().height());
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int need = widest + (opt.rect.width() - field.width()) + 4;
    c->setMinimumWidth(qMin(need, 360));
    c->view()->setMinimumWidth(need);
}

CommandRunner &commandRunner()
{
    static CommandRunner r;
    return r;
}

KontrahentPicker &kontrahentPicker()
{
    static KontrahentPicker p;
    return p;
}

// The list of the documents to settle: its entries are read again just
// before it opens (never while it closes, nor when it gets the focus), so
// a click, Enter or a key in the open list chooses what the list shows.
class RozliczaneCombo : public KvlCombo {
public:
    using KvlCombo::KvlCombo;
    std::function<void()> przedOtwarciem;
    void showPopup() override
    {
        QPointer<RozliczaneCombo> self(this);
        if (przedOtwarciem)
            przedOtwarciem();
        if (self && isVisible())
            KvlCombo::showPopup();
    }
};

} // namespace

CommandRunner setCommandRunner(CommandRunner runner) { return std::exchange(commandRunner(), std::move(runner)); }

KontrahentPicker setKontrahentPicker(KontrahentPicker picker)
{
    return std::exchange(kontrahentPicker(), std::move(picker));
}

dokKADOK::dokKADOK(QWidget *owner, Database *db, qint64 registerKey)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_db(db), m_indrka(registerKey)
{
    setObjectName(QStringLiteral("dokKADOK"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_indrka == 0)
        m_indrka = CurrentWorkingContext().registerKey();
    build();
    Form_Load();
}

dokKADOK::~dokKADOK() = default;

Database &dokKADOK::db() const { return OpenDatabaseOrRaise(m_db ? m_db : DaoDatabase()); }

bool dokKADOK::correctionMode() const { return windowTitle().contains(QLatin1String("Poprawa")); }

void dokKADOK::build()
{
    setWindowTitle(kNowy);
    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    main->addLayout(grid);

    cmbDok = new KvlCombo(this);
    cmbDok->setObjectName(QStringLiteral("cmbDok"));
    txtNumer = new QLineEdit(this);
    txtNumer->setObjectName(QStringLiteral("txtNumer"));
    txtNumer->setMaxLength(20);
    txtData = new KvlDate(this);
    txtData->setObjectName(QStringLiteral("txtData"));
    txtData->setCurrentdate(true);
    cmbOperacja = new KvlCombo(this);
    cmbOperacja->setObjectName(QStringLiteral("cmbOperacja"));
    cmbOperacja->setSlownik(QStringLiteral("SWOPK"));
    cmbIndwks = new KvlCombo(this);
    cmbIndwks->setObjectName(QStringLiteral("cmbIndwks"));
    cmbIndwks->setSlownik(QStringLiteral("SWWKS"));
    cmbIndwks->setCanbenull(true);
    cmbIndwks->setNullstring(QStringLiteral("(brak)"));
    txtNazKon = new KvlMultiText(this);
    txtNazKon->setObjectName(QStringLiteral("txtNazKon"));
    txtNazKon->setMaxLength(255);
    txtNazKon->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNazKon->setTabChangesFocus(true);
    txtNazKon->setFixedHeight(fontMetrics().lineSpacing() * 3 + 10);
    cmdWpiszKon = new QToolButton(this);
    cmdWpiszKon->setObjectName(QStringLiteral("cmdWpiszKon"));
    cmdWpiszKon->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdWpiszKon->setToolTip(QStringLiteral("Wybierz kontrahenta"));
    cmdWpiszKon->setAccessibleName(QStringLiteral("Wybierz kontrahenta"));
    txtDotyczy = new QComboBox(this);
    txtDotyczy->setObjectName(QStringLiteral("txtDotyczy"));
    txtDotyczy->setEditable(true);
    txtDotyczy->setInsertPolicy(QComboBox::NoInsert);
    txtDotyczy->lineEdit()->setMaxLength(255);
    cmbIndfpl = new KvlCombo(this);
    cmbIndfpl->setObjectName(QStringLiteral("cmbIndfpl"));
    cmbIndfpl->setSlownik(QStringLiteral("swfpl"));
    txtSaldoPocz = new KvlNumber(this);
    txtSaldoPocz->setObjectName(QStringLiteral("txtSaldoPocz"));
    txtKwota = new KvlNumber(this);
    txtKwota->setObjectName(QStringLiteral("txtKwota"));
    QFont bold = font();
    bold.setBold(true);
    txtKwota->setFont(bold);
    txtSaldoKonc = new KvlNumber(this);
    txtSaldoKonc->setObjectName(QStringLiteral("txtSaldoKonc"));
    txtBanknot = new KvlNumber(this);
    txtBanknot->setObjectName(QStringLiteral("txtBanknot"));
    txtReszta = new KvlNumber(this);
    txtReszta->setObjectName(QStringLiteral("txtReszta"));
    txtReszta->setFont(bold);
    for (KvlNumber *n : {txtSaldoPocz, txtKwota, txtSaldoKonc, txtBanknot, txtReszta}) {
        n->setMask(QStringLiteral("# ##0.00"));
        n->setAlignment(Qt::AlignRight);
    }
    txtUwagi = new QLineEdit(this);
    txtUwagi->setObjectName(QStringLiteral("txtUwagi"));
    txtUwagi->setMaxLength(255);

    labKontrahent = label(QStringLiteral("labKontrahent"), QStringLiteral("&Nazwa kontrahenta"), txtNazKon, this);
    // Beside a box of three lines the caption may take two: a switch to KW
    // cuts nothing of "Dla kogo (kontrahent)" in the narrow label column.
    labKontrahent->setWordWrap(true);
    labSaldoPocz = label(QStringLiteral("labSaldoPocz"), QStringLiteral("Dostępne środki"), txtSaldoPocz, this);
    labKwota = label(QStringLiteral("labKwota"), QStringLiteral("Kwota"), txtKwota, this);
    labBanknot = label(QStringLiteral("labBanknot"), QStringLiteral("Otrzymano kwotę"), txtBanknot, this);
    labWaluta = new QLabel(QStringLiteral("PLN"), this);
    labWaluta->setObjectName(QStringLiteral("labWaluta"));
    labWaluta->setFont(bold);

    int r = 0;
    grid->addWidget(label(QStringLiteral("labDok"), QStringLiteral("Dokument"), cmbDok, this), r, 0);
    grid->addWidget(cmbDok, r, 1);
    grid->addWidget(label(QStringLiteral("labNumer"), QStringLiteral("&Numer"), txtNumer, this), r, 2);
    grid->addWidget(txtNumer, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("labOperacja"), QStringLiteral("Operacja"), cmbOperacja, this), r, 0);
    grid->addWidget(cmbOperacja, r, 1);
    grid->addWidget(label(QStringLiteral("labData"), QStringLiteral("&Data "), txtData, this), r, 2);
    grid->addWidget(txtData, r, 3);
    ++r;
    grid->addWidget(labKontrahent, r, 0, Qt::AlignTop);
    auto *kon = new QHBoxLayout;
    kon->addWidget(txtNazKon, 1);
    kon->addWidget(cmdWpiszKon, 0, Qt::AlignTop);
    grid->addLayout(kon, r, 1, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("labDotyczy"), QStringLiteral("&Tytułem (za co)"), txtDotyczy, this), r, 0);
    grid->addWidget(txtDotyczy, r, 1, 1, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("labIndfpl"), QStringLiteral("Forma płatności"), cmbIndfpl, this), r, 0);
    grid->addWidget(cmbIndfpl, r, 1);
    grid->addWidget(label(QStringLiteral("labIndwks"), QStringLiteral("&Wyróżnik księgowy"), cmbIndwks, this), r, 2);
    grid->addWidget(cmbIndwks, r, 3);
    ++r;
    grid->addWidget(labSaldoPocz, r, 0);
    grid->addWidget(txtSaldoPocz, r, 1);
    grid->addWidget(labKwota, r, 2);
    auto *kw = new QHBoxLayout;
    kw->addWidget(txtKwota, 1);
    kw->addWidget(labWaluta);
    grid->addLayout(kw, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("labSaldoKonc"), QStringLiteral("Stan po operacji"), txtSaldoKonc, this), r,
                    0);
    grid->addWidget(txtSaldoKonc, r, 1);
    grid->addWidget(labBanknot, r, 2);
    grid->addWidget(txtBanknot, r, 3);
    ++r;
    grid->addWidget(label(QStringLiteral("labUwagi"), QStringLiteral("Uwagi"), txtUwagi, this), r, 0);
    grid->addWidget(txtUwagi, r, 1);
    grid->addWidget(label(QStringLiteral("labReszta"), QStringLiteral("Reszta"), txtReszta, this), r, 2);
    grid->addWidget(txtReszta, r, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The settlement link: a document of the suite's other programs.
    fraRozlicz = new QGroupBox(QStringLiteral("Rozlicz dokument"), this);
    fraRozlicz->setObjectName(QStringLiteral("fraRozlicz"));
    auto *fr = new QGridLayout(fraRozlicz);
    cmbZRodzaj = new KvlCombo(fraRozlicz);
    cmbZRodzaj->setObjectName(QStringLiteral("cmbZRodzaj"));
    cmbZRodzaj->setAccessibleName(QStringLiteral("Rodzaj rozliczanego dokumentu"));
    cmbZRodzaj->setCanbenull(true);
    cmbZRodzaj->setNullstring(QStringLiteral("(brak)"));
    cmbZRejestr = new KvlCombo(fraRozlicz);
    cmbZRejestr->setObjectName(QStringLiteral("cmbZRejestr"));
    cmbZRejestr->setAccessibleName(QStringLiteral("Rejestr rozliczanego dokumentu"));
    auto *numery = new RozliczaneCombo(fraRozlicz);
    numery->przedOtwarciem = [this] {
        const QString odpadl = odswiezRozliczane();
        if (!odpadl.isEmpty())
            MsgBox(ZapisTexts::settledDropped(odpadl), MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
    };
    cmbZNumer = numery;
    cmbZNumer->setObjectName(QStringLiteral("cmbZNumer"));
    cmbZNumer->setAccessibleName(QStringLiteral("Numer, do zapłaty, [kontrahent]"));
    cmbZNumer->setCanbenull(true);
    cmbZNumer->setNullstring(QStringLiteral("(brak)"));
    // Labels above their combos; the number list gets the most room.
    fr->addWidget(label(QStringLiteral("labZRodzaj"), QStringLiteral(" &Rodzaj"), cmbZRodzaj, fraRozlicz), 0, 0);
    fr->addWidget(cmbZRodzaj, 1, 0);
    fr->addWidget(label(QStringLiteral("labZRejestr"), QStringLiteral("Rejestr"), cmbZRejestr, fraRozlicz), 0, 1);
    fr->addWidget(cmbZRejestr, 1, 1);
    fr->addWidget(
        label(QStringLiteral("labZNumer"), QStringLiteral("Numer, do zapłaty, [kontrahent]"), cmbZNumer, fraRozlicz), 0,
        2);
    fr->addWidget(cmbZNumer, 1, 2);
    fr->setColumnStretch(0, 2);
    fr->setColumnStretch(1, 3);
    fr->setColumnStretch(2, 5);
    for (KvlCombo *c : {cmbZRodzaj, cmbZRejestr, cmbZNumer})
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbZRodzaj->setMinimumContentsLength(9);
    cmbZRejestr->setMinimumContentsLength(12);
    cmbZNumer->setMinimumContentsLength(22);
    main->addWidget(fraRozlicz);
    // Height the window has beyond its fields goes under them, never into
    // the settlement frame between its title and its labels.
    main->addStretch(1);

    auto *buttons = new QHBoxLayout;
    cbDrukuj = new QCheckBox(QStringLiteral("&Drukuj"), this);
    cbDrukuj->setObjectName(QStringLiteral("cbDrukuj"));
    cmdZapisz = new QPushButton(QStringLiteral("&Zapisz"), this);
    cmdZapisz->setObjectName(QStringLiteral("cmdZapisz"));
    cmdZamknij = new QPushButton(QStringLiteral("Z&amknij"), this);
    cmdZamknij->setObjectName(QStringLiteral("cmdZamknij"));
    buttons->addWidget(cbDrukuj);
    buttons->addStretch(1);
    buttons->addWidget(cmdZapisz);
    buttons->addWidget(cmdZamknij);
    main->addLayout(buttons);

    // Keys the window sees before its controls.
    for (const QKeySequence &k : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *s = new QShortcut(k, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this] {
            if (cmdZapisz->isEnabled())
                cmdZapisz_Click();
        });
    }
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, [this] { UnloadWindow(this); });

    connect(cmdZapisz, &QPushButton::clicked, this, [this] { cmdZapisz_Click(); });
    connect(cmdZamknij, &QPushButton::clicked, this, [this] { UnloadWindow(this); });
    connect(cmdWpiszKon, &QToolButton::clicked, this, [this] { cmdWpiszKon_Click(); });
    connect(cmbDok, &KvlCombo::Click, this, [this] { kindSwitch(); });
    // The wheel changes the entry without the combo's own selection event.
    connect(cmbDok, &QComboBox::currentIndexChanged, this, [this] {
        if (!cmbDok->BlockClick() && m_rodzajeUlozone && cmbDok->Value().toString() != m_rodzajeDla)
            kindSwitch();
    });
    connect(cmbOperacja, &KvlCombo::Click, this, [this] { UstawWyroznik(); });
    // However the kind, the register or the document changes (a click in the
    // list, a key, the wheel, code setting the value), its one handling runs
    // once; the entry chosen again changes nothing.
    for (KvlCombo *c : {cmbZRodzaj, cmbZRejestr, cmbZNumer}) {
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ramkaZmieniona(); });
        connect(c, &KvlCombo::Click, this, [this] { ramkaZmieniona(); });
    }
    txtNazKon->installEventFilter(this);
    // A name typed over the contractor taken from the picker or filled in
    // by a settled document is a typed contractor: the key goes.
    connect(txtNazKon, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_ustawiaKontrahenta && WybranyIndkon != 0 && txtNazKon->Text() != m_kontrahentKlucza)
            WybranyIndkon = 0;
    });
    // Typed or set by code, a changed amount is carried to the balance after it.
    connect(txtKwota, &QLineEdit::textChanged, this, [this] { amountHandling(); });
    connect(txtSaldoPocz, &QLineEdit::textChanged, this, [this] { amountHandling(); });
    connect(txtBanknot, &QLineEdit::textChanged, this, [this] { amountHandling(true); });
    connect(txtData, &KvlDate::LostFocus, this, [this] { UstawNumer(); });
}

void dokKADOK::Form_Load()
{
    // The settlement kinds are listed anew for the programs the file holds now.
    m_rodzajeUlozone = false;
    try {
        m_jestQB = BasePrgExists(&db(), QStringLiteral("QB"));
        m_jestVT = BasePrgExists(&db(), QStringLiteral("VT"));
        m_jestWN = BasePrgExists(&db(), QStringLiteral("WN"));
        m_jestXD = BasePrgExists(&db(), QStringLiteral("XD"));
        const bool siblings = m_jestQB || m_jestVT || m_jestWN || m_jestXD;
        fraRozlicz->setVisible(siblings);
        const int height = TwipsToPixelsY(this, siblings ? 6480 : 5145);
        resize(qMax(sizeHint().width(), TwipsToPixelsX(this, 10200)), qMax(height, sizeHint().height()));

        for (KvlCombo *c : {cmbOperacja, cmbZRodzaj, cmbZRejestr, cmbZNumer, cmbIndfpl, cmbIndwks})
            c->setDatabase(&db());
        cmbDok->setSql(QStringLiteral("LIST KP;KP - Kasa przyjmie|KW;KW - kasa wyda"));
        cmbDok->setValue(QStringLiteral("KP"));
        ControlEnable(txtSaldoPocz, false);
        ControlEnable(txtSaldoKonc, false);
        ControlEnable(txtReszta, false);
        cmbIndfpl->setSql(QStringLiteral("SELECT indfpl, nazwa FROM swfpl ORDER BY nazwa COLLATE PL"));
        cmbIndfpl->refresh();
        cmbIndwks->setSql(QStringLiteral("SELECT indwks, indwks || ' - ' || nazwa FROM swwks WHERE indprg = 'LU' "
                                         "ORDER BY indwks"));
        cmbIndwks->refresh();
        fitComboToItems(cmbIndwks);
        NowyKADOK();
    } catch (const Error &e) {
        ErrorReport(caption() + QStringLiteral(":Load"), e);
        // Combos without their rows: a new editor does not open on them.
        MarkOpeningReadFailed(this);
    }
}

void dokKADOK::NowyKADOK()
{
    setWindowTitle(kNowy);
    UstawPocz();
    UstawNumer();
    PassOver([&] {
        const QVariant w = db().scalar(QStringLiteral("SELECT waluta FROM swrka WHERE indrka = ?"), {m_indrka});
        labWaluta->setText(w.isValid() && !w.toString().isEmpty() ? w.toString() : QStringLiteral("PLN"));
    });
    cmdZapisz->setEnabled(!UserReadOnly(QStringLiteral("swrka"), qint32(m_indrka)));
    FormDataChangedSet(this, false);
}

void dokKADOK::UstawPocz()
{
    try {
        {
            Statement st(db(), QStringLiteral("SELECT StartDok, StartOper, StartDotLinie, StartForma FROM swrka "
                                              "WHERE indrka = ?"));
            st.bind(1, m_indrka);
            if (st.step()) {
                // A register without a start-up kind keeps the kind chosen (a
                // document without one could not be saved).
                if (!st.value(0).isNull())
                    cmbDok->setValue(st.value(0).toString());
                if (!st.value(1).isNull()) {
                    cmbOperacja->setValue(st.value(1));
                    UstawWyroznik();
                }
                if (!st.value(3).isNull())
                    cmbIndfpl->setValue(st.value(3));
                DotLinie = qint16(st.value(2).isNull() ? 0 : st.value(2).toInt());
            }
        }
        const std::optional<Currency> available = SaldoOstatniegoDokumentu(db(), m_indrka);
        if (available) {
            txtSaldoPocz->setAmount(*available);
            ControlEnable(txtSaldoPocz, false);
            labSaldoPocz->setText(QStringLiteral("Dostępne środki"));
        } else {
            ControlEnable(txtSaldoPocz, true);
            labSaldoPocz->setText(QStringLiteral("Saldo początkowe"));
            txtSaldoPocz->setAmount(std::nullopt);
            ControlEnable(txtNumer, true);
        }
        amountHandling();
        UstawDotyczy();
    } catch (const Error &e) {
        ErrorReport(caption() + QStringLiteral(".UstawPocz"), e);
        // The register's start and the balance unread: a new editor does not open.
        MarkOpeningReadFailed(this);
    }
}

void dokKADOK::UstawNumer()
{
    NumerSzablon s;
    PassOver([&] { NumerSzablonOdczyt(db(), QStringLiteral("swrka"), m_indrka, s); });
    if (!correctionMode()) {
        MessageRequest komunikat;
        PassOver([&] {
            txtNumer->setText(s.NumAuto ? NumerNastepny(db(), QStringLiteral("kadok"), QStringLiteral("swrka"),
                                                        QStringLiteral("data"), m_indrka, txtData->date(), &komunikat)
                                        : QString());
        });
        MsgBox(komunikat, this);
    }
    ControlEnable(txtNumer, txtSaldoPocz->isEnabled() || s.NumEdycja);
}

void dokKADOK::UstawDotyczy()
{
    const QString typedText = txtDotyczy->currentText();
    txtDotyczy->clear();
    if (DotLinie >= 1) {
        PassOver([&] {
            txtDotyczy->addItems(DotyczyPodpowiedzi(db(), m_indrka, cmbDok->Value().toString(), int(DotLinie)));
        });
    }
    txtDotyczy->setCurrentIndex(-1);
    txtDotyczy->setEditText(typedText);
}

void dokKADOK::UstawWyroznik()
{
    const QVariant op = cmbOperacja->Value();
    if (op.isNull() || !op.isValid()) {
        cmbIndwks->setValue(QVariant());
        return;
    }
    PassOver([&] {
        Statement st(db(), QStringLiteral("SELECT Indwks FROM swopk WHERE indopk = ?"));
        st.bind(1, op);
        if (st.step())
            cmbIndwks->setValue(st.value(0).isNull() ? QVariant() : QVariant(st.value(0).toString()));
    });
}

void dokKADOK::kindSwitch()
{
    // Only the two kinds of the fixed list ever reach the query text.
    const bool kp = cmbDok->Value().toString() != QLatin1String("KW");
    cmbOperacja->setSql(kp ? QStringLiteral("SELECT indopk, nazwa FROM swopk WHERE rodzaj = 'KP' ")
                           : QStringLiteral("SELECT indopk, nazwa FROM swopk WHERE rodzaj = 'KW' "));
    PassOver([&] { cmbOperacja->refresh(); });
    amountHandling();
    labKontrahent->setText(kp ? QStringLiteral("Od kogo (&kontrahent)") : QStringLiteral("Dla kogo (&kontrahent)"));
    labKwota->setText(kp ? QStringLiteral("Wpłata") : QStringLiteral("Do wypłaty"));
    labBanknot->setText(kp ? QStringLiteral("Otrzymano kwotę") : QStringLiteral("Wypłacono kwotę"));
    // The settlement kinds follow the document's kind; the same kind chosen
    // again keeps the link.
    if (!m_rodzajeUlozone || m_rodzajeDla != cmbDok->Value().toString())
        rozliczRodzaje();
    UstawDotyczy();
}

void dokKADOK::rozliczRodzaje()
{
    // A receipt settles sales invoices; a payment also purchases and bills.
    const bool kp = cmbDok->Value().toString() == QLatin1String("KP");
    m_rodzajeDla = cmbDok->Value().toString();
    m_rodzajeUlozone = true;
    cmbZRodzaj->setBlockClick(true);
    cmbZRodzaj->Clear();
    if (m_jestQB || m_jestVT)
        cmbZRodzaj->AddEntry(QStringLiteral("SPR"), QStringLiteral("Sprzedaż"));
    if (!kp && (m_jestVT || m_jestWN))
        cmbZRodzaj->AddEntry(QStringLiteral("ZAK"), QStringLiteral("Zakupy"));
    if (!kp && m_jestXD)
        cmbZRodzaj->AddEntry(QStringLiteral("RUM"), QStringLiteral("Umowy"));
    cmbZRodzaj->setValue(QVariant());
    cmbZRodzaj->setBlockClick(false);
    cmbZRodzaj_Click(ZapisTexts::Odlaczenie::RodzajDokumentu);
}

void dokKADOK::cmbZRodzaj_Click(ZapisTexts::Odlaczenie why)
{
    const Odlaczony odlaczony = odlaczWybor();
    cmbZRejestr->setBlockClick(true);
    cmbZNumer->setBlockClick(true);
    cmbZRejestr->Clear();
    cmbZNumer->Clear();
    try {
        for (const RozliczanyWpis &r : RejestryRozrachunku(db(), cmbZRodzaj->Value().toString()))
            cmbZRejestr->AddEntry(r.wartosc, r.tekst);
    } catch (const Error &e) {
        ErrorReport(caption() + QStringLiteral(":cmbZRodzaj_Click"), e);
    }
    cmbZRejestr->setValue(QVariant());
    cmbZNumer->setValue(QVariant());
    cmbZRejestr->setBlockClick(false);
    cmbZNumer->setBlockClick(false);
    zapamietajRamke();
    powiedzOdlaczony(odlaczony, why);
}

void dokKADOK::cmbZRejestr_Click()
{
    // A register chosen starts the choice of the document afresh: the title,
    // the amount and a contractor not taken from the picker are emptied.
    const Odlaczony odlaczony = odlaczWybor();
    txtDotyczy->setEditText(QString());
    if (!m_kontrahentLocked)
        ustawKontrahenta(0, QString());
    txtKwota->setAmount(std::nullopt);
    cmbZNumer->setBlockClick(true);
    cmbZNumer->Clear();
    cmbZNumer->setValue(QVariant());
    const QVariant reg = cmbZRejestr->Value();
    if (reg.isValid() && !reg.isNull()) {
        try {
            for (const RozliczanyWpis &r : rozliczaneWpisy())
                cmbZNumer->AddEntry(r.wartosc, r.tekst);
        } catch (const Error &e) {
            ErrorReport(caption() + QStringLiteral(":cmbZRejestr_Click"), e);
        }
        cmbZNumer->setValue(QVariant());
    }
    cmbZNumer->setBlockClick(false);
    zapamietajRamke();
    powiedzOdlaczony(odlaczony, ZapisTexts::Odlaczenie::Rejestr);
}

void dokKADOK::cmbZNumer_Click()
{
    const QVariant numer = cmbZNumer->Value();
    zapamietajRamke();
    // The user's own choice: the document chosen before leaves the link
    // with what it filled in, and the new one fills in its own; "(brak)"
    // empties the amount as well, and the user is told.
    Odlaczony odlaczony = odlaczWybor();
    if (!numer.isValid() || numer.isNull()) {
        odlaczony.wyczyszczone.kwota = odlaczony.wyczyszczone.kwota || !txtKwota->isNull();
        txtKwota->setAmount(std::nullopt);
        powiedzOdlaczony(odlaczony, ZapisTexts::Odlaczenie::Brak);
        return;
    }
    const QVariant rodzaj = cmbZRodzaj->Value();
    if (!rodzaj.isValid() || rodzaj.isNull()) {
        txtDotyczy->setEditText(QString());
        txtKwota->setAmount(std::nullopt);
        if (!m_kontrahentLocked)
            ustawKontrahenta(0, QString());
        return;
    }
    try {
        // The image first: a change between it and the fill is then caught
        // by the save as well.
        m_rozliczanyRodzaj = rodzaj.toString();
        m_rozliczany = ObrazRozliczanego(db(), m_rozliczanyRodzaj, cmbZRejestr->Value().toLongLong(), numer.toString());
        RozliczanyDokument r;
        if (RozliczanyDokumentCzytaj(db(), rodzaj.toString(), cmbZRejestr->Value().toLongLong(), numer.toString(), r)) {
            txtKwota->setAmount(r.doZaplaty);
            ustawKontrahenta(qint32(r.indkon), r.nazwa + QStringLiteral("\r\n") + r.adres);
            txtNazKon->setDataChanged(true);
            txtDotyczy->setEditText(r.tytul);
            zapamietajWpisane(numer.toString());
        }
    } catch (const Error &e) {
        ErrorReport(caption() + QStringLiteral(":cmbZNumer_Click"), e);
    }
}

void dokKADOK::kontrahentOdblokuj()
{
    m_kontrahentLocked = false;
    txtNazKon->setReadOnly(false);
    ControlEnable(txtNazKon, true);
}

bool dokKADOK::eventFilter(QObject *o, QEvent *e)
{
    // Delete or Backspace in the locked contractor box clears the contractor
    // and the settlement kind.
    if (o == txtNazKon && e->type() == QEvent::KeyPress && m_kontrahentLocked) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            ustawKontrahenta(0, QString());
            kontrahentOdblokuj();
            cmbZRodzaj->setBlockClick(true);
            cmbZRodzaj->setValue(QVariant());
            cmbZRodzaj->setBlockClick(false);
            cmbZRodzaj_Click(ZapisTexts::Odlaczenie::KontrahentUsuniety);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void dokKADOK::amountHandling(bool changeOnly)
{
    const std::optional<Currency> kwota = typed(txtKwota);
    if (!changeOnly) {
        const Currency open = typed(txtSaldoPocz).value_or(Currency());
        const Currency a = kwota.value_or(Currency());
        try {
            txtSaldoKonc->setAmount(cmbDok->Value().toString() == QLatin1String("KP") ? open + a : open - a);
        } catch (const Error &) {
            txtSaldoKonc->setAmount(std::nullopt);
        }
    }
    const std::optional<Currency> banknot = typed(txtBanknot);
    try {
        txtReszta->setAmount(banknot && kwota ? std::optional<Currency>(*banknot - *kwota) : std::nullopt);
    } catch (const Error &) {
        txtReszta->setAmount(std::nullopt);
    }
}

void dokKADOK::cmdWpiszKon_Click()
{
    if (!kontrahentPicker()) {
        // Without the contractor part the name and address are typed.
        MsgBox(QStringLiteral("Wybór kontrahenta z kartoteki nie jest dostępny: wpisz nazwę i adres kontrahenta."),
               MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
        return;
    }
    BusyCursor busy;
    qint64 grupa = 0;
    PassOver([&] {
        grupa = BaseParRead(&db(), QStringLiteral("Rej") + QString::number(m_indrka) + QStringLiteral("StartKon"),
                            QStringLiteral("0"))
                    .toLongLong();
    });
    QPointer<dokKADOK> self(this);
    try {
        kontrahentPicker()(this, grupa, WybranyIndkon, [self](const KontrahentDokumentu &k) {
            if (self)
                self->WpiszSWKON(k);
        });
    } catch (const Error &e) {
        ErrorReport(caption() + QStringLiteral(":cmdWpiszKon_Click"), e);
    }
}

void dokKADOK::WpiszSWKON(const Recordset &rst)
{
    try {
        KontrahentDokumentu k;
        k.indkon = rst.integer(QStringLiteral("Indkon"));
        k.nazwa = rst.text(QStringLiteral("Nazwa"));
        k.kod = rst.text(QStringLiteral("Kod"));
        k.miejscowosc = rst.text(QStringLiteral("Miejscowosc"));
        k.ulica = rst.text(QStringLiteral("Ulica"));
        k.nrdomu = rst.text(QStringLiteral("Nrdomu"));
        WpiszSWKON(k);
    } catch (const Error &e) {
        ErrorReport(caption() + QStringLiteral(":WpiszSWKON"), e);
    }
}

void dokKADOK::WpiszSWKON(const KontrahentDokumentu &k)
{
    const bool rozliczenie = !fraRozlicz->isHidden();
    Odlaczony odlaczony;
    {
        BusyCursor busy;
        // The registers are listed anew for this contractor, so a chosen
        // document leaves the link first, with what it filled in.
        if (rozliczenie)
            odlaczony = odlaczWybor();
        ustawKontrahenta(qint32(k.indkon), k.nazwa + QStringLiteral("\r\n") + k.kod + QLatin1Char(' ') + k.miejscowosc
                                               + QLatin1Char(' ') + k.ulica + QLatin1Char(' ') + k.nrdomu);
        txtNazKon->setDataChanged(true);
        if (rozliczenie) {
            // The contractor chosen from the list stays until Delete or
            // Backspace; the settlement lists only his documents. The box
            // is out of the tab order, but a click still puts the focus
            // in it, where those keys clear it.
            ControlEnable(txtNazKon, false);
            txtNazKon->setEnabled(true);
            txtNazKon->setReadOnly(true);
            txtNazKon->setFocusPolicy(Qt::ClickFocus);
            m_kontrahentLocked = true;
            cmbZRodzaj_Click(ZapisTexts::Odlaczenie::KontrahentWybrany);
        }
    }
    // The box shows the contractor just taken: the note names only the
    // amount and the title as emptied.
    odlaczony.wyczyszczone.kontrahent = false;
    powiedzOdlaczony(odlaczony, ZapisTexts::Odlaczenie::KontrahentWybrany);
}

bool dokKADOK::PoprawKADOK(const Recordset &rstDok)
{
    try {
        WyczyscKADOK();
        setWindowTitle(kPoprawa);
        cmbDok->setValue(rstDok.text(QStringLiteral("Inddok")));
        // The stored link is chosen without its selection handling: the
        // registers and the documents are listed (paid ones too), while the
        // stored amount, contractor and title stay.
        const QVariant zRodzaj = rstDok.value(QStringLiteral("ZRodzaj"));
        const QVariant zRejestr = rstDok.value(QStringLiteral("ZRejestr"));
        const QVariant zNumer = rstDok.value(QStringLiteral("ZNumer"));
        const auto stored = [](const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); };
        // It stays offered while the correction is open, paid or not, whoever
        // the contractor is.
        if (stored(zRodzaj) && stored(zRejestr) && stored(zNumer)) {
            m_zapisanyRodzaj = zRodzaj.toString();
            m_zapisanyRejestr = zRejestr.toLongLong();
            m_zapisanyNumer = zNumer.toString();
        }
        cmbZRodzaj->setBlockClick(true);
        cmbZRejestr->setBlockClick(true);
        cmbZNumer->setBlockClick(true);
        if (stored(zRodzaj)) {
            if (!cmbZRodzaj->Exists(zRodzaj))
                cmbZRodzaj->AddEntry(zRodzaj, zRodzaj.toString());
            cmbZRodzaj->setValue(zRodzaj);
        }
        cmbZRodzaj_Click();
        cmbZRejestr->setBlockClick(true);
        if (stored(zRejestr)) {
            if (!cmbZRejestr->Exists(zRejestr))
                cmbZRejestr->AddEntry(zRejestr, zRejestr.toString());
            cmbZRejestr->setValue(zRejestr);
        }
        cmbZRejestr_Click();
        cmbZNumer->setBlockClick(true);
        if (stored(zNumer)) {
            if (!cmbZNumer->Exists(zNumer))
                cmbZNumer->AddEntry(zNumer, zNumer.toString());
            cmbZNumer->setValue(zNumer);
        }
        cmbZRodzaj->setBlockClick(false);
        cmbZRejestr->setBlockClick(false);
        cmbZNumer->setBlockClick(false);
        zapamietajRamke();
        txtNumer->setText(rstDok.text(QStringLiteral("Numer")));
        PoprawNumer = txtNumer->text();
        m_odczyt = ObrazDokumentuKasowego(rstDok);
        m_odczytOtwarcie = ObrazOtwarciaDokumentu(rstDok);
        PoprawNumrap = rstDok.text(QStringLiteral("Numrap"));
        txtData->setDate(rstDok.date(QStringLiteral("data")));
        cmbOperacja->setValue(rstDok.value(QStringLiteral("Indopk")));
        UstawWyroznik();
        txtSaldoPocz->setAmount(rstDok.currency(QStringLiteral("SaldoPocz")));
        const bool kp = rstDok.text(QStringLiteral("Inddok")) == QLatin1String("KP");
        txtKwota->setAmount(
            rstDok.isNull(kp ? QStringLiteral("Ma") : QStringLiteral("Wn"))
                ? std::nullopt
                : std::optional<Currency>(rstDok.currency(kp ? QStringLiteral("Ma") : QStringLiteral("Wn"))));
        txtSaldoKonc->setAmount(rstDok.isNull(QStringLiteral("SaldoKonc"))
                                    ? std::nullopt
                                    : std::optional<Currency>(rstDok.currency(QStringLiteral("SaldoKonc"))));
        txtDotyczy->setEditText(rstDok.text(QStringLiteral("Dotyczy")));
        cmbIndfpl->setValue(rstDok.value(QStringLiteral("Indfpl")));
        ustawKontrahenta(rstDok.isNull(QStringLiteral("Indkon")) ? 0 : qint32(rstDok.integer(QStringLiteral("Indkon"))),
                         rstDok.text(QStringLiteral("Nazkon")));
        txtUwagi->setText(rstDok.text(QStringLiteral("Uwagi")));
        cmbIndwks->setValue(rstDok.isNull(QStringLiteral("Indwks")) ? QVariant()
                                                                    : rstDok.value(QStringLiteral("Indwks")));
        // The stored link is the frame's state as a new document's choice
        // leaves it: what it filled in is the stored amount, title and
        // contractor, so whatever takes the document out of the link
        // empties them while unchanged and tells the user. Its image goes
        // with the save, which refuses a link to a document deleted since.
        if (!m_zapisanyNumer.isEmpty()) {
            zapamietajWpisane(m_zapisanyNumer);
            m_rozliczanyRodzaj = m_zapisanyRodzaj;
            m_rozliczany = ObrazRozliczanego(db(), m_zapisanyRodzaj, m_zapisanyRejestr, m_zapisanyNumer);
        }
        FormDataChangedSet(this, false);
        return true;
    } catch (const Error &e) {
        ErrorReport(caption() + QStringLiteral(":PoprawKADOK"), e);
        WyczyscKADOK();
    }
    return false;
}

void dokKADOK::WyczyscKADOK()
{
    setWindowTitle(kNowy);
    txtNumer->setReadOnly(false);
    PoprawNumer.clear();
    PoprawNumrap.clear();
    m_odczyt = RowImage();
    m_odczytOtwarcie = RowImage();
    m_rozliczany = RowImage();
    m_wpisanyNumer.clear();
    m_wpisanaKwota.reset();
    m_wpisanyTytul.clear();
    m_wpisanyKontrahent.clear();
    m_wpisanyIndkon = 0;
    m_zapisanyRodzaj.clear();
    m_zapisanyNumer.clear();
    m_zapisanyRejestr = 0;
    WybranyIndkon = 0;
    m_kontrahentKlucza.clear();
    kontrahentOdblokuj();
    const QDate date = txtData->date();
    PassOver([&] { FormClear(this); });
    txtData->setDate(date);
    MessageRequest komunikat;
    PassOver([&] {
        txtNumer->setText(NumerNastepny(db(), QStringLiteral("kadok"), QStringLiteral("swrka"), QStringLiteral("data"),
                                        m_indrka, date, &komunikat));
    });
    MsgBox(komunikat, this);
    FormDataChangedSet(this, false);
}

void dokKADOK::RejestrChange()
{
    // A correction never goes over to another register: the editor starts
    // a new document of the register now chosen.
    if (HasWorkingContext())
        m_indrka = CurrentWorkingContext().registerKey();
    PoprawNumer.clear();
    PoprawNumrap.clear();
    m_odczyt = RowImage();
    m_odczytOtwarcie = RowImage();
    m_zapisanyRodzaj.clear();
    m_zapisanyNumer.clear();
    m_zapisanyRejestr = 0;
    NowyKADOK();
}

void dokKADOK::BaseChange() { Form_Load(); }

bool dokKADOK::ZapiszDokument()
{
    // One wait for the whole save, its reads before it included; what
    // follows a save (the printout, the lists) is an action of its own.
    std::optional<DatabaseAction> action;
    action.emplace(BusyVerb::Save);
    // A value typed but not yet left is the value saved.
    for (KvlNumber *n : {txtSaldoPocz, txtKwota, txtBanknot})
        if (n->isEnabled() && !n->commit())
            return false;
    if (!txtData->commit())
        return false;
    amountHandling();

    DokumentKasowy doc;
    doc.indrka = m_indrka;
    doc.Inddok = cmbDok->Value().toString();
    doc.Numer = txtNumer->text();
    doc.data = txtData->date();
    doc.Indopk = cmbOperacja->Value();
    doc.Dotyczy = txtDotyczy->currentText();
    doc.Indkon = WybranyIndkon;
    // The name and the address are kept in lines ended by CR LF.
    doc.Nazkon = txtNazKon->Text()
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                     .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (txtSaldoPocz->isNull())
        txtSaldoPocz->setAmount(Currency());
    doc.SaldoPocz = txtSaldoPocz->amount();
    doc.Kwota = txtKwota->amount();
    doc.SaldoKonc = txtSaldoKonc->amount();
    doc.Indfpl = cmbIndfpl->Value();
    doc.Indwks = cmbIndwks->Value();
    doc.ZRodzaj = cmbZRodzaj->Value().toString();
    doc.ZRejestr = cmbZRejestr->Value();
    doc.ZNumer = cmbZNumer->Value().toString();
    doc.Uwagi = txtUwagi->text();
    doc.poprawa = correctionMode();
    doc.PoprawNumer = PoprawNumer;
    doc.PoprawNumrap = PoprawNumrap;
    doc.numerEdytowalny = txtNumer->isEnabled();
    doc.odczyt = m_odczyt;
    doc.odczytOtwarcie = m_odczytOtwarcie;
    // The settled document as chosen, while the link still names it.
    if (m_rozliczany.isSet() && m_rozliczanyRodzaj == doc.ZRodzaj && m_rozliczany.whereValues.size() == 2
        && m_rozliczany.whereValues.at(0).toLongLong() == doc.ZRejestr.toLongLong()
        && m_rozliczany.whereValues.at(1).toString() == doc.ZNumer)
        doc.rozliczanyOdczyt = m_rozliczany;
    doc.zmieniony = FormDataChanged(this);

    ZapisOtoczenie env;
    env.userKey = BaseUser().key;
    PassOver([&] { env.bankProgram = BasePrgExists(&db(), QStringLiteral("YC")); });

    ZapisWynik w;
    RejestrZasady z;
    // The rows this connection wrote, before the save and after it: a list
    // that wrote nothing else since its reading follows the save alone.
    qint64 writesBefore = -1, writesAfter = -1;
    try {
        // (A wait the read above gave up on ends the save here: every later
        // statement of the action is refused at once.)
        z = RejestrZasadyOdczyt(db(), m_indrka);
        writesBefore = db().totalChanges();
        w = AskUntilAnswered(this, [&](const Answers &a) { return ZapiszDokumentKasowy(db(), doc, env, a); });
        writesAfter = db().totalChanges();
    } catch (const Error &e) {
        action.reset(); // the action ends before its message
        ErrorReport(caption() + QStringLiteral(":ZapiszDokument"), e);
        return false;
    }
    action.reset();
    // What the numbering met under the write lock, reported now it is gone.
    ErrorReport(w.errors);
    if (w.status == ZapisStatus::BezZmian)
        return true;
    if (w.otworzOperacje && commandRunner())
        commandRunner()(QStringLiteral("mnuSloOperKasa"));
    if (w.status == ZapisStatus::Odmowa) {
        // Refused because another station changed the file meanwhile: the
        // settlement choices and the list the editor came from show the file
        // as it is now. A chosen document gone from the choices is dropped
        // before the refusal is shown, which then says so as well: the next
        // "Zapisz" never saves its amount without it.
        const QString odpadl = odswiezRozliczane();
        QString message = w.message;
        if (!odpadl.isEmpty())
            message += (message.isEmpty() ? QString() : QStringLiteral("\n\n")) + ZapisTexts::settledDropped(odpadl);
        if (!message.isEmpty())
            MsgBox(message, MsgButtons::Ok, w.icon, QString(), 1, this);
        if (ListWindow *l = AsListWindow(KarParent))
            l->rereadIfChanged();
        QWidget *focus = w.focus == ZapisPole::Data       ? static_cast<QWidget *>(txtData)
                         : w.focus == ZapisPole::Kwota    ? static_cast<QWidget *>(txtKwota)
                         : w.focus == ZapisPole::Numer    ? static_cast<QWidget *>(txtNumer)
                         : w.focus == ZapisPole::Operacja ? static_cast<QWidget *>(cmbOperacja)
                         : w.focus == ZapisPole::ZRejestr ? static_cast<QWidget *>(cmbZRejestr)
                         : w.focus == ZapisPole::ZNumer   ? static_cast<QWidget *>(cmbZNumer)
                                                          : nullptr;
        if (focus && focus->isEnabled())
            focus->setFocus();
        return false;
    }
    txtNumer->setText(w.numer);
    refreshAfterSave(w, z.AutoRaport, z.NumEdycja, writesBefore, writesAfter);
    return true;
}

void dokKADOK::refreshAfterSave(const ZapisWynik &w, bool autoRaport, bool numEdycja, qint64 writesBefore,
                                qint64 writesAfter)
{
    // From here on the document is saved: a failing step is passed over.
    if (cbDrukuj->isChecked()) {
        showMinimized();
        WindowOpenRequest r;
        r.name = QStringLiteral("rapPrint");
        r.owner = mainFrame() ? mainFrame()->frameWindow() : nullptr;
        const QString kind = cmbDok->Value().toString();
        r.caption = QStringLiteral("Wydruk dokumentu ") + kind + QLatin1Char(' ') + w.numer;
        const QVariant amount = txtKwota->isNull() ? QVariant() : QVariant::fromValue(*txtKwota->amount());
        r.args.insert(QStringLiteral("Dokument"), QStringLiteral("DOKKP"));
        r.args.insert(QStringLiteral("Parametry"),
                      QVariantList{QVariant(m_indrka), kind, w.numer, txtData->date(), amount, amount, BaseUser().key,
                                   cmbIndfpl->Value().isNull() ? QString() : cmbIndfpl->currentText()});
        OpenWindowCommand(r);
    }
    WyczyscKADOK();
    if (numEdycja) {
        hide();
        MsgBox(ZapisTexts::numberEditingNote(), MsgButtons::Ok, MsgIcon::Information);
    }
    // The open lists follow: the cash documents move to the saved row, the
    // reports read anew under automatic daily reports, the settlement list
    // shows the settled document and comes forward.
    RegisterDocumentsChange c;
    c.registerKey = m_indrka;
    c.opcja = w.opcja;
    c.numer = w.numer;
    c.reports = autoRaport;
    if (RozRejestr >= 1)
        c.settled = {RozRodzaj, RozRejestr, RozDokument};
    if (w.tylkoDokumentISalda && w.rowid > 0) {
        c.rowid = w.rowid;
        c.replacedRowid = w.zastapionyRowid;
        c.balancesFromFirst = w.saldaOdPierwszego;
        c.writesBefore = writesBefore;
        c.writesAfter = writesAfter;
    }
    BroadcastRegisterDocumentsChanged(c);
    RozRodzaj.clear();
    RozDokument.clear();
    RozRejestr = 0;
}

void dokKADOK::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    // The list the editor came from shows what other stations did meanwhile.
    if (e->isAccepted())
        if (ListWindow *l = AsListWindow(KarParent))
            l->rereadIfChanged();
}

QString dokKADOK::zapisanyRozliczany() const
{
    if (!correctionMode() || m_zapisanyNumer.isEmpty() || cmbZRodzaj->Value().toString() != m_zapisanyRodzaj
        || cmbZRejestr->Value().toLongLong() != m_zapisanyRejestr)
        return QString();
    return m_zapisanyNumer;
}

QVector<RozliczanyWpis> dokKADOK::rozliczaneWpisy()
{
    // Only a contractor taken from the picker narrows the list: the one a
    // chosen document filled in does not, or reading the list again would
    // leave only that contractor's documents to choose from.
    return DokumentyDoRozliczenia(db(), cmbZRodzaj->Value().toString(), cmbZRejestr->Value().toLongLong(),
                                  cmbDok->Value().toString(), correctionMode(), m_kontrahentLocked ? WybranyIndkon : 0,
                                  zapisanyRozliczany());
}

QString dokKADOK::odswiezRozliczane()
{
    const QVariant reg = cmbZRejestr->Value();
    if (!reg.isValid() || reg.isNull())
        return QString();
    const QVariant chosen = cmbZNumer->Value();
    const bool wasChosen = chosen.isValid() && !chosen.isNull();
    QVector<RozliczanyWpis> wpisy;
    try {
        wpisy = rozliczaneWpisy();
    } catch (const Error &e) {
        // The list stays as it was.
        ErrorReport(caption() + QStringLiteral(":cmbZNumer"), e);
        return QString();
    }
    cmbZNumer->setBlockClick(true);
    cmbZNumer->Clear();
    for (const RozliczanyWpis &r : wpisy)
        cmbZNumer->AddEntry(r.wartosc, r.tekst);
    const bool offered = wasChosen && cmbZNumer->Exists(chosen);
    cmbZNumer->setValue(offered ? chosen : QVariant());
    cmbZNumer->setBlockClick(false);
    zapamietajRamke();
    if (!wasChosen || offered)
        return QString();
    odlaczWybor();
    return chosen.toString();
}

void dokKADOK::zapamietajRamke()
{
    m_stanRodzaj = cmbZRodzaj->Value();
    m_stanRejestr = cmbZRejestr->Value();
    m_stanNumer = cmbZNumer->Value();
}

void dokKADOK::ramkaZmieniona()
{
    // Code setting the combos (BlockClick) runs the handling itself.
    if (cmbZRodzaj->BlockClick() || cmbZRejestr->BlockClick() || cmbZNumer->BlockClick())
        return;
    if (!SameValue(cmbZRodzaj->Value(), m_stanRodzaj))
        cmbZRodzaj_Click();
    else if (!SameValue(cmbZRejestr->Value(), m_stanRejestr))
        cmbZRejestr_Click();
    else if (!SameValue(cmbZNumer->Value(), m_stanNumer))
        cmbZNumer_Click();
}

dokKADOK::Odlaczony dokKADOK::odlaczWybor()
{
    Odlaczony o;
    o.numer = m_wpisanyNumer;
    o.wyczyszczone = ZapisTexts::Wyczyszczone{false, false, false};
    if (m_wpisanaKwota && typed(txtKwota) == m_wpisanaKwota) {
        txtKwota->setAmount(std::nullopt);
        o.wyczyszczone.kwota = true;
    }
    if (!m_wpisanyTytul.isEmpty() && txtDotyczy->currentText() == m_wpisanyTytul) {
        txtDotyczy->setEditText(QString());
        o.wyczyszczone.tytul = true;
    }
    if (!m_kontrahentLocked && !m_wpisanyKontrahent.isEmpty() && WybranyIndkon == m_wpisanyIndkon
        && txtNazKon->Text() == m_wpisanyKontrahent) {
        ustawKontrahenta(0, QString());
        o.wyczyszczone.kontrahent = true;
    }
    m_wpisanyNumer.clear();
    m_wpisanaKwota.reset();
    m_wpisanyTytul.clear();
    m_wpisanyKontrahent.clear();
    m_wpisanyIndkon = 0;
    m_rozliczany = RowImage();
    return o;
}

void dokKADOK::zapamietajWpisane(const QString &numer)
{
    m_wpisanyNumer = numer;
    m_wpisanaKwota = typed(txtKwota);
    m_wpisanyTytul = txtDotyczy->currentText();
    m_wpisanyKontrahent = txtNazKon->Text();
    m_wpisanyIndkon = WybranyIndkon;
}

void dokKADOK::ustawKontrahenta(qint32 indkon, const QString &tekst)
{
    m_ustawiaKontrahenta = true;
    txtNazKon->setText(tekst);
    m_ustawiaKontrahenta = false;
    WybranyIndkon = indkon;
    m_kontrahentKlucza = txtNazKon->Text();
}

void dokKADOK::powiedzOdlaczony(const Odlaczony &o, ZapisTexts::Odlaczenie why)
{
    if (o.numer.isEmpty())
        return;
    MsgBox(ZapisTexts::settledUnlinked(o.numer, why, o.wyczyszczone), MsgButtons::Ok, MsgIcon::Information, QString(),
           1, this);
}

void dokKADOK::cmdZapisz_Click()
{
    if (ZapiszDokument())
        UnloadWindow(this);
}

dokKADOK *ShowDokKADOK(const QString &kind, qint64 registerKey, Database *db)
{
    QWidget *owner = mainFrame() ? mainFrame()->frameWindow() : nullptr;
    dokKADOK *w = nullptr;
    if (QWidget *loaded = FindWindow(QStringLiteral("dokKADOK")))
        w = qobject_cast<dokKADOK *>(loaded);
    if (!w) {
        w = new dokKADOK(owner, db, registerKey);
        // Its opening read failed (told once): no editor (it deletes itself on close).
        if (!WindowMayOpen(w))
            return nullptr;
        RegisterWindow(w);
    }
    SetWindowTag(w, QStringLiteral("Nowy"));
    if (!kind.isEmpty())
        w->cmbDok->setValue(kind);
    FormDataChangedSet(w, false);
    w->show();
    FormCenter(w, owner);
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace lumo
