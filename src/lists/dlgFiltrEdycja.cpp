/*
 * Edits one named filter of a list window as a list of conditions, each a logical operator, a
 * column, a comparison operator and a value. Odczyt must run first: it binds the dialog to the
 * window, its RegSection() and its filter columns, and loads the conditions. Choosing a row shows
 * that condition in the entry controls (pokazWarunek), ZapiszWarunek writes the controls back into
 * the current condition, and ZapiszFiltr passes the whole list to SaveFilter under the typed name.
 * m_loading mutes the change handlers while controls are filled from code, and m_fresh marks
 * conditions appended but not yet written. An enabled cmdZapisz means the filter has unsaved
 * changes, which Anuluj asks about; an enabled cmdDodaj means the shown condition has unwritten
 * edits.
 */
#include "lists/dlgFiltrEdycja.h"

#include "controls/formhelpers.h"
#include "controls/kvldate.h"
#include "controls/kvlnumber.h"
#include "lists/listwindow.h"
#include "platform/desktop.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumo {

namespace {
const QString kBladWarunku = QStringLiteral("Błąd definicji warunku filtra");
const QString kBladZapisu = QStringLiteral("Błąd Zapisu filtra");

// findData gives -1 for a key the combo does not hold, so an unknown key leaves the combo with
// nothing chosen.
void selectByKey(QComboBox *c, const QString &key) { c->setCurrentIndex(c->findData(key)); }
} // namespace

