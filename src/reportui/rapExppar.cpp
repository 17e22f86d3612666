/*
 * Builds the export options dialog as four tabs (page range, separators of the data formats, Excel
 * layout, HTML paging) and hands their values to the export as one ExpParametry. The export dialog
 * finds the loaded instance through Loaded, narrows the tabs to the chosen format with UstawOkno
 * and reads Parametry when it exports. The range boxes and the fixed width box start disabled and
 * follow their radio buttons through the two click handlers. OK checks the range and then only
 * hides, so the values stay loaded; Anuluj and reject unload the dialog.
 */
#include "reportui/rapExppar.h"

#include "controls/formhelpers.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "controls/windows.h"
#include "core/currency.h"
#include "platform/desktop.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace lumo {

namespace {

// Sets the object name and returns the same widget, so each control is created, named and stored
// in one expression.
template <class T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

rapExppar::rapExppar(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Parametry"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *top = new QVBoxLayout(this);
    tabParam = named(new QTabWidget(this), "tabParam");
    top->addWidget(tabParam);

    // 0 "Strony"
    auto *strony = new QWidget;
    auto *sl = new QVBoxLayout(strony);
    fraStrony = named(new QGroupBox(QStringLiteral("Zakres stron")), "fraStrony");
    auto *fl = new QGridLayout(fraStrony);
    obWszystkie = named(new QRadioButton(QStringLiteral("Wszystkie")), "obWszystkie");
    obZakres = named(new QRadioButton(QStringLiteral("Zakres")), "obZakres");
    // The range boxes are disabled further down to match this choice, because the toggled handlers
    // are connected only later and never ran for it.
    obWszystkie->setChecked(true);
    txtOdStrony = named(new KvlUpDown, "txtOdStrony");
    txtDostrony = named(new KvlUpDown, "txtDostrony");
    // Both page boxes take 1 to 99999, at most five digits, and start at 1, so an untouched range
    // is page 1 to page 1.
    for (KvlUpDown *u : {txtOdStrony, txtDostrony}) {
        u->setRange(1, 99999);
        u->setMaxLength(5);
        u->setValue(1);
    }
    auto *labOd = new QLabel(QStringLiteral("od"));
    auto *labDo = new QLabel(QStringLiteral("do"));
    labOd->setBuddy(txtOdStrony);
    labDo->setBuddy(txtDostrony);
    fl->addWidget(obWszystkie, 0, 0, 1, 5);
    fl->addWidget(obZakres, 1, 0);
    fl->addWidget(labOd, 1, 1);
    fl->addWidget(txtOdStrony, 1, 2);
    fl->addWidget(labDo, 1, 3);
    fl->addWidget(txtDostrony, 1, 4);
    sl->addWidget(fraStrony);
    sl->addStretch();
    tabParam->addTab(strony, QStringLiteral("Strony"));

    // 1 "Format"
    auto *format = new QWidget;
    auto *fo = new QFormLayout(format);
    // The separator starts as a comma and the text delimiter as a double quote; both are passed on
    // as typed, with no check here.
    txtSeparator = named(new QLineEdit(QStringLiteral(",")), "txtSeparator");
    txtDelimiter = named(new QLineEdit(QStringLiteral("\"")), "txtDelimiter");
    for (QLineEdit *e : {txtSeparator, txtDelimiter})
        e->setMaximumWidth(60);
    fo->addRow(QStringLiteral("Separator danych"), txtSeparator);
    fo->addRow(QStringLiteral("Ogranicznik tekstu"), txtDelimiter);
    cbFormatLiczbe = named(new QCheckBox(QStringLiteral("Formatuj liczby jak w raporcie")), "cbFormatLiczbe");
    cbFormatDate = named(new QCheckBox(QStringLiteral("Formatuj daty jak w raporcie")), "cbFormatDate");
    fo->addRow(cbFormatLiczbe);
    fo->addRow(cbFormatDate);
    tabParam->addTab(format, QStringLiteral("Format"));

    // 2 "Excel"
    auto *excel = new QWidget;
    auto *el = new QVBoxLayout(excel);
    cbNaglowki = named(new QCheckBox(QStringLiteral("Nagłówki kolumn")), "cbNaglowki");
    cbFunkcje =
        named(new QCheckBox(QStringLiteral("Użyj funkcji arkusza dla obliczania sum częściowych")), "cbFunkcje");
    el->addWidget(cbNaglowki);
    el->addWidget(cbFunkcje);
    fraSzerKolumn = named(new QGroupBox(QStringLiteral("Szerokość kolumn")), "fraSzerKolumn");
    auto *kl = new QHBoxLayout(fraSzerKolumn);
    obSzerRaport = named(new QRadioButton(QStringLiteral("Jak w raporcie")), "obSzerRaport");
    obSzerStala = named(new QRadioButton(QStringLiteral("Stała")), "obSzerStala");
    obSzerRaport->setChecked(true);
    txtSzerKolumn = named(new KvlNumber, "txtSzerKolumn");
    txtSzerKolumn->setMask(QStringLiteral("#,##0.00"));
    // The width starts at 10 as a Currency shown with two decimals; Parametry turns it back into a
    // double.
    txtSzerKolumn->setValue(QVariant::fromValue(Currency::fromInt(10)));
    txtSzerKolumn->setAccessibleName(QStringLiteral("Stała szerokość kolumn"));
    txtSzerKolumn->setMaximumWidth(90);
    kl->addWidget(obSzerRaport);
    kl->addWidget(obSzerStala);
    kl->addWidget(txtSzerKolumn);
    kl->addStretch();
    el->addWidget(fraSzerKolumn);
    fraWiersz = named(new QGroupBox(QStringLiteral("Format wiersza")), "fraWiersz");
    auto *wl = new QVBoxLayout(fraWiersz);
    obWierszRaport = named(new QRadioButton(QStringLiteral("Jak w raporcie")), "obWierszRaport");
    obWierszTabular =
        named(new QRadioButton(QStringLiteral("Tabularyczny (wszystkie kolumny w jednym wierszu)")), "obWierszTabular");
    obWierszTabular->setChecked(true);
    wl->addWidget(obWierszRaport);
    wl->addWidget(obWierszTabular);
    el->addWidget(fraWiersz);
    el->addStretch();
    tabParam->addTab(excel, QStringLiteral("Excel"));

    // 3 "HTML"
    auto *html = new QWidget;
    auto *hl = new QVBoxLayout(html);
    cbHLMLStrony = named(new QCheckBox(QStringLiteral("Podziel tekst na strony")), "cbHLMLStrony");
    cbHTMLNawigator = named(new QCheckBox(QStringLiteral("Na końcu strony dodaj nawigator stron")), "cbHTMLNawigator");
    hl->addWidget(cbHLMLStrony);
    hl->addWidget(cbHTMLNawigator);
    hl->addStretch();
    tabParam->addTab(html, QStringLiteral("HTML"));

    auto *buttons = new QDialogButtonBox;
    cmdOK = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "cmdOK");
    cmdAnuluj = named(buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole), "cmdAnuluj");
    cmdOK->setDefault(true);
    top->addWidget(buttons);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdAnuluj, &QPushButton::clicked, this, [this] { cmdAnuluj_Click(); });
    // One connection per pair is enough: both buttons of a pair share a group box, so checking
    // either one toggles the connected button too.
    connect(obWszystkie, &QRadioButton::toggled, this, [this] { obWszystkie_Click(); });
    connect(obSzerRaport, &QRadioButton::toggled, this, [this] { obSzerKolumn_Click(); });

    // Matches the initial checked buttons, since setChecked ran before the handlers were
    // connected.
    ControlEnable(txtOdStrony, false);
    ControlEnable(txtDostrony, false);
    ControlEnable(txtSzerKolumn, false);
    setFixedSize(sizeHint());
}

