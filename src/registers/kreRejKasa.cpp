// The register wizard, page by page.
#include "registers/kreRejKasa.h"

#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/kvllist.h"
#include "controls/numerszablon.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/session.h"
#include "platform/desktop.h"
#include "engine/registers/numbering.h"
#include "registers/rejestrokna.h"
#include "engine/registers/rejestry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumo {

namespace {

// The closing sentence shared by most page titles; startTytul and tytulDla append it, and
// cmdWstecz adds it to its own title for the name page.
const QString kDalejTytul = QStringLiteral("Kliknij Dalej > aby przejść do następnej planszy.");

// Title of the Start page. It is also what tytulDla returns for any page name it does not list,
// "Start" included.
QString startTytul()
{
    return QStringLiteral("Ten kreator pomoże Ci utworzyć nowy rejestr, modyfikować parametry "
                          "istniejącego rejestru lub usunąć rejestr. ")
           + kDalejTytul;
}

// Maps a page name, the same key that pokaz takes, to the title shown above the page. Both summary
// pages share one title without the closing "Dalej" sentence, because there the next button is
// relabelled to create or delete. Going back to "Nowy", cmdWstecz passes its own longer title
// instead of the one returned here.
QString tytulDla(const QString &plansza)
{
    if (plansza == QLatin1String("Nowy"))
        return kDalejTytul;
    if (plansza == QLatin1String("Modyfikuj"))
        return QStringLiteral("Wybierz rejestr, którego parametry chcesz zmienić. ") + kDalejTytul;
    if (plansza == QLatin1String("Usun"))
        return QStringLiteral("Wybierz rejestr, który zostanie usunięty. ") + kDalejTytul;
    if (plansza == QLatin1String("Dokumenty"))
        return QStringLiteral("Wybierz rodzaj rejestru. ") + kDalejTytul;
    if (plansza == QLatin1String("NumCiaglosc"))
        return QStringLiteral("Określ ciągłość numeracji dokumentów w rejestrze. ") + kDalejTytul;
    if (plansza == QLatin1String("NumSklad"))
        return QStringLiteral("Określ budowę numeru dokumentu. ") + kDalejTytul;
    if (plansza == QLatin1String("Poczatkowe"))
        return QStringLiteral("Określ ustawienia początkowe dokumentu. ") + kDalejTytul;
    if (plansza == QLatin1String("Sprawdz") || plansza == QLatin1String("SprawdzUsun"))
        return QStringLiteral("Sprawdź ustawione parametry kreatora.");
    return startTytul();
}

// The picture on the left: a calm gradient with a cash-box drawing.
QPixmap rysunek(const QSize &size)
{
    // A new QPixmap has undefined contents. The gradient fill below covers the whole rectangle
    // before anything else is drawn, so none of that shows.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    p.fillRect(pm.rect(), g);
    // The box takes three fifths of the width, with a 3:2 aspect. For the 120x330 size that
    // buildPages asks for: w = 72 and h = 48, so the box starts at x = 24, y = 110. The lid line
    // sits 16 px below its top, and the dot of radius 5 sits 6 px below its centre.
    const int w = size.width() * 3 / 5, h = w * 2 / 3;
    const QRect box((size.width() - w) / 2, size.height() / 3, w, h);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(box, 6, 6);
    p.drawLine(box.left(), box.top() + h / 3, box.right(), box.top() + h / 3);
    p.setBrush(Qt::white);
    p.drawEllipse(box.center() + QPoint(0, h / 8), 5, 5);
    return pm;
}

// The & mnemonic in the label text moves focus to the buddy. This is why every form row pairs its
// label with the field it names.
QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

// Word wrapping keeps long explanations inside the dialog, whose size buildPages fixes.
QLabel *wrapped(const QString &text)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

// Each page gets an objectName and is appended to the stack. pokaz and koniec find pages by that
// name through findChild, not by stack index, so the order of creation does not affect navigation.
QWidget *strona(const char *name, QStackedWidget *stack)
{
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    stack->addWidget(w);
    return w;
}

} // namespace