dlgFiltrEdycja::dlgFiltrEdycja(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("dlgFiltrEdycja"));
    setWindowTitle(QStringLiteral("Definicja filtra"));

    // A label without its own parent goes to the dialog; the buddy lets the label's text focus its
    // control.
    auto label = [this](const QString &name, const QString &text, QWidget *buddy, QWidget *parent) {
        auto *l = new QLabel(text, parent ? parent : this);
        l->setObjectName(name);
        l->setBuddy(buddy);
        return l;
    };
    // With autoDefault off, a focused button does not become the dialog's default, so Enter in a
    // field does not press it.
    auto button = [](const QString &name, const QString &text, QWidget *parent) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };

    txtNazwa = new QLineEdit(this);
    txtNazwa->setObjectName(QStringLiteral("txtNazwa"));
    txtNazwa->setMaxLength(50);
    cmdZapisz = button(QStringLiteral("cmdZapisz"), QStringLiteral("OK"), this);
    cmdAnuluj = button(QStringLiteral("cmdAnuluj"), QStringLiteral("Anuluj"), this);
    lstWarunek = new QListWidget(this);
    lstWarunek->setObjectName(QStringLiteral("lstWarunek"));
    lstWarunek->setMinimumSize(390, 95);
    fraWlas = new QGroupBox(QStringLiteral("Warunek filtra"), this);
    fraWlas->setObjectName(QStringLiteral("fraWlas"));
    cmbOperlog = new QComboBox(fraWlas);
    cmbOperlog->setObjectName(QStringLiteral("cmbOperlog"));
    cmbOperlog->addItem(QStringLiteral("i (iloczyn)"), QStringLiteral("And"));
    cmbOperlog->addItem(QStringLiteral("lub (suma)"), QStringLiteral("Or"));
    cmbOperlog->setCurrentIndex(0);
    cmbKolumna = new QComboBox(fraWlas);
    cmbKolumna->setObjectName(QStringLiteral("cmbKolumna"));
    cmbKolumna->setMinimumWidth(150);
    cmbOperpor = new QComboBox(fraWlas);
    cmbOperpor->setObjectName(QStringLiteral("cmbOperpor"));
    cmbOperpor->setMinimumWidth(105);
    txtWartosc = new QLineEdit(fraWlas);
    txtWartosc->setObjectName(QStringLiteral("txtWartosc"));
    txtWartosc->setMaxLength(30);
    cmbWartosc = new QComboBox(fraWlas);
    cmbWartosc->setObjectName(QStringLiteral("cmbWartosc"));
    numWartosc = new KvlNumber(fraWlas);
    numWartosc->setObjectName(QStringLiteral("numWartosc"));
    numWartosc->setMask(QStringLiteral("General Number")); // the value as typed: "12,5", "0,125"
    datWartosc = new KvlDate(fraWlas);
    datWartosc->setObjectName(QStringLiteral("datWartosc"));
    // All four value editors share one accessible name, since only the editor for the chosen
    // column's type is shown.
    for (QWidget *w : {static_cast<QWidget *>(txtWartosc), static_cast<QWidget *>(cmbWartosc),
                       static_cast<QWidget *>(numWartosc), static_cast<QWidget *>(datWartosc)}) {
        w->setAccessibleName(QStringLiteral("Wartość"));
        w->setMinimumWidth(100);
    }
    cmdNowy = button(QStringLiteral("cmdNowy"), QStringLiteral("&Nowy"), fraWlas);
    cmdUsun = button(QStringLiteral("cmdUsun"), QStringLiteral("&Usuń"), fraWlas);
    cmdDodaj = button(QStringLiteral("cmdDodaj"), QStringLiteral("&Zapisz"), fraWlas);
    // Stays disabled until the shown condition is edited, so an untouched condition is never
    // rewritten.
    cmdDodaj->setEnabled(false);

    auto *fg = new QGridLayout(fraWlas);
    fg->addWidget(label(QStringLiteral("labOperlog"), QStringLiteral("Oper. logiczny"), cmbOperlog, fraWlas), 0, 0);
    fg->addWidget(label(QStringLiteral("Label1"), QStringLiteral("Kolumna"), cmbKolumna, fraWlas), 0, 1);
    fg->addWidget(label(QStringLiteral("labOperpor"), QStringLiteral("Operator porównania"), cmbOperpor, fraWlas), 0,
                  2);
    fg->addWidget(label(QStringLiteral("Label3"), QStringLiteral("Wartość"), txtWartosc, fraWlas), 0, 3);
    fg->addWidget(cmbOperlog, 1, 0);
    fg->addWidget(cmbKolumna, 1, 1);
    fg->addWidget(cmbOperpor, 1, 2);
    // The four value editors share one grid cell; UstawOperator keeps exactly one of them visible.
    auto *values = new QHBoxLayout;
    values->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {static_cast<QWidget *>(txtWartosc), static_cast<QWidget *>(cmbWartosc),
                       static_cast<QWidget *>(numWartosc), static_cast<QWidget *>(datWartosc)})
        values->addWidget(w);
    fg->addLayout(values, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdNowy);
    buttons->addWidget(cmdUsun);
    buttons->addWidget(cmdDodaj);
    buttons->addStretch(1);
    fg->addLayout(buttons, 2, 0, 1, 4);

    auto *top = new QGridLayout(this);
    top->addWidget(label(QStringLiteral("labNazwa"), QStringLiteral("Nazwa filtra"), txtNazwa, this), 0, 0);
    top->addWidget(txtNazwa, 1, 0);
    top->addWidget(cmdZapisz, 1, 1);
    top->addWidget(label(QStringLiteral("labWarunki"), QStringLiteral("Warunki filtra"), lstWarunek, this), 2, 0);
    top->addWidget(cmdAnuluj, 2, 1, 2, 1, Qt::AlignTop);
    top->addWidget(lstWarunek, 3, 0);
    top->addWidget(fraWlas, 4, 0, 1, 2);
    // The dialog keeps the size its layout asks for, so the window cannot be resized.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Until a column is chosen, the text editor is the visible one.
    for (QWidget *w :
         {static_cast<QWidget *>(cmbWartosc), static_cast<QWidget *>(numWartosc), static_cast<QWidget *>(datWartosc)})
        w->setVisible(false);

    connect(cmdZapisz, &QPushButton::clicked, this, [this] { cmdZapisz_Click(); });
    connect(cmdAnuluj, &QPushButton::clicked, this, [this] { cmdAnuluj_Click(); });
    connect(cmdNowy, &QPushButton::clicked, this, [this] { cmdNowy_Click(); });
    connect(cmdUsun, &QPushButton::clicked, this, [this] { UsunWarunek(); });
    connect(cmdDodaj, &QPushButton::clicked, this, [this] { ZapiszWarunek(); });
    // Typing a new name is enough to mark the filter unsaved.
    connect(txtNazwa, &QLineEdit::textEdited, this, [this] { cmdZapisz->setEnabled(true); });
    // activated fires only on a user's choice, not on setCurrentIndex from code, so filling the
    // combos while loading triggers none of these handlers.
    connect(cmbKolumna, &QComboBox::activated, this, [this](int c) { chooseColumn(c); });
    // The new operator may take no value, so the value editors are cleared and disabled before the
    // edit is marked.
    connect(cmbOperpor, &QComboBox::activated, this, [this] {
        UstawPoleWartosci();
        changed();
    });
    connect(cmbOperlog, &QComboBox::activated, this, [this] { changed(); });
    connect(cmbWartosc, &QComboBox::activated, this, [this] { changed(); });
    connect(txtWartosc, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(numWartosc, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(datWartosc, &QLineEdit::textEdited, this, [this] { changed(); });
    // clear() and the refill in OdswiezWarunki emit this signal; m_loading keeps pokazWarunek from
    // running then, and row -1 comes from an emptied list.
    connect(lstWarunek, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading && row >= 0)
            pokazWarunek(row);
    });
}

