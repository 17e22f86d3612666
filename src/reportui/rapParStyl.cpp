/*
 * Builds the "Styl raportów" dialog: a tab for the header frame and logo, a tab for element fonts
 * and report lines, a Standard tick, OK and Cancel, and a miniature page that can be shown or
 * hidden. Three RepStyle values work together. m_copy is the working copy that gets saved,
 * m_preview is what the miniature draws, and m_read is the style as last read, which RepStyleSave
 * compares against. Each control edit writes the same value into both m_copy and m_preview and
 * unticks Standard, unless m_filling is set while code fills the controls. Element fonts are kept
 * as text per element key, parsed with RepElementParse and written with RepElementText.
 */
#include "reportui/rapParStyl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/formhelpers.h"
#include "controls/kvlfields.h"
#include "controls/olecolor.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "platform/desktop.h"
#include "reportengine/repsetstyle.h"

namespace lumo {

namespace {

// The lists: caption and stored value.
struct Entry {
    const char *caption;
    int value;
};
constexpr Entry Thicknesses[] = {{"Włos", 0},   {"0.5 pkt", 10}, {"1.0 pkt", 20}, {"1.5 pkt", 30},
                                 {"2 pkt", 40}, {"2.5 pkt", 50}, {"3.0 pkt", 60}, {"3.5 pkt", 70}};
// The report engine's line styles: none, single, dashed, dotted.
constexpr Entry LineStyles[] = {{"(brak)", 0}, {"Ciągła", 1}, {"Przerywana", 3}, {"Punktowa", 4}};

struct Element {
    const char *caption;
    const char *key;
};
// A row of listElementy is an index into this array. Its key names the element for
// RepStyle::element and setElement.
constexpr Element Elements[] = {{"Nagłówek raportu", "RapEleNaglowek"},
                                {"Identyfikator raportu", "RapEleIdentRap"},
                                {"Tytuł raportu", "RapEleTytulRap"},
                                {"Podtytuł raportu", "RapElePodtytul"},
                                {"Filtr - warunek", "RapEleFiltrRap"},
                                {"Nagłówki kolumn", "RapEleNagKolum"},
                                {"Pola tekstowe tabeli", "RapElePoleText"},
                                {"Pola liczbowe tabeli", "RapElePoleNume"},
                                {"Pola daty tabeli", "RapElePoleData"},
                                {"Pola sum", "RapElePoleSuma"},
                                {"Pola uwag", "RapElePoleUwag"},
                                {"Opisy pól", "RapElePoleOpis"},
                                {"Pola, teksty inne", "RapElePoleInne"}};

// The stored value goes in as item data, so choose() and currentData() work by value rather than
// by row.
void fill(QComboBox *c, const auto &entries)
{
    for (const Entry &e : entries)
        c->addItem(QString::fromUtf8(e.caption), e.value);
}

// A value missing from the list leaves the current selection as it was.
void choose(QComboBox *c, const QVariant &value)
{
    const int i = c->findData(value);
    if (i >= 0)
        c->setCurrentIndex(i);
}

// Code 1, and any code not listed here, draws a solid line.
Qt::PenStyle penStyle(int code)
{
    switch (code) {
    case 0: return Qt::NoPen;
    case 3: return Qt::DashLine;
    case 4: return Qt::DotLine;
    default: return Qt::SolidLine;
    }
}

// A colour of the miniature: 1 (no colour chosen) shows as window text.
QColor shown(qint32 stored) { return stored == RepColorNone ? QColor(Qt::black) : report::RepColor(stored); }

// The frame, background, logo frame and table line pickers keep their
// automatic entry as the colour of window frames.
qint32 frameColor(const KvlColor *c) { return c->Value() == 1 ? RepColorWindowFrame : qint32(c->Value()); }
// This is the inverse of frameColor: the stored window-frame code shows as the picker's automatic
// entry (1), and any other value shows as itself.
void setFrameColor(KvlColor *c, qint32 stored) { c->setValue(stored == RepColorWindowFrame ? 1 : stored); }

} // namespace

// The miniature page: the company header box with the logo, the titles, a
// small table with its total and the other texts, drawn from a style.
class rapParStylPage : public QWidget {
public:
    explicit rapParStylPage(rapParStyl *dlg) : QWidget(dlg), m_dlg(dlg)
    {
        setObjectName(QStringLiteral("picStrona"));
        setFixedSize(200, 283);
        setAccessibleName(QStringLiteral("Podgląd strony"));
    }

protected:
    // Drawn from the dialog's preview(), so edits appear on the next update() without touching the
    // controls.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const RepStyle &s = m_dlg->preview();
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::gray);
        p.drawRect(rect().adjusted(0, 0, -1, -1));