// The date is taken once. Every numbering example in PrzykladNumeracji uses the day the wizard was
// opened, even if it stays open past midnight.
kreRejKasa::kreRejKasa(QWidget *parent) : QDialog(parent), m_dzisiaj(QDate::currentDate())
{
    setObjectName(QStringLiteral("kreRejKasa"));
    setWindowTitle(QStringLiteral("Kreator rejestrów kasowych"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetWindowTag(this, QStringLiteral("kreator"));
    // buildPages creates every list and combo, so it must run before the loading block below
    // refreshes them.
    buildPages();

    // Load: the start page, the lists read, the components set up.
    BusyCursor wait;
    try {
        // Only the existing-register list on the name page is refreshed here. The two register
        // combos first get a new query and are refreshed in the next loop.
        for (KvlList *l : {m_lstRejestry})
            l->refresh();
        // Only the registers the user may change are offered to change or delete.
        QStringList keys;
        // The editable keys become an SQL IN list; for example, keys 3 and 7 give "IN (3,7)". An
        // empty set gives "IN (NULL)", which matches no row, so the combos offer only the "(brak)"
        // entry and the statement stays valid.
        for (qint64 key : RegistersEditable())
            keys << QString::number(key);
        // This query replaces the unfiltered one that rejestrStrona set in buildPages, so the
        // filter holds for both the change page and the delete page.
        for (KvlCombo *c : {m_cmbRejestrMod, m_cmbRejestrUsun}) {
            c->setSql(QStringLiteral("SELECT indrka, nazwa FROM swrka WHERE indrka IN (%1) ORDER BY nazwa COLLATE PL")
                          .arg(keys.isEmpty() ? QStringLiteral("NULL") : keys.join(QLatin1Char(','))));
            c->refresh();
        }
    } catch (const Error &e) {
        // A load error is reported, but the constructor goes on, so the wizard still opens on the
        // Start page with whatever lists did load.
        ErrorReport(windowTitle() + QStringLiteral(":Form_Load"), e);
    }
    // On the Start page there is nothing to go back to, so the back button stays hidden until
    // cmdDalej_Click leaves that page.
    pokaz(QStringLiteral("Start"), startTytul());
    m_cmdWstecz->hide();
}

void kreRejKasa::buildPages()
{
    auto *img = new QLabel;
    img->setObjectName(QStringLiteral("imgRysunek"));
    img->setFixedWidth(120);
    img->setPixmap(rysunek(QSize(120, 330)));
    img->setAlignment(Qt::AlignTop);

    m_labTytul = new QLabel;
    m_labTytul->setObjectName(QStringLiteral("labTytul"));
    m_labTytul->setWordWrap(true);
    // Room for three lines of title keeps the page below from jumping when titles of different
    // lengths replace each other.
    m_labTytul->setMinimumHeight(m_labTytul->fontMetrics().height() * 3);
    m_labTytul->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont bold = m_labTytul->font();
    bold.setBold(true);
    m_labTytul->setFont(bold);

    m_strony = new QStackedWidget;
    m_strony->setObjectName(QStringLiteral("strony"));

    // "Start"
    {
        QWidget *p = strona("pboxStart", m_strony);
        auto *v = new QVBoxLayout(p);
        v->addWidget(new QLabel(QStringLiteral("Wybierz co chcesz zrobić?")));
        m_opNowy = new QRadioButton(QStringLiteral("Utworzyć &nowy rejestr"));
        m_opNowy->setObjectName(QStringLiteral("opNowy"));
        m_opNowy->setChecked(true);
        m_opModyfikuj = new QRadioButton(QStringLiteral("&Modyfikować parametry rejestru"));
        m_opModyfikuj->setObjectName(QStringLiteral("opModyfikuj"));
        m_opUsun = new QRadioButton(QStringLiteral("&Usunąć rejestr"));
        m_opUsun->setObjectName(QStringLiteral("opUsun"));
        v->addWidget(m_opNowy);
        v->addWidget(m_opModyfikuj);
        v->addWidget(m_opUsun);
        v->addStretch();
    }
    // "Nowy"
    {
        QWidget *p = strona("pboxNowy", m_strony);
        auto *v = new QVBoxLayout(p);
        m_txtNazwa = new QLineEdit;
        m_txtNazwa->setObjectName(QStringLiteral("txtNazwa"));
        // The new name is capped at 20 characters as it is typed.
        m_txtNazwa->setMaxLength(20);
        // This list only shows the names already in the database; nothing in this file reads a
        // selection from it.
        m_lstRejestry = new KvlList;
        m_lstRejestry->setObjectName(QStringLiteral("lstRejestry"));
        m_lstRejestry->setSql(QStringLiteral("SELECT indrka, nazwa FROM swrka ORDER BY nazwa COLLATE PL"));
        m_lstRejestry->setSlownik(QStringLiteral("SWRKA"));
        v->addWidget(buddyLabel(QStringLiteral("Nazwa nowego rejestru np. Kasa 1"), m_txtNazwa));
        v->addWidget(m_txtNazwa);
        v->addWidget(buddyLabel(QStringLiteral("Rejestry istniejące w bazie"), m_lstRejestry));
        v->addWidget(m_lstRejestry, 1);
    }
    // "Dokumenty"
    {
        QWidget *p = strona("pboxDokumenty", m_strony);
        auto *v = new QVBoxLayout(p);
        auto *f = new QFormLayout;
        m_cmbRodzaj = new KvlCombo;
        m_cmbRodzaj->setObjectName(QStringLiteral("cmbRodzaj"));
        m_cmbRodzaj->setSql(RejestrRodzajLista());
        m_cmbWaluta = new KvlCombo;
        m_cmbWaluta->setObjectName(QStringLiteral("cmbWaluta"));
        m_cmbWaluta->setSql(RejestrWalutaLista());
        // Nothing chosen would be refused as a missing kind or currency:
        // the wizard starts on the usual ones.
        m_cmbRodzaj->setBlockClick(true);
        m_cmbRodzaj->setValue(QStringLiteral("S"));
        m_cmbRodzaj->setBlockClick(false);
        m_cmbWaluta->setBlockClick(true);
        m_cmbWaluta->setValue(QStringLiteral("PLN"));
        m_cmbWaluta->setBlockClick(false);
        f->addRow(buddyLabel(QStringLiteral("&Rodzaj rejestru"), m_cmbRodzaj), m_cmbRodzaj);
        f->addRow(buddyLabel(QStringLiteral("&Waluta"), m_cmbWaluta), m_cmbWaluta);
        v->addLayout(f);
        v->addWidget(wrapped(QStringLiteral("Standardowy - wspólna numeracja dokumentów KP i KW w "
                                            "ramach rejestru, pamiętany stan kasy dla każdego "
                                            "wprowadzonego dokumentu")));
        v->addWidget(wrapped(QStringLiteral("Rozliczeniowy - rejestracja operacji rozliczeniowych "
                                            "wyłącznie dokumentów wprowadzonych w innych programach "
                                            "pakietu ORB.")));
        v->addStretch();
    }
    // "NumCiaglosc"
    {
        QWidget *p = strona("pboxNumCiaglosc", m_strony);
        auto *v = new QVBoxLayout(p);
        auto *fra = new QGroupBox(QStringLiteral("Ciągłość numeracji"));
        fra->setObjectName(QStringLiteral("fraCiaglosc"));
        auto *fv = new QVBoxLayout(fra);
        // The radio texts show the sequence each continuity gives. Monthly restarts the counter in
        // each month (1/02 follows 2/01), while yearly keeps counting (3/02).
        m_obNumMiesieczna = new QRadioButton(QStringLiteral("Miesięczna    1/01, 2/01, 1/02, 2/02, ..."));
        m_obNumMiesieczna->setObjectName(QStringLiteral("obNumMiesieczna"));
        m_obNumRoczna = new QRadioButton(QStringLiteral("Roczna         1/01, 2/01, 3/02, 4/02, ..."));
        m_obNumRoczna->setObjectName(QStringLiteral("obNumRoczna"));
        m_obNumRoczna->setChecked(true);
        fv->addWidget(m_obNumMiesieczna);
        fv->addWidget(m_obNumRoczna);
        v->addWidget(fra);
        m_cbNumAuto = new QCheckBox(QStringLiteral("Numeruj automatycznie"));
        m_cbNumAuto->setObjectName(QStringLiteral("cbNumAuto"));
        m_cbNumAuto->setChecked(true);
        // Automatic numbering is shown as checked and cannot be changed, and Utworz stores its
        // checked state. The edit checkbox stays disabled and unchecked; Utworz does not pass it
        // on, and the summary shows it only as text.
        m_cbNumAuto->setEnabled(false);
        m_cbNumEdycja = new QCheckBox(QStringLiteral("Zezwól na zmianę numeru przez użytkownika"));
        m_cbNumEdycja->setObjectName(QStringLiteral("cbNumEdycja"));
        m_cbNumEdycja->setEnabled(false);
        auto *note = new QLabel(QStringLiteral("- brak kontroli ciągłości numeracji dokumentów"));
        note->setEnabled(false);
        note->setIndent(24);
        v->addWidget(m_cbNumAuto);
        v->addWidget(m_cbNumEdycja);
        v->addWidget(note);
        v->addStretch();
    }
    // "NumSklad"
    {
        QWidget *p = strona("pboxNumSklad", m_strony);
        auto *v = new QVBoxLayout(p);
        auto *fra = new QGroupBox(QStringLiteral("Postać numeru"));
        fra->setObjectName(QStringLiteral("fraSposob"));
        auto *f = new QFormLayout(fra);
        m_cmbNumS1 = new QComboBox;
        m_cmbNumS1->setObjectName(QStringLiteral("cmbNumS1"));
        m_cmbNumS1->addItem(QStringLiteral("Numer"), QStringLiteral("Numer"));
        // The first component is fixed to the sequence number: it is the only item in the combo,
        // and the combo is disabled.
        ControlEnable(m_cmbNumS1, false);
        m_cmbNumS2 = new QComboBox;
        m_cmbNumS2->setObjectName(QStringLiteral("cmbNumS2"));
        m_cmbNumS3 = new QComboBox;
        m_cmbNumS3->setObjectName(QStringLiteral("cmbNumS3"));
        // The second and third components share one list of choices. Their defaults are looked up
        // by item data; if findData finds no match, it returns -1 and the combo shows no
        // selection.
        NumerSkladnikiWypelnij(m_cmbNumS2);
        NumerSkladnikiWypelnij(m_cmbNumS3);
        m_cmbNumS2->setCurrentIndex(m_cmbNumS2->findData(QStringLiteral("/Miesiąc")));
        m_cmbNumS3->setCurrentIndex(m_cmbNumS3->findData(QStringLiteral("/Rok[2]")));
        m_txtNumPo = new QLineEdit;
        m_txtNumPo->setObjectName(QStringLiteral("txtNumPo"));
        NumerTekstPrzygotuj(m_txtNumPo);
        f->addRow(buddyLabel(QStringLiteral("Składnik 1"), m_cmbNumS1), m_cmbNumS1);
        f->addRow(buddyLabel(QStringLiteral("Składnik &2"), m_cmbNumS2), m_cmbNumS2);
        f->addRow(buddyLabel(QStringLiteral("Składnik &3"), m_cmbNumS3), m_cmbNumS3);
        f->addRow(buddyLabel(QStringLiteral("&Tekst"), m_txtNumPo), m_txtNumPo);
        v->addWidget(fra);
        m_labPrzykNum = new QLabel(QStringLiteral("Przykład numeracji: "));
        m_labPrzykNum->setTextFormat(Qt::PlainText); // numbers made from the typed template
        m_labPrzykNum->setObjectName(QStringLiteral("labPrzykNum"));
        m_labPrzykNum->setWordWrap(true);
        v->addWidget(m_labPrzykNum);
        v->addStretch();
        // The example is rebuilt when the user picks a component or edits the text. A change of
        // continuity does not trigger it, which is why cmdDalej_Click rebuilds the example on
        // entering this page.
        connect(m_cmbNumS2, &QComboBox::activated, this, &kreRejKasa::PrzykladNumeracji);
        connect(m_cmbNumS3, &QComboBox::activated, this, &kreRejKasa::PrzykladNumeracji);
        connect(m_txtNumPo, &QLineEdit::textChanged, this, &kreRejKasa::PrzykladNumeracji);
    }
    // "Poczatkowe"
    {
        QWidget *p = strona("pboxPocz", m_strony);
        auto *v = new QVBoxLayout(p);
        auto *f = new QFormLayout;
        m_cmbStartDok = new KvlCombo;
        m_cmbStartDok->setObjectName(QStringLiteral("cmbStartDok"));
        // An empty start document is allowed and shows as "(brak)". Utworz then stores a null
        // value.
        m_cmbStartDok->setCanbenull(true);
        m_cmbStartDok->setNullstring(QStringLiteral("(brak)"));
        m_cmbStartDok->setSql(RejestrStartDokLista());
        m_cmbStartOper = new KvlCombo;
        m_cmbStartOper->setObjectName(QStringLiteral("cmbStartOper"));
        m_cmbStartOper->setCanbenull(true);
        m_cmbStartOper->setNullstring(QStringLiteral("(brak)"));
        // The operation combo gets its query only in cmbStartDok_Click, once a document kind is
        // known.
        m_cmbStartOper->setSlownik(QStringLiteral("SWOPK"));
        f->addRow(buddyLabel(QStringLiteral("&Dokument"), m_cmbStartDok), m_cmbStartDok);
        f->addRow(buddyLabel(QStringLiteral("&Operacja"), m_cmbStartOper), m_cmbStartOper);
        v->addLayout(f);
        v->addStretch();
        connect(m_cmbStartDok, &KvlCombo::Click, this, &kreRejKasa::cmbStartDok_Click);
    }
    // "Sprawdz" and "SprawdzUsun"
    {
        QWidget *p = strona("pboxSprawdz", m_strony);
        auto *v = new QVBoxLayout(p);
        // The summary page serves both create and delete. PokazParametry or PokazUsuniecie fills
        // its text before pokaz shows the page.
        m_txtParam = new QPlainTextEdit;
        m_txtParam->setObjectName(QStringLiteral("txtParam"));
        m_txtParam->setReadOnly(true);
        m_txtParam->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v->addWidget(buddyLabel(QStringLiteral("Sprawdź ustawione parametry kreatora"), m_txtParam));
        v->addWidget(m_txtParam, 1);
    }
    // "Modyfikuj" and "Usun"
    auto rejestrStrona = [this](const char *name, const QString &title, KvlCombo *&combo, const char *comboName,
                                const QString &warning) {
        QWidget *p = strona(name, m_strony);
        auto *v = new QVBoxLayout(p);
        v->addWidget(new QLabel(title));
        // combo is a reference to the member pointer that the caller passes in, so this assignment
        // sets m_cmbRejestrMod or m_cmbRejestrUsun.
        combo = new KvlCombo;
        combo->setObjectName(QString::fromLatin1(comboName));
        combo->setCanbenull(true);
        combo->setNullstring(QStringLiteral("(brak)"));
        // The constructor later replaces this query with one limited to the registers the user may
        // edit.
        combo->setSql(QStringLiteral("SELECT indrka, nazwa FROM swrka ORDER BY nazwa COLLATE PL"));
        combo->setSlownik(QStringLiteral("SWRKA"));
        auto *f = new QFormLayout;
        f->addRow(buddyLabel(QStringLiteral("&Rejestr"), combo), combo);
        v->addLayout(f);
        auto *uwaga = new QLabel(QStringLiteral("Uwaga!"));
        QFont bold = uwaga->font();
        bold.setBold(true);
        uwaga->setFont(bold);
        v->addWidget(uwaga);
        v->addWidget(wrapped(warning));
        v->addStretch();
    };
    // On the change page the user only picks a register. The parameters themselves are edited
    // elsewhere, as its warning text says.
    rejestrStrona("pboxModyfikuj", QStringLiteral("Modyfikuj parametry rejestru"), m_cmbRejestrMod, "cmbRejestrMod",
                  QStringLiteral("Okno modyfikowania parametrów aktywnego rejestru dostępne jest po "
                                 "wybraniu polecenia >Parametry rejestru< z menu <Narzędzia<."));
    rejestrStrona("pboxUsun", QStringLiteral("Usuń rejestr"), m_cmbRejestrUsun, "cmbRejestrUsun",
                  QStringLiteral("Usunięcie rejestru spowoduje usunięcie wszystkich dokumentów "
                                 "znajdujących się w rejestrze. Operacja jest nieodwracalna."));
    // The closing page
    {
        // The closing page has no entry in the pokaz table. Only koniec shows it, by its object
        // name.
        QWidget *p = strona("pboxKoniec", m_strony);
        auto *v = new QVBoxLayout(p);
        m_txtKoniec = new QPlainTextEdit;
        m_txtKoniec->setObjectName(QStringLiteral("txtKoniec"));
        m_txtKoniec->setReadOnly(true);
        m_txtKoniec->setAccessibleName(QStringLiteral("Wynik pracy kreatora"));
        v->addWidget(m_txtKoniec, 1);
    }

    m_cmdWstecz = new QPushButton(QStringLiteral("< &Wstecz"));
    m_cmdWstecz->setObjectName(QStringLiteral("cmdWstecz"));
    m_cmdWstecz->setAutoDefault(false);
    m_cmdDalej = new QPushButton(QStringLiteral("Dalej >"));
    m_cmdDalej->setObjectName(QStringLiteral("cmdDalej"));
    // Next is the default button, so Enter moves forward. The other two have autoDefault off, so
    // focusing them does not take Enter away.
    m_cmdDalej->setDefault(true);
    m_cmdAnuluj = new QPushButton(QStringLiteral("Anuluj"));
    m_cmdAnuluj->setObjectName(QStringLiteral("cmdAnuluj"));
    m_cmdAnuluj->setAutoDefault(false);
    connect(m_cmdWstecz, &QPushButton::clicked, this, &kreRejKasa::cmdWstecz_Click);
    connect(m_cmdDalej, &QPushButton::clicked, this, &kreRejKasa::cmdDalej_Click);
    connect(m_cmdAnuluj, &QPushButton::clicked, this, &kreRejKasa::cmdAnuluj_Click);

    auto *right = new QVBoxLayout;
    right->addWidget(m_labTytul);
    right->addWidget(m_strony, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(img);
    top->addLayout(right, 1);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdWstecz);
    buttons->addWidget(m_cmdDalej);
    buttons->addSpacing(12);
    buttons->addWidget(m_cmdAnuluj);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(line);
    all->addLayout(buttons);
    // The dialog has a fixed size; the picture and the title height above are measured to fit it.
    setFixedSize(560, 380);
}

// Focus can only be given reliably once the window is shown. That only matters if the dialog is on
// the name page at that moment.
void kreRejKasa::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_plansza == QLatin1String("Nowy"))
        m_txtNazwa->setFocus();
}