// Looks up the loaded window "rapExppar"; nullptr when none is loaded or the window found is not a
// rapExppar.
rapExppar *rapExppar::Loaded()
{
    QWidget *w = nullptr;
    return FormIsLoaded(QStringLiteral("rapExppar"), &w) ? qobject_cast<rapExppar *>(w) : nullptr;
}

void rapExppar::UstawOkno(int par_index)
{
    // ExpStronyFormatu gives the tab indices the format uses and the one to put in front; a
    // negative front marks an unknown code and leaves the tabs untouched.
    const ExpStrony s = ExpStronyFormatu(par_index);
    if (s.front < 0)
        return;
    // Each tab is visible only when its index is listed, e.g. pages {0, 1} with front 1 show
    // Strony and Format with Format in front.
    for (int i = 0; i < tabParam->count(); ++i)
        tabParam->setTabVisible(i, std::find(s.pages.begin(), s.pages.end(), i) != s.pages.end());
    tabParam->setCurrentIndex(s.front);
}

ExpParametry rapExppar::Parametry() const
{
    ExpParametry p;
    p.wszystkie = obWszystkie->isChecked();
    // Both page numbers are passed even when all pages are chosen; wszystkie tells the export
    // which applies.
    p.odStrony = txtOdStrony->value();
    p.doStrony = txtDostrony->value();
    p.separator = txtSeparator->text();
    p.delimiter = txtDelimiter->text();
    p.formatLiczbe = cbFormatLiczbe->isChecked();
    p.formatDate = cbFormatDate->isChecked();
    p.naglowki = cbNaglowki->isChecked();
    p.funkcje = cbFunkcje->isChecked();
    p.szerStala = obSzerStala->isChecked();
    const auto width = txtSzerKolumn->amount();
    // An empty amount gives 0; otherwise the raw value divided by Currency::Scale restores the
    // shown number, so a raw value of 10 × Scale gives 10.0.
    p.szerKolumn = width ? double(width->raw()) / double(Currency::Scale) : 0;
    p.wierszTabular = obWierszTabular->isChecked();
    p.htmlStrony = cbHLMLStrony->isChecked();
    p.htmlNawigator = cbHTMLNawigator->isChecked();
    return p;
}