// Trimmed: a name of spaces only counts as empty, and ZapiszFiltr refuses it.
QString dlgFiltrEdycja::nazwa() const { return txtNazwa->text().trimmed(); }

// Enables or disables only the entry controls; the buttons are handled by the callers.
void dlgFiltrEdycja::entryEnable(bool on)
{
    for (QWidget *w :
         {static_cast<QWidget *>(cmbKolumna), static_cast<QWidget *>(cmbOperpor), static_cast<QWidget *>(cmbOperlog),
          static_cast<QWidget *>(txtWartosc), static_cast<QWidget *>(numWartosc), static_cast<QWidget *>(datWartosc),
          static_cast<QWidget *>(cmbWartosc)})
        ControlEnable(w, on);
}

// With opcja "Nowy" the filter starts with no conditions; otherwise its conditions are read under
// nazwa_filtra and none of them counts as fresh.
void dlgFiltrEdycja::Odczyt(const QString &opcja, ListWindow &okno_kar, const QString &nazwa_filtra)
{
    m_target = &okno_kar;
    m_targetWidget = okno_kar.listWidget();
    m_section = okno_kar.RegSection();
    m_conditions.clear();
    m_fresh.clear();
    if (opcja != QLatin1String("Nowy")) {
        m_oldName = nazwa_filtra;
        txtNazwa->setText(nazwa_filtra);
        m_conditions = ReadFilter(m_section, nazwa_filtra);
        m_fresh = QVector<bool>(m_conditions.size(), false);
    }
    m_columns = FilterColumns(okno_kar);
    cmbKolumna->clear();
    // Each item's data is its index, so cmbKolumna's index always equals the index into m_columns.
    for (int i = 0; i < m_columns.size(); ++i)
        cmbKolumna->addItem(m_columns[i].caption, i);
    cmbKolumna->setCurrentIndex(-1);
    // A filter that has conditions shows the first one and enables entry; an empty filter disables
    // entry until Nowy is pressed.
    if (!m_conditions.isEmpty()) {
        OdswiezWarunki(0);
        pokazWarunek(0);
        cmdUsun->setEnabled(true);
        entryEnable(true);
    } else {
        cmdUsun->setEnabled(false);
        entryEnable(false);
    }
    // Set last, overriding what pokazWarunek set: a freshly opened filter has nothing to save yet.
    cmdZapisz->setEnabled(false);
    cmdDodaj->setEnabled(false);
}

// Falls back to Text when no column is chosen, so the value is then read from txtWartosc.
FilterFieldType dlgFiltrEdycja::currentType() const
{
    const int c = cmbKolumna->currentIndex();
    return c >= 0 && c < m_columns.size() ? m_columns[c].type : FilterFieldType::Text;
}

// An operator key that the new column's operator list also offers stays chosen; any other key
// leaves the operator unchosen.
void dlgFiltrEdycja::chooseColumn(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const QString op = cmbOperpor->currentData().toString();
    // The index is set explicitly because this may run from code and not only from the combo's own
    // activation.
    cmbKolumna->setCurrentIndex(column);
    UstawOperator(column);
    if (!op.isEmpty() && cmbOperpor->findData(op) >= 0)
        selectByKey(cmbOperpor, op);
    UstawPoleWartosci();
    if (!m_loading)
        cmdDodaj->setEnabled(true);
}

// chooseOperator, chooseLogic and setValueText repeat the user's actions from code, including
// marking the condition changed.
void dlgFiltrEdycja::chooseOperator(const QString &key)
{
    selectByKey(cmbOperpor, key);
    UstawPoleWartosci();
    changed();
}

void dlgFiltrEdycja::chooseLogic(const QString &key)
{
    selectByKey(cmbOperlog, key);
    changed();
}