void kreRejKasa::pokaz(const QString &plansza, const QString &tytul)
{
    // Maps each page name to the object name of its stacked page; both summary names share one
    // page. Every name the wizard passes to pokaz is in this table.
    static const QHash<QString, QString> panels{
        {QStringLiteral("Start"), QStringLiteral("pboxStart")},
        {QStringLiteral("Nowy"), QStringLiteral("pboxNowy")},
        {QStringLiteral("Dokumenty"), QStringLiteral("pboxDokumenty")},
        {QStringLiteral("NumCiaglosc"), QStringLiteral("pboxNumCiaglosc")},
        {QStringLiteral("NumSklad"), QStringLiteral("pboxNumSklad")},
        {QStringLiteral("Poczatkowe"), QStringLiteral("pboxPocz")},
        {QStringLiteral("Sprawdz"), QStringLiteral("pboxSprawdz")},
        {QStringLiteral("SprawdzUsun"), QStringLiteral("pboxSprawdz")},
        {QStringLiteral("Modyfikuj"), QStringLiteral("pboxModyfikuj")},
        {QStringLiteral("Usun"), QStringLiteral("pboxUsun")},
    };
    // m_plansza holds the logical page that both button handlers branch on. It is the only thing
    // that tells "Sprawdz" from "SprawdzUsun", since both show the same page.
    m_plansza = plansza;
    if (QWidget *p = m_strony->findChild<QWidget *>(panels.value(plansza)))
        m_strony->setCurrentWidget(p);
    m_labTytul->setText(tytul);
}