void rapExppar::obWszystkie_Click()
{
    const bool range = obZakres->isChecked();
    ControlEnable(txtOdStrony, range);
    ControlEnable(txtDostrony, range);
}

void rapExppar::obSzerKolumn_Click() { ControlEnable(txtSzerKolumn, obSzerStala->isChecked()); }

void rapExppar::cmdOK_Click()
{
    // Takes in a width still being typed before the dialog hides, so a later Parametry reads the
    // shown value.
    txtSzerKolumn->commit();
    // A range that names no page ("od 5 do 2") is refused here, not by the export.
    if (obZakres->isChecked()) {
        // Only a chosen range is checked; an empty reason accepts it.
        const QString why = ZakresStronOdmowa(txtOdStrony->value(), txtDostrony->value());
        if (!why.isEmpty()) {
            MsgBox(why, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
            // Brings the Strony tab forward and focuses the start page so the user can correct the
            // range while the dialog stays open.
            tabParam->setCurrentIndex(0);
            txtOdStrony->setFocus();
            return;
        }
    }
    // Hiding keeps the dialog loaded, so Loaded still finds it and its values apply to the next
    // export.
    hide();
}

// Unloading drops the dialog, so the export falls back to the defaults.
void rapExppar::cmdAnuluj_Click() { UnloadWindow(this); }

// Escape and the close button go through Anuluj and unload the dialog instead of only hiding it as
// QDialog would.
void rapExppar::reject() { cmdAnuluj_Click(); }

} // namespace lumo