void dlgFiltrEdycja::setValueText(const QString &value)
{
    // The text goes to the editor of the chosen column's type; for a Boolean column it must be a
    // key, "True" or "False".
    switch (currentType()) {
    case FilterFieldType::Boolean: selectByKey(cmbWartosc, value); break;
    case FilterFieldType::Date: datWartosc->setTextValue(value); break;
    case FilterFieldType::Number: numWartosc->setTextValue(value); break;
    case FilterFieldType::Text: txtWartosc->setText(value); break;
    }
    changed();
}

// Edits made while a condition is being loaded are not changes.
void dlgFiltrEdycja::changed()
{
    if (m_loading)
        return;
    cmdZapisz->setEnabled(true);
    cmdDodaj->setEnabled(true);
}

// Rebuilds the operator list for the column's type, shows only that type's value editor, then
// refills it from the current condition.
void dlgFiltrEdycja::UstawOperator(int column)
{
    for (QWidget *w : {static_cast<QWidget *>(txtWartosc), static_cast<QWidget *>(cmbWartosc),
                       static_cast<QWidget *>(numWartosc), static_cast<QWidget *>(datWartosc)})
        w->setVisible(false);
    const FilterFieldType type = m_columns[column].type;
    cmbOperpor->clear();
    for (const FilterOperator &o : FilterOperators(type))
        cmbOperpor->addItem(o.text, o.key);
    cmbOperpor->setCurrentIndex(-1);
    switch (type) {
    case FilterFieldType::Boolean:
        // A Boolean column gets its first operator chosen at once; the Tak/Nie list below starts
        // with nothing chosen.
        cmbOperpor->setCurrentIndex(0);
        cmbWartosc->clear();
        cmbWartosc->addItem(QStringLiteral("Tak"), QStringLiteral("True"));
        cmbWartosc->addItem(QStringLiteral("Nie"), QStringLiteral("False"));
        cmbWartosc->setCurrentIndex(-1);
        cmbWartosc->setVisible(true);
        break;
    case FilterFieldType::Date: datWartosc->setVisible(true); break;
    case FilterFieldType::Text: txtWartosc->setVisible(true); break;
    case FilterFieldType::Number: numWartosc->setVisible(true); break;
    }
    PokazWartosc(column);
}

// Clears the editors first, so a fresh condition or one with no valid row shows empty editors.
void dlgFiltrEdycja::PokazWartosc(int column)
{
    txtWartosc->clear();
    numWartosc->setValue(QVariant());
    datWartosc->setValue(QVariant());
    const int cur = lstWarunek->currentRow();
    if (cur < 0 || cur >= m_conditions.size())
        return;
    const FilterCondition &c = m_conditions[cur];
    const FilterFieldType type = m_columns[column].type;
    const QString shown = FilterShownValue(type, c.wartosc);
    switch (type) {
    case FilterFieldType::Boolean: selectByKey(cmbWartosc, shown); break;
    case FilterFieldType::Date:
        // A date is shown only when the chosen operator takes a value.
        if (FilterOperatorTakesValue(cmbOperpor->currentData().toString()) && !shown.isEmpty())
            datWartosc->setValue(shown);
        break;
    case FilterFieldType::Text: txtWartosc->setText(shown); break;
    case FilterFieldType::Number:
        if (!shown.isEmpty())
            numWartosc->setValue(shown);
        break;
    }
}

// No operator chosen yet leaves the editors enabled; an operator without a value clears and
// disables them.
void dlgFiltrEdycja::UstawPoleWartosci()
{
    const QString op = cmbOperpor->currentData().toString();
    const bool none = !op.isEmpty() && !FilterOperatorTakesValue(op);
    if (none) {
        txtWartosc->clear();
        numWartosc->setValue(QVariant());
        datWartosc->setValue(QVariant());
    }
    for (QWidget *w :
         {static_cast<QWidget *>(txtWartosc), static_cast<QWidget *>(numWartosc), static_cast<QWidget *>(datWartosc)})
        ControlEnable(w, !none);
}