void kreRejKasa::cmbStartDok_Click()
{
    // Limits the operations to the chosen document kind. A value of "KW" queries rodzaj = 'KW',
    // and any other non-empty value queries 'KP'. A null or empty kind clears the query.
    const QVariant kind = m_cmbStartDok->Value();
    // The kind is one of the fixed list's values; it is bound all the same.
    m_cmbStartOper->setSql(
        kind.isNull() || kind.toString().isEmpty()
            ? QString()
            : QStringLiteral("SELECT indopk, nazwa FROM swopk WHERE rodzaj = '%1' ")
                  .arg(kind.toString() == QLatin1String("KW") ? QStringLiteral("KW") : QStringLiteral("KP")));
    // If the refresh fails, the error is reported and the operation combo keeps the rows it had
    // loaded before.
    try {
        m_cmbStartOper->refresh();
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":cmbStartDok_Click"), e);
    }
}

// Builds a sample template from the item data of the three components plus the free text. It then
// shows the sample numbers for m_dzisiaj, following the continuity chosen on the previous page.
void kreRejKasa::PrzykladNumeracji()
{
    const QString templ =
        RejestrSzablonPrzykladu(m_cmbNumS1->currentData().toString(), m_cmbNumS2->currentData().toString(),
                                m_cmbNumS3->currentData().toString(), m_txtNumPo->text());
    m_labPrzykNum->setText(QStringLiteral("Przykładowe numery:\r\n")
                           + lumo::PrzykladNumeracji(templ, m_obNumMiesieczna->isChecked(), m_dzisiaj));
}