        // The header box, its shadow in the frame's line colour.
        const QRect box(10, 10, 180, 44);
        // The shadow is painted before the box, which then covers all of it except the 3 px
        // offset.
        if (s.RapRamCien)
            p.fillRect(box.translated(3, 3), shown(s.RapRamKolLini));
        p.fillRect(box, shown(s.RapRamKolTla));
        p.setPen(linePen(s.RapRamStyl, s.RapRamKolLini, std::max(1, s.RapRamGrub / 10)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);

        // A logo in the left corner pushes the company texts to x = 55. A logo on the right, or no
        // logo, leaves them at 16.
        int textLeft = 16;
        const QString &place = s.RapLogoMiejsce;
        if (!place.isEmpty()) {
            // An empty place is the "(brak)" item's data, and then no logo, shadow or frame is
            // drawn.
            const QRect logo(place == QLatin1String("Prawy") ? 150 : 15, 15, 34, 34);
            if (s.RapLogoCien)
                p.fillRect(logo.translated(3, 3), Qt::darkGray);
            // With no logo image, only the shadow and the optional frame mark the logo's place.
            if (!m_dlg->logo().isNull())
                p.drawImage(logo, m_dlg->logo());
            if (s.RapLogoRamka) {
                p.setPen(QPen(shown(s.RapLogoKolRamki), 1));
                p.drawRect(logo);
            }
            if (place != QLatin1String("Prawy"))
                textLeft = 55;
        }
        // The first argument of text() picks the element whose style is used, as an index into
        // preview().elements.
        text(p, 0, textLeft, 22, QStringLiteral("Nazwa firmy..."), 8);
        text(p, 0, textLeft, 34, QStringLiteral("Adres firmy..."), 7);
        text(p, 0, textLeft, 45, QStringLiteral("Telefony..."), 7);

        text(p, 1, 160, 68, QStringLiteral("QA-57"), 7);
        text(p, 2, 50, 82, QStringLiteral("Tytuł raportu"), 11);
        text(p, 3, 60, 95, QStringLiteral("Podtytuł raportu"), 8);
        text(p, 4, 10, 108, QStringLiteral("Filtr - warunek wyboru"), 7);

        // The table: headings and three rows, its lines in the report's line style.
        const int cols[] = {10, 80, 140, 190};
        // The rows end at 114 + 12 + 3·11 = 159, and the total's box then spans y 163 to 175
        // between x 140 and 190.
        const int top = 114, head = 12, row = 11;
        const int bottom = top + head + 3 * row;
        text(p, 5, cols[0] + 2, top + 9, QStringLiteral("Nagł."), 7);
        text(p, 5, cols[1] + 2, top + 9, QStringLiteral("Nagł.kol."), 7);
        text(p, 5, cols[2] + 2, top + 9, QStringLiteral("Nag."), 7);
        for (int r = 0; r < 3; ++r) {
            const int y = top + head + r * row + 8;
            text(p, 6, cols[0] + 2, y, QStringLiteral("Tekst..."), 7);
            text(p, 8, cols[1] + 2, y, QStringLiteral("01.01.2000"), 7);
            text(p, 7, cols[2] + 15, y, QStringLiteral("123,45"), 7);
        }
        const QRect total(cols[2], bottom + 4, cols[3] - cols[2], 12);
        text(p, 9, total.left() + 15, total.top() + 9, QStringLiteral("370,35"), 7);
        // With line style "(brak)" (0) the table's texts are still drawn, but none of its lines
        // are.
        if (s.RapLinieStyl > 0) {
            p.setPen(linePen(s.RapLinieStyl, s.RapLinieKolor, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(cols[0], top, cols[3] - cols[0], bottom - top));
            p.drawLine(cols[0], top + head, cols[3], top + head);
            for (int c = 1; c < 3; ++c)
                p.drawLine(cols[c], top, cols[c], bottom);
            p.drawRect(total);
        }

        text(p, 10, 10, 200, QStringLiteral("Uwaga..."), 7);
        text(p, 11, 10, 218, QStringLiteral("Opis pola:"), 7);
        text(p, 12, 10, 236, QStringLiteral("Inne pole"), 7);
    }

private:
    static QPen linePen(int style, qint32 color, int width)
    {
        QPen pen(shown(color), width);
        pen.setStyle(penStyle(style));
        return pen;
    }
    // One preview object of an element in that element's style.
    void text(QPainter &p, int element, int x, int y, const QString &t, int px)
    {
        // The element's text is parsed again on each paint, so a change made through setElement
        // shows at once.
        const RepElementStyle e = RepElementParse(m_dlg->preview().elements[std::size_t(element)]);
        QFont f = font();
        f.setPixelSize(px);
        f.setBold(e.bold == 1);
        f.setItalic(e.italic == 1);
        f.setUnderline(e.underline == 1);
        p.setFont(f);
        p.setPen(shown(e.color));
        p.drawText(x, y, t);
    }

    rapParStyl *m_dlg;
};

// RepStyleRead below can throw Error out of the constructor; ShowRapParStyl catches it and does
// not open the dialog.
rapParStyl::rapParStyl(QWidget *owner, Database *db) : QDialog(owner), m_db(db ? db : DaoDatabase())
{
    BusyCursor busy;
    setObjectName(QStringLiteral("rapParStyl"));
    setWindowTitle(QStringLiteral("Styl raportów"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    // The menu's first entry sets the automatic value 1, which frameColor maps for storing. The
    // second opens the picker's own chooser.
    auto color = [this](const char *name, qint64 autoColor) {
        auto *c = new KvlColor(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setAutoColor(autoColor);
        auto *menu = new QMenu(c);
        menu->addAction(QStringLiteral("Automatyczny"), c, [c] { c->setValue(1); });
        menu->addAction(QStringLiteral("Inny kolor..."), c, [c] { c->choose(); });
        c->setMenu(menu);
        c->setPopupMode(QToolButton::MenuButtonPopup);
        return c;
    };
    auto check = [this](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto row = [this](QFormLayout *f, const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(w);
        f->addRow(l, w);
    };

    auto *outer = new QHBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize); // a fixed-size dialog that follows the preview
    auto *lay = new QVBoxLayout;
    outer->addLayout(lay);
    tabPar = new QTabWidget(this);
    tabPar->setObjectName(QStringLiteral("tabPar"));
    lay->addWidget(tabPar);

    // "&Nagłówek": the frame around the company header and the logo.
    auto *naglowek = new QWidget;
    auto *nagLay = new QVBoxLayout(naglowek);
    auto *obramowanie = new QGroupBox(QStringLiteral("Obramowanie"), naglowek);
    auto *obrForm = new QFormLayout(obramowanie);
    cmbObraStylLini = combo("cmbObraStylLini");
    cmbObraBrubLini = combo("cmbObraBrubLini");
    colObraKolLini = color("colObraKolLini", SysColorWindowFrame);
    colObraKolTla = color("colObraKolTla", SysColorWindowFrame);
    cbObraCien = check("cbObraCien", QStringLiteral("Cień"));
    row(obrForm, QStringLiteral("Styl linii"), cmbObraStylLini);
    row(obrForm, QStringLiteral("Grubość linii"), cmbObraBrubLini);
    row(obrForm, QStringLiteral("Kolor linii"), colObraKolLini);
    row(obrForm, QStringLiteral("Kolor tła"), colObraKolTla);
    obrForm->addRow(cbObraCien);
    nagLay->addWidget(obramowanie);
    auto *logoBox = new QGroupBox(QStringLiteral("Logo firmy"), naglowek);
    auto *logoForm = new QFormLayout(logoBox);
    cmbLogoMiejsce = combo("cmbLogoMiejsce");
    cbLogoRamka = check("cbLogoRamka", QStringLiteral("Dodaj ramkę"));
    colLogoKolRamki = color("colLogoKolRamki", SysColorWindowFrame);
    cbLogoCien = check("cbLogoCien", QStringLiteral("Cień"));
    row(logoForm, QStringLiteral("Lokalizacja"), cmbLogoMiejsce);
    logoForm->addRow(cbLogoRamka);
    row(logoForm, QStringLiteral("Kolor ramki"), colLogoKolRamki);
    logoForm->addRow(cbLogoCien);
    nagLay->addWidget(logoBox);
    nagLay->addStretch(1);
    tabPar->addTab(naglowek, QStringLiteral("&Nagłówek"));

    // "&Elementy": the font of each kind of element and the report's lines.
    auto *elementy = new QWidget;
    auto *eleLay = new QVBoxLayout(elementy);
    listElementy = new QListWidget(elementy);
    listElementy->setObjectName(QStringLiteral("listElementy"));
    listElementy->setAccessibleName(QStringLiteral("Elementy raportu"));
    for (const Element &e : Elements)
        listElementy->addItem(QString::fromUtf8(e.caption));
    listElementy->setMinimumHeight(120);
    eleLay->addWidget(listElementy, 1);
    auto *wlas = new QGroupBox(QStringLiteral("Właściwości"), elementy);
    auto *wlasLay = new QVBoxLayout(wlas);
    txtWlasWidok = new QLineEdit(wlas);
    txtWlasWidok->setObjectName(QStringLiteral("txtWlasWidok"));
    txtWlasWidok->setReadOnly(true);
    txtWlasWidok->setAccessibleName(QStringLiteral("Wygląd elementu"));
    wlasLay->addWidget(txtWlasWidok);
    auto *tools = new QHBoxLayout;
    auto toggle = [&](const char *name, const QString &letter, const QString &tip) {
        auto *b = new QToolButton(wlas);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(letter);
        b->setCheckable(true);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        tools->addWidget(b);
        return b;
    };
    cbWlasBold = toggle("cbWlasBold", QStringLiteral("B"), QStringLiteral("Tekst pogrubiony"));
    cbWlasItalic = toggle("cbWlasItalic", QStringLiteral("I"), QStringLiteral("Kursywa"));
    cbWlasUnder = toggle("cbWlasUnder", QStringLiteral("U"), QStringLiteral("Tekst podkreślony"));
    // Each toggle's own font shows its effect: bold B, italic I, underlined U.
    QFont f = cbWlasBold->font();
    f.setBold(true);
    cbWlasBold->setFont(f);
    f = cbWlasItalic->font();
    f.setItalic(true);
    cbWlasItalic->setFont(f);
    f = cbWlasUnder->font();
    f.setUnderline(true);
    cbWlasUnder->setFont(f);
    colWlasKolor = color("colWlasKolor", SysColorWindowText);
    auto *labKolor = new QLabel(QStringLiteral("Kolor tekstu"), wlas);
    labKolor->setBuddy(colWlasKolor);
    tools->addSpacing(12);
    tools->addWidget(labKolor);
    tools->addWidget(colWlasKolor);
    tools->addStretch(1);
    wlasLay->addLayout(tools);
    eleLay->addWidget(wlas);
    auto *linie = new QGroupBox(QStringLiteral("Linie raportu"), elementy);
    auto *linieForm = new QFormLayout(linie);
    cmbLinieStyl = combo("cmbLinieStyl");
    colLinie = color("colLinie", SysColorWindowFrame);
    row(linieForm, QStringLiteral("Styl linii"), cmbLinieStyl);
    row(linieForm, QStringLiteral("Kolor linii"), colLinie);
    eleLay->addWidget(linie);
    tabPar->addTab(elementy, QStringLiteral("&Elementy"));

    // Below: "Standard", then OK, Anuluj and "Podgląd >>".
    cbStandard = check("cbStandard", QStringLiteral("Standard"));
    const OkCancelButtons ok = AddOkCancelButtons(this, lay);
    cmdZapisz = ok.cmdZapisz;
    cmdAnuluj = ok.cmdAnuluj;
    cmdAnuluj->setShortcut(QKeySequence(Qt::Key_Escape));
    cmdPodglad = new QPushButton(QStringLiteral("Podgląd >>"), this);
    cmdPodglad->setObjectName(QStringLiteral("cmdPodglad"));
    cmdPodglad->setAutoDefault(false);
    // Relies on AddOkCancelButtons having added its button row as lay's last item, and on that row
    // being a box layout. Standard goes at its front and Podgląd at its end.
    auto *buttons = static_cast<QBoxLayout *>(lay->itemAt(lay->count() - 1)->layout());
    buttons->insertWidget(0, cbStandard);
    buttons->addWidget(cmdPodglad);

    picStrona = new rapParStylPage(this);
    // Hidden until cmdPodglad is clicked. Because the outer layout has a fixed size, the dialog
    // widens when the preview is shown.
    picStrona->hide();
    outer->addWidget(picStrona, 0, Qt::AlignTop);

    // Initial values: the controls as the standard style leaves them.
    fill(cmbObraStylLini, LineStyles);
    fill(cmbObraBrubLini, Thicknesses);
    fill(cmbLinieStyl, LineStyles);
    cmbLogoMiejsce->addItem(QStringLiteral("(brak)"), QString());
    cmbLogoMiejsce->addItem(QStringLiteral("W lewym rogu"), QStringLiteral("Lewy"));
    cmbLogoMiejsce->addItem(QStringLiteral("W prawym rogu"), QStringLiteral("Prawy"));
    // These fields give the controls and the miniature their initial look. When the stored style
    // is standard they stay as they are, while m_copy holds what was read.
    m_preview.RapRamStyl = 0;
    m_preview.RapRamKolTla = 16777215;
    m_preview.RapLogoMiejsce = QStringLiteral("Lewy");
    // setControls and showSample restore whatever m_filling was before they ran, so it stays true
    // across all of this setup.
    m_filling = true;
    setControls(m_preview);
    listElementy->setCurrentRow(0);
    showSample(RepElementStyle{0, 0, 0, RepColorNone});
    m_filling = false;

    m_logo = report::RepLogoImage(m_db); // no logo, or one that is no picture: an empty one

    // m_read keeps the style as read, for RepStyleSave to compare against later.
    RepStyleRead(m_db, m_copy);
    m_read = m_copy;
    // Even when the stored style is standard, m_copy holds the stored values, and the save sets
    // RapStandard from the tick.
    if (m_copy.standard())
        cbStandard->setChecked(true); // the controls keep their initial values
    else
        PokazStyl();

    // Every edit goes into the working copy and the miniature, and unticks "Standard".
    auto edit = [this](auto apply, const auto &value) {
        if (m_filling)
            return;
        apply(m_copy, value);
        apply(m_preview, value);
        edited();
    };
    auto comboEdit = [this, edit](QComboBox *c, auto apply) {
        // Stores the item's data: a number from fill(), or the logo place as a string.
        connect(c, &QComboBox::currentIndexChanged, this, [c, apply, edit] { edit(apply, c->currentData()); });
    };
    auto checkEdit = [this, edit](QCheckBox *c, auto apply) {
        // toggled also fires on setChecked from code, which is why edit checks m_filling.
        connect(c, &QCheckBox::toggled, this, [apply, edit](bool on) { edit(apply, qint16(on ? 1 : 0)); });
    };
    auto colorEdit = [this, edit](KvlColor *c, auto apply) {
        // frameColor applies to all four pickers connected here, so their automatic entry is
        // stored as the window-frame colour.
        connect(c, &KvlColor::Change, this, [c, apply, edit] { edit(apply, frameColor(c)); });
    };
    comboEdit(cmbObraStylLini, [](RepStyle &s, const QVariant &v) { s.RapRamStyl = qint16(v.toInt()); });
    comboEdit(cmbObraBrubLini, [](RepStyle &s, const QVariant &v) { s.RapRamGrub = qint16(v.toInt()); });
    comboEdit(cmbLogoMiejsce, [](RepStyle &s, const QVariant &v) { s.RapLogoMiejsce = v.toString(); });
    comboEdit(cmbLinieStyl, [](RepStyle &s, const QVariant &v) { s.RapLinieStyl = qint16(v.toInt()); });
    checkEdit(cbObraCien, [](RepStyle &s, qint16 v) { s.RapRamCien = v; });
    checkEdit(cbLogoRamka, [](RepStyle &s, qint16 v) { s.RapLogoRamka = v; });
    checkEdit(cbLogoCien, [](RepStyle &s, qint16 v) { s.RapLogoCien = v; });
    colorEdit(colObraKolLini, [](RepStyle &s, qint32 v) { s.RapRamKolLini = v; });
    colorEdit(colObraKolTla, [](RepStyle &s, qint32 v) { s.RapRamKolTla = v; });
    colorEdit(colLogoKolRamki, [](RepStyle &s, qint32 v) { s.RapLogoKolRamki = v; });
    colorEdit(colLinie, [](RepStyle &s, qint32 v) { s.RapLinieKolor = v; });
    // Font toggles and the text colour do not go through edit: they rewrite the current element's
    // whole text in elementEdited.
    for (QToolButton *b : {cbWlasBold, cbWlasItalic, cbWlasUnder})
        connect(b, &QToolButton::toggled, this, [this] { elementEdited(); });
    connect(colWlasKolor, &KvlColor::Change, this, [this] { elementEdited(); });
    connect(listElementy, &QListWidget::currentRowChanged, this, [this] { listElementy_Click(); });
    connect(cbStandard, &QCheckBox::clicked, this, [this] { cbStandard_Click(); });
    connect(cmdPodglad, &QPushButton::clicked, this, [this] { cmdPodglad_Click(); });
    connect(cmdZapisz, &QPushButton::clicked, this, [this] { cmdZapisz_Click(); });
    connect(cmdAnuluj, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills only the Nagłówek tab and the line controls; the element sample is refreshed by
// listElementy_Click.
void rapParStyl::setControls(const RepStyle &s)
{
    const bool was = std::exchange(m_filling, true);
    choose(cmbObraStylLini, int(s.RapRamStyl));
    choose(cmbObraBrubLini, int(s.RapRamGrub));
    setFrameColor(colObraKolLini, s.RapRamKolLini);
    setFrameColor(colObraKolTla, s.RapRamKolTla);
    cbObraCien->setChecked(s.RapRamCien != 0);
    choose(cmbLogoMiejsce, s.RapLogoMiejsce);
    cbLogoRamka->setChecked(s.RapLogoRamka != 0);
    setFrameColor(colLogoKolRamki, s.RapLogoKolRamki);
    cbLogoCien->setChecked(s.RapLogoCien != 0);
    choose(cmbLinieStyl, int(s.RapLinieStyl));
    setFrameColor(colLinie, s.RapLinieKolor);
    m_filling = was;
}

// Marks the copy as non-standard and makes the preview equal to it. Row 0 is then selected and
// listElementy_Click is called explicitly, because selecting a row that is already current emits
// no signal.
void rapParStyl::PokazStyl()
{
    m_copy.RapStandard = QStringLiteral("0");
    m_preview = m_copy;
    setControls(m_copy);
    const bool was = std::exchange(m_filling, true);
    listElementy->setCurrentRow(0);
    m_filling = was;
    listElementy_Click();
    picStrona->update();
}

void rapParStyl::listElementy_Click()
{
    // currentRow() is −1 when no row is selected, and max makes that the first element.
    const int row = std::max(0, listElementy->currentRow());
    showSample(RepElementParse(m_copy.element(QString::fromLatin1(Elements[row].key))));
}

// The toggles and the picker are set with m_filling on, so their signals do not reach
// elementEdited. The sample line uses the picker's shown colour, so the automatic value looks as
// the picker displays it.
void rapParStyl::showSample(const RepElementStyle &e)
{
    const bool was = std::exchange(m_filling, true);
    cbWlasBold->setChecked(e.bold == 1);
    cbWlasItalic->setChecked(e.italic == 1);
    cbWlasUnder->setChecked(e.underline == 1);
    colWlasKolor->setValue(e.color);
    m_filling = was;
    QFont f = font();
    f.setBold(e.bold == 1);
    f.setItalic(e.italic == 1);
    f.setUnderline(e.underline == 1);
    txtWlasWidok->setFont(f);
    QPalette pal = txtWlasWidok->palette();
    pal.setColor(QPalette::Text, colWlasKolor->shownColor());
    txtWlasWidok->setPalette(pal);
    txtWlasWidok->setText(listElementy->currentItem() ? listElementy->currentItem()->text() : QString());
}

RepElementStyle rapParStyl::sampleStyle() const
{
    return RepElementStyle{cbWlasBold->isChecked() ? 1 : 0, cbWlasItalic->isChecked() ? 1 : 0,
                           cbWlasUnder->isChecked() ? 1 : 0, qint32(colWlasKolor->Value())};
}

// Shows the sample again so the sample line takes the new font, then rewrites the current
// element's text in both copies.
void rapParStyl::elementEdited()
{
    if (m_filling)
        return;
    const RepElementStyle e = sampleStyle();
    showSample(e);
    const QString key = QString::fromLatin1(Elements[std::max(0, listElementy->currentRow())].key);
    m_copy.setElement(key, RepElementText(e));
    m_preview.setElement(key, RepElementText(e));
    edited();
}

// setChecked does not emit clicked, so unticking here does not run cbStandard_Click.
void rapParStyl::edited()
{
    cbStandard->setChecked(false);
    picStrona->update();
}

// Painting is paused while many controls change at once, and it is turned back on along every path
// out of this method.
void rapParStyl::cbStandard_Click()
{
    BusyCursor busy;
    setUpdatesEnabled(false);
    if (cbStandard->isChecked()) {
        // Ticking replaces both copies with the standard style. m_read is kept, so the save still
        // compares against the style that was read.
        m_copy = RepStyleStandard();
        m_preview = m_copy;
        setControls(m_copy);
        listElementy_Click();
    } else {
        // The stored style again: edits made meanwhile are dropped, and the
        // save compares what is shown now.
        RepStyle stored;
        // A read that fails ticks Standard again and reports the error. m_copy and m_preview keep
        // the standard style.
        try {
            RepStyleRead(m_db, stored);
        } catch (const Error &e) {
            // Not read: the standard style stays ticked and shown.
            setUpdatesEnabled(true);
            cbStandard->setChecked(true);
            ErrorReport(QStringLiteral("rapParStyl:cbStandard_Click"), e);
            return;
        }
        m_copy = stored;
        // m_read now matches this read, so a later save compares against it.
        m_read = m_copy;
        PokazStyl();
    }
    setUpdatesEnabled(true);
    picStrona->update();
}

void rapParStyl::cmdPodglad_Click()
{
    BusyCursor busy;
    const bool show = picStrona->isHidden();
    picStrona->setVisible(show);
    cmdPodglad->setText(show ? QStringLiteral("<< Podgląd") : QStringLiteral("Podgląd >>"));
}

void rapParStyl::cmdZapisz_Click()
{
    // RepStylOdmowa returns the reason saving is refused, and an empty string means saving is
    // allowed.
    if (const QString why = RepStylOdmowa(); !why.isEmpty()) {
        MsgBox(why, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), 1, this);
        return; // the dialog stays: the user may look, or leave with Anuluj
    }
    RepStyle s = m_copy;
    // RapStandard is taken from the tick only on this copy, so a refused save leaves m_copy
    // unchanged.
    s.RapStandard = cbStandard->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    QString refusal;
    // m_read is passed so RepStyleSave can compare the stored style with the one this dialog read.
    if (!RepStyleSave(m_db, s, &m_read, &refusal)) {
        // Another station saved the style meanwhile: told, nothing written;
        // a failure is told by the parameter table. The dialog stays with
        // the user's choices.
        if (!refusal.isEmpty())
            MsgBox(refusal, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), 1, this);
        return;
    }
    accept();
}

// The busy cursor is restored before the error report or the modal wait. The dialog deletes itself
// on close.
void ShowRapParStyl(QWidget *owner)
{
    BusyCursor busy;
    rapParStyl *d = nullptr;
    try {
        // The style that cannot be read is said, and the window does not open.
        d = new rapParStyl(owner);
    } catch (const Error &e) {
        busy.restore();
        ErrorReport(QStringLiteral("rapParStyl"), e);
        return;
    }
    d->setAttribute(Qt::WA_DeleteOnClose);
    busy.restore();
    ShowModal(d, owner);
}

} // namespace lumo