void dlgFiltrEdycja::pokazWarunek(int index)
{
    if (index < 0 || index >= m_conditions.size())
        return;
    m_loading = true;
    const FilterCondition &c = m_conditions[index];
    int column = -1;
    // The condition's field is trimmed and lowercased before it is compared with each column's
    // field; only when no field matches is the column looked up by its caption.
    for (int i = 0; i < m_columns.size() && column < 0; ++i)
        if (m_columns[i].field == c.pole.trimmed().toLower())
            column = i;
    for (int i = 0; i < m_columns.size() && column < 0; ++i)
        if (m_columns[i].caption == c.kolumna)
            column = i;
    if (column >= 0) {
        cmbKolumna->setCurrentIndex(column);
        UstawOperator(column);
        selectByKey(cmbOperpor, c.operPor);
        PokazWartosc(column);
    } else {
        cmbKolumna->setCurrentIndex(-1);
        cmbOperpor->clear();
        txtWartosc->clear();
    }
    // An empty logical operator counts as "And", and a key the combo does not hold falls back to
    // its first item.
    selectByKey(cmbOperlog, c.operLog.isEmpty() ? QStringLiteral("And") : c.operLog);
    if (cmbOperlog->currentIndex() < 0)
        cmbOperlog->setCurrentIndex(0);
    UstawPoleWartosci();
    m_loading = false;
    // Only a fresh condition leaves cmdDodaj enabled, so it gets written by the next Nowy or save
    // even if it is not touched.
    cmdDodaj->setEnabled(m_fresh.value(index));
}

// For example, condition 0 with operLog "Or" and kolumna "Nazwa" gives "1.\tlub Kolumna[Nazwa] "
// followed by the operator's and the value's descriptions; a fresh one gives "1.\tNowy
// warunek...".
QString dlgFiltrEdycja::conditionLine(int i) const
{
    const QString number = QString::number(i + 1) + QStringLiteral(".\t");
    if (m_fresh.value(i))
        return number + QStringLiteral("Nowy warunek...");
    const FilterCondition &c = m_conditions[i];
    return number + (c.operLog == QLatin1String("Or") ? QStringLiteral("lub ") : QStringLiteral("i "))
           + QStringLiteral("Kolumna[") + c.kolumna + QStringLiteral("] ") + OpisOperatora(c.operPor) + QLatin1Char(' ')
           + OpisWartosci(c.wartosc);
}

// The row is chosen while m_loading is set, so callers must call pokazWarunek themselves to show
// the condition.
void dlgFiltrEdycja::OdswiezWarunki(int current)
{
    m_loading = true;
    lstWarunek->clear();
    for (int i = 0; i < m_conditions.size(); ++i)
        lstWarunek->addItem(conditionLine(i));
    if (current >= 0 && current < lstWarunek->count())
        lstWarunek->setCurrentRow(current);
    m_loading = false;
}

// A Boolean column gives the chosen key, and Date and Number give trimmed text; Text is returned
// untrimmed, as typed.
QString dlgFiltrEdycja::currentValueInput() const
{
    switch (currentType()) {
    case FilterFieldType::Boolean: return cmbWartosc->currentData().toString();
    case FilterFieldType::Date: return datWartosc->text().trimmed();
    case FilterFieldType::Number: return numWartosc->text().trimmed();
    case FilterFieldType::Text: break;
    }
    return txtWartosc->text();
}

bool dlgFiltrEdycja::ZapiszWarunek()
{
    const int cur = lstWarunek->currentRow();
    // Returns false with no message when there is no current condition.
    if (m_conditions.isEmpty() || cur < 0 || cur >= m_conditions.size())
        return false;
    auto refuse = [this](const QString &msg) {
        MsgBox(msg, MsgButtons::Ok, MsgIcon::Exclamation, kBladWarunku, 1, this);
        return false;
    };
    const int column = cmbKolumna->currentIndex();
    if (column < 0 || column >= m_columns.size())
        return refuse(QStringLiteral("Wybierz kolumnę warunku filtru."));
    const QString op = cmbOperpor->currentData().toString();
    if (op.isEmpty())
        return refuse(QStringLiteral("Ustal operator porównania warunku."));
    const FilterFieldType type = m_columns[column].type;
    if (type == FilterFieldType::Date && datWartosc->isEnabled() && FilterOperatorTakesValue(op)) {
        // commit turns the typed text into the editor's value; an empty or unparsable date leaves
        // Value() null and is refused.
        if (!datWartosc->text().trimmed().isEmpty())
            datWartosc->commit();
        if (datWartosc->Value().isNull()) {
            refuse(QStringLiteral("Wprowadź dane do pola wartość."));
            datWartosc->setFocus();
            return false;
        }
    }
    // An empty number is not refused here; CheckFilterCondition decides on it.
    if (type == FilterFieldType::Number && FilterOperatorTakesValue(op) && !numWartosc->text().trimmed().isEmpty())
        numWartosc->commit();
    FilterCondition c;
    c.kolumna = cmbKolumna->currentText();
    c.pole = m_columns[column].field;
    c.operPor = op;
    c.operLog = cmbOperlog->currentData().toString();
    if (c.operLog.isEmpty())
        c.operLog = QStringLiteral("And");
    // The value is stored in its stored form, and cleared for an operator that takes none.
    c.wartosc = FilterStoredValue(type, op, currentValueInput());
    if (!FilterOperatorTakesValue(op))
        c.wartosc.clear();
    // When the check refuses, m_conditions is left as it was and the editors keep the user's
    // input.
    const QString msg = CheckFilterCondition(m_columns, c);
    if (!msg.isEmpty())
        return refuse(msg);
    // The condition is written and no longer fresh, the list is rebuilt on the same row, and the
    // filter becomes unsaved.
    m_conditions[cur] = c;
    m_fresh[cur] = false;
    OdswiezWarunki(cur);
    cmdDodaj->setEnabled(false);
    cmdZapisz->setEnabled(true);
    return true;
}