// Checks the current page before cmdDalej_Click moves on. When it refuses, it tells the user and
// focuses the field to fix, and the wizard stays on the page. On the delete page it also fills
// count with the register's documents.
bool kreRejKasa::sprawdzStrone(qint64 &count)
{
    if (m_plansza == QLatin1String("Modyfikuj") || m_plansza == QLatin1String("Usun")) {
        KvlCombo *c = m_plansza == QLatin1String("Modyfikuj") ? m_cmbRejestrMod : m_cmbRejestrUsun;
        // A null value means the "(brak)" entry, so no register has been chosen.
        if (c->Value().isNull()) {
            MsgBox(QStringLiteral("Wybierz rejestr i spróbuj ponownie."), MsgButtons::Ok, MsgIcon::Information,
                   QString(), 1, this);
            c->setFocus();
            return false;
        }
        if (m_plansza == QLatin1String("Usun")) {
            // count is reset before PustaKartoteka fills it, so a leftover value never reaches the
            // summary. If the register has documents, only a Yes to the question lets the wizard
            // go on.
            count = 0;
            if (!PustaKartoteka(*DaoDatabase(), QStringLiteral("kadok"), QStringLiteral("swrka"), c->Value(), count)
                && MsgBox(QStringLiteral("Rejestr zawiera dokumenty. Usunięcie rejestru spowoduje "
                                         "utratę dokumentów należących do rejestru. Operacja jest "
                                         "nieodwracalna. Usunąć rejestr wraz z dokumentami?."),
                          MsgButtons::YesNo, MsgIcon::Question, QString(), 2, this)
                       != MsgAnswer::Yes)
                return false;
        }
    } else if (m_plansza == QLatin1String("Nowy")) {
        // isEmpty does not trim, so only a name of zero length is refused here.
        if (m_txtNazwa->text().isEmpty()) {
            MsgBox(QStringLiteral("Wprowadź nazwę rejestru i spróbuj ponownie."), MsgButtons::Ok, MsgIcon::Information,
                   QString(), 1, this);
            m_txtNazwa->setFocus();
            return false;
        }
    } else if (m_plansza == QLatin1String("NumSklad")) {
        // The checks below search the component texts as shown. With monthly continuity, a number
        // that has no month would repeat each month (1, 2, then 1 again), so that case is refused
        // outright.
        const QString s = m_cmbNumS1->currentText() + m_cmbNumS2->currentText() + m_cmbNumS3->currentText();
        if (m_obNumMiesieczna->isChecked() && !s.contains(QStringLiteral("Miesiąc"))) {
            MsgBox(QStringLiteral("Jeżeli ustawiłeś numerację miesięczną to jeden ze składników numeru "
                                  "musi zawierać miesiąc. Zmień postać numeru lub ciągłość numeracji "
                                  "i spróbuj ponownie."),
                   MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
            m_cmbNumS2->setFocus();
            return false;
        }
        // The template is built with the same NumerSzablonZloz call that Utworz uses. What is
        // checked here is exactly what gets stored. A non-empty result is the reason for the
        // refusal.
        if (const QString odmowa = NumerSzablonOdmowa(NumerSzablonZloz(m_cmbNumS1, m_cmbNumS2, m_cmbNumS3, m_txtNumPo));
            !odmowa.isEmpty()) {
            MsgBox(odmowa, MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
            m_txtNumPo->setFocus();
            return false;
        }
        // A missing year is only a warning. Yes sends the user back to change the components, and
        // No accepts the number as it is.
        if (!s.contains(QLatin1String("Rok"))
            && MsgBox(QStringLiteral("Numer nie zawiera roku. Jeżeli chcesz przechowywać w bazie dane z "
                                     "wielu lat wymagane jest, aby w numerze dokumentu zawarty był rok. "
                                     "Chcesz zmienić postać numeru?"),
                      MsgButtons::YesNo, MsgIcon::Question, QString(), 1, this)
                   == MsgAnswer::Yes) {
            m_cmbNumS2->setFocus();
            return false;
        }
    }
    return true;
}

// Moves forward through three paths. Create: Start, Nowy, Dokumenty, NumCiaglosc, NumSklad,
// Poczatkowe, Sprawdz, then the closing page. Delete: Start, Usun, SprawdzUsun, then the closing
// page. Change: Start, Modyfikuj, then the dialog closes. Every step first passes sprawdzStrone.
void kreRejKasa::cmdDalej_Click()
{
    qint64 count = 0;
    if (!sprawdzStrone(count))
        return;
    BusyCursor wait;
    // The page name is copied because pokaz overwrites m_plansza inside the branch being taken.
    const QString p = m_plansza;
    if (p == QLatin1String("Start")) {
        const QString next = m_opNowy->isChecked()        ? QStringLiteral("Nowy")
                             : m_opModyfikuj->isChecked() ? QStringLiteral("Modyfikuj")
                                                          : QStringLiteral("Usun");
        pokaz(next, tytulDla(next));
        m_cmdWstecz->show();
        if (next == QLatin1String("Nowy"))
            m_txtNazwa->setFocus();
        else
            (next == QLatin1String("Modyfikuj") ? m_cmbRejestrMod : m_cmbRejestrUsun)->setFocus();
    } else if (p == QLatin1String("Nowy")) {
        pokaz(QStringLiteral("Dokumenty"), tytulDla(QStringLiteral("Dokumenty")));
    } else if (p == QLatin1String("Dokumenty")) {
        pokaz(QStringLiteral("NumCiaglosc"), tytulDla(QStringLiteral("NumCiaglosc")));
    } else if (p == QLatin1String("NumCiaglosc")) {
        PrzykladNumeracji();
        pokaz(QStringLiteral("NumSklad"), tytulDla(QStringLiteral("NumSklad")));
    } else if (p == QLatin1String("NumSklad")) {
        pokaz(QStringLiteral("Poczatkowe"), tytulDla(QStringLiteral("Poczatkowe")));
    } else if (p == QLatin1String("Poczatkowe")) {
        PokazParametry();
        pokaz(QStringLiteral("Sprawdz"), tytulDla(QStringLiteral("Sprawdz")));
        // The summary's next button creates the register. cmdWstecz_Click restores the label when
        // the user goes back.
        m_cmdDalej->setText(QStringLiteral("Utwórz"));
    } else if (p == QLatin1String("Sprawdz")) {
        // If creation fails, the wizard stays on the summary, so the user can go back and change
        // the values.
        if (Utworz())
            koniec(QStringLiteral("Rejestr o nazwie: ") + m_txtNazwa->text()
                   + QStringLiteral(" został poprawnie utworzony. Aby zmienić parametry rejestru "
                                    "wybierz z menu Narzędzia polecenie Parametry rejestru..."));
    } else if (p == QLatin1String("Modyfikuj")) {
        // The parameters dialog takes over; whoever opened the wizard opens it.
        m_modyfikuj = m_cmbRejestrMod->Value().toLongLong();
        // Closing goes through the same handler as Cancel. Setting m_modyfikuj just before is the
        // only thing this branch does differently.
        cmdAnuluj_Click();
    } else if (p == QLatin1String("Usun")) {
        // Keeps the document count from sprawdzStrone; UsunRejestr passes it on together with the
        // row image.
        m_liczbaDokumentow = count;
        // The register as it stands when the summary asks: the delete is
        // refused when another station changes it or its documents meanwhile.
        m_usunOdczyt = RowImage();
        // The image is cleared first, so with no connection the delete goes on with an empty
        // image. A read error is reported and the wizard stays on the delete page.
        try {
            if (Database *db = DaoDatabase())
                m_usunOdczyt = ReadRowImage(*db, QStringLiteral("swrka"), {QStringLiteral("indrka")},
                                            {m_cmbRejestrUsun->Value().toLongLong()});
        } catch (const Error &e) {
            ErrorReport(windowTitle() + QStringLiteral(":UsunRejestr"), e);
            return;
        }
        PokazUsuniecie(count);
        pokaz(QStringLiteral("SprawdzUsun"), tytulDla(QStringLiteral("SprawdzUsun")));
        m_cmdDalej->setText(QStringLiteral("Usuń"));
    } else if (p == QLatin1String("SprawdzUsun")) {
        // The name is read before deleting, because the refresh after the delete may drop the
        // register from the combo.
        const QString name = m_cmbRejestrUsun->Text();
        if (UsunRejestr(m_cmbRejestrUsun->Value())) {
            koniec(QStringLiteral("Rejestr o nazwie: ") + name + QStringLiteral(" został poprawnie usunięty. "));
            // A registered callback takes over after the delete. Without one, every combo bound to
            // the register dictionary is refreshed.
            if (const auto &after = rejestrZdarzenia().usuniety)
                after();
            else
                ComboRefreshBySlownik(QStringLiteral("swrka"));
        }
    }
    // Once koniec has hidden the next button, focus is left alone. While the dialog itself is
    // hidden, focus is set anyway, so it is on the button when the dialog shows.
    if (m_cmdDalej->isVisible() || !isVisible())
        m_cmdDalej->setFocus();
}

// Shows the result page. Only the cancel button stays visible, now labelled Zamknij and made the
// default. m_plansza keeps the summary's name, but with next and back hidden, no handler can act
// on it again.
void kreRejKasa::koniec(const QString &text)
{
    m_txtKoniec->setPlainText(text);
    if (QWidget *p = m_strony->findChild<QWidget *>(QStringLiteral("pboxKoniec")))
        m_strony->setCurrentWidget(p);
    m_labTytul->setText(QStringLiteral("Kliknij Zamknij aby zakończyć pracę kreatora."));
    m_cmdWstecz->hide();
    m_cmdDalej->hide();
    m_cmdAnuluj->setText(QStringLiteral("Zamknij"));
    m_cmdAnuluj->setDefault(true);
}

// Steps back one page without any check, so nothing the user entered is lost. Only the name page
// gets a title different from tytulDla.
void kreRejKasa::cmdWstecz_Click()
{
    BusyCursor wait;
    const QString p = m_plansza;
    // Going back from the first page of any path returns to Start, where there is nothing further
    // back.
    if (p == QLatin1String("Nowy") || p == QLatin1String("Modyfikuj") || p == QLatin1String("Usun")) {
        pokaz(QStringLiteral("Start"), startTytul());
        m_cmdWstecz->hide();
    } else if (p == QLatin1String("Dokumenty")) {
        pokaz(QStringLiteral("Nowy"), QStringLiteral("Wprowadź nazwę rejestru. ") + kDalejTytul);
    } else if (p == QLatin1String("NumCiaglosc")) {
        pokaz(QStringLiteral("Dokumenty"), tytulDla(QStringLiteral("Dokumenty")));
    } else if (p == QLatin1String("NumSklad")) {
        pokaz(QStringLiteral("NumCiaglosc"), tytulDla(QStringLiteral("NumCiaglosc")));
    } else if (p == QLatin1String("Poczatkowe")) {
        pokaz(QStringLiteral("NumSklad"), tytulDla(QStringLiteral("NumSklad")));
    } else if (p == QLatin1String("Sprawdz")) {
        pokaz(QStringLiteral("Poczatkowe"), tytulDla(QStringLiteral("Poczatkowe")));
        // Undoes the "Utwórz" label set when the summary was entered.
        m_cmdDalej->setText(QStringLiteral("Dalej >"));
    } else if (p == QLatin1String("SprawdzUsun")) {
        pokaz(QStringLiteral("Usun"), tytulDla(QStringLiteral("Usun")));
        m_cmdDalej->setText(QStringLiteral("Dalej >"));
    }
}

// Before the create or delete summary is confirmed, nothing has been written, so closing just
// drops the entries.
void kreRejKasa::cmdAnuluj_Click() { close(); }

// Fills the create summary from the page widgets. Each component with non-empty item data adds "/"
// and its shown text, and any free text is added last.
void kreRejKasa::PokazParametry()
{
    QString postac = QStringLiteral("Postać numeru: Numer");
    for (QComboBox *c : {m_cmbNumS1, m_cmbNumS2, m_cmbNumS3})
        if (!c->currentData().toString().isEmpty())
            postac += QLatin1Char('/') + c->currentText();
    if (!m_txtNumPo->text().isEmpty())
        postac += QLatin1Char('/') + m_txtNumPo->text();
    // An empty choice reads as the combo shows it: "(brak)".
    const auto shown = [](KvlCombo *c) { return c->Value().isNull() ? c->nullstring() : c->Text(); };
    // Shows each boolean as Tak or Nie.
    const auto takNie = [](bool b) { return b ? QStringLiteral("Tak") : QStringLiteral("Nie"); };
    // One parameter per line, in the order the pages asked for them.
    m_txtParam->setPlainText(QStringList{
        QStringLiteral("Nazwa rejestru: ") + m_txtNazwa->text(),
        QStringLiteral("Rodzaj: ") + m_cmbRodzaj->Text(),
        QStringLiteral("Waluta: ") + m_cmbWaluta->Text(),
        QStringLiteral("Ciągłość numeracji: ")
            + (m_obNumRoczna->isChecked() ? QStringLiteral("Roczna") : QStringLiteral("Miesięczna")),
        QStringLiteral("Numeruj automatycznie: ") + takNie(m_cbNumAuto->isChecked()),
        QStringLiteral("Edycja numeru: ") + takNie(m_cbNumEdycja->isChecked()),
        postac,
        QStringLiteral("Początkowy dokument: ") + shown(m_cmbStartDok),
        QStringLiteral("Początkowa operacja: ") + shown(m_cmbStartOper),
    }
                                 .join(QStringLiteral("\n")));
}

// The delete summary shows the count that sprawdzStrone read, so the user confirms knowing how
// many documents go with the register.
void kreRejKasa::PokazUsuniecie(qint64 count)
{
    m_txtParam->setPlainText(QStringList{
        QStringLiteral("Rejestr: ") + m_cmbRejestrUsun->Text(),
        QStringLiteral("Liczba dokumentów: ") + QString::number(count),
        QStringLiteral("Operacja: Usunięcie rejestru."),
    }
                                 .join(QStringLiteral("\n")));
}

// Gathers the values of every create page and passes them to RejestrUtworz. StartDotLinie is
// always 10 here, and the number-edit setting is not passed. Returns true only when the result
// reports the register as stored.
bool kreRejKasa::Utworz()
{
    RejestrDane d;
    d.nazwa = m_txtNazwa->text();
    d.rodzaj = m_cmbRodzaj->Value();
    d.waluta = m_cmbWaluta->Value();
    d.StartDok = m_cmbStartDok->Value();
    d.StartOper = m_cmbStartOper->Value();
    d.StartDotLinie = 10;
    d.NumAuto = m_cbNumAuto->isChecked();
    d.NumMiesieczna = m_obNumMiesieczna->isChecked();
    d.NumSzablon = NumerSzablonZloz(m_cmbNumS1, m_cmbNumS2, m_cmbNumS3, m_txtNumPo);
    RejestrWynik w;
    try {
        // The connection is checked before it is dereferenced. Its absence is raised as an error,
        // so it is reported like any other failure.
        if (!DaoDatabase())
            Raise(ErrNo::General, QStringLiteral("Brak połączenia z bazą danych."));
        w = RejestrUtworz(*DaoDatabase(), d);
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":Utwórz"), e);
        return false;
    }
    // The message from the result is shown whether or not the row was stored, so warnings appear
    // on success too.
    if (!w.message.isEmpty())
        MsgBox(w.message, MsgButtons::Ok, w.icon, QString(), 1, this);
    if (!w.zapisano)
        return false;
    // As after a delete, a registered callback wins; otherwise the dictionary combos are
    // refreshed, so the new register appears in them.
    if (const auto &after = rejestrZdarzenia().utworzony)
        after();
    else
        ComboRefreshBySlownik(QStringLiteral("swrka"));
    return true;
}

// A null key has nothing to delete and counts as success. A register that is read-only for
// deleting is refused with a message. Otherwise RejestrUsun gets the document count and the row
// image read when the summary was built. Any raised error is reported, returns false and leaves
// the wizard on the summary.
bool kreRejKasa::UsunRejestr(const QVariant &key)
{
    if (key.isNull())
        return true;
    try {
        if (RegisterReadOnlyOrRaise(key.toLongLong(), BusyVerb::Delete)) {
            MsgBox(RegisterReadOnlyText(), MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
            return false;
        }
        Database *db = DaoDatabase();
        if (!db)
            Raise(ErrNo::General, QStringLiteral("Brak połączenia z bazą danych."));
        // BasePrgExists is asked about the "YC" code on the same database, and its result goes to
        // RejestrUsun with the saved image and count.
        RejestrUsun(*db, key.toLongLong(), BasePrgExists(db, QStringLiteral("YC")), m_usunOdczyt, m_liczbaDokumentow);
        return true;
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":UsunRejestr"), e);
        return false;
    }
}

} // namespace lumo