void dlgFiltrEdycja::cmdNowy_Click()
{
    // Pending edits of the shown condition are written before the list moves to the new row.
    if (cmdDodaj->isEnabled())
        ZapiszWarunek();
    entryEnable(true);
    FilterCondition c;
    c.operLog = QStringLiteral("And");
    m_conditions.append(c);
    m_fresh.append(true);
    // The new row is selected while m_loading is set, so it has to be shown explicitly.
    OdswiezWarunki(int(m_conditions.size()) - 1);
    pokazWarunek(int(m_conditions.size()) - 1);
    cmdUsun->setEnabled(true);
    cmbKolumna->setFocus();
    cmdDodaj->setEnabled(true);
}

void dlgFiltrEdycja::UsunWarunek()
{
    const int cur = lstWarunek->currentRow();
    if (cur < 0 || cur >= m_conditions.size())
        return;
    // The parallel vectors are shrunk together so that m_fresh stays index-aligned with
    // m_conditions.
    m_conditions.removeAt(cur);
    m_fresh.removeAt(cur);
    OdswiezWarunki(0);
    if (m_conditions.isEmpty()) {
        cmdUsun->setEnabled(false);
        cmdDodaj->setEnabled(false);
        entryEnable(false);
    } else {
        pokazWarunek(0);
    }
    // The filter changed: it can be saved (and Anuluj asks).
    cmdZapisz->setEnabled(true);
}

// The name is checked first; then unwritten condition edits are written, and a refused condition
// stops the save.
bool dlgFiltrEdycja::ZapiszFiltr()
{
    if (nazwa().isEmpty()) {
        MsgBox(QStringLiteral("Wprowadź nazwę filtra."), MsgButtons::Ok, MsgIcon::Information, kBladZapisu, 1, this);
        return false;
    }
    if (cmdDodaj->isEnabled() && !ZapiszWarunek())
        return false;
    QString error;
    // The old name is passed along so that a renamed filter is written under its new name.
    if (!SaveFilter(m_section, m_oldName, nazwa(), m_columns, m_conditions, error)) {
        MsgBox(error, MsgButtons::Ok, MsgIcon::Exclamation, kBladZapisu, 1, this);
        return false;
    }
    // Later saves in this dialog go to the name just written.
    m_oldName = nazwa();
    cmdZapisz->setEnabled(false);
    return true;
}

void dlgFiltrEdycja::cmdZapisz_Click()
{
    if (ZapiszFiltr())
        accept();
}

void dlgFiltrEdycja::cmdAnuluj_Click()
{
    // With cmdZapisz disabled there is nothing to save, so the dialog closes without asking.
    if (!cmdZapisz->isEnabled()) {
        QDialog::reject();
        return;
    }
    const MsgAnswer a = MsgBox(QStringLiteral("Dane filtra: ") + txtNazwa->text()
                                   + QStringLiteral(" zostały zmienione. Zapisać zmiany?"),
                               MsgButtons::YesNoCancel, MsgIcon::Question, QStringLiteral("Filtr"), 1, this);
    // Yes closes only when the save succeeds; Cancel keeps the dialog open.
    if (a == MsgAnswer::Yes) {
        if (ZapiszFiltr())
            accept();
    } else if (a == MsgAnswer::No) {
        QDialog::reject();
    }
}

// Esc and the window's close button go through the same unsaved-changes question as Anuluj.
void dlgFiltrEdycja::reject() { cmdAnuluj_Click(); }

} // namespace lumo
