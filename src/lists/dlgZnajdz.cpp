/*
 * Runs a modeless find dialog, one at a time, tracked by a guarded global. A search walks the
 * target model row by row from the grid's current row, compares upper-cased cell texts with the
 * typed text, and makes the hit the current, marked row of the grid. The window, grid and model
 * are held through QPointers taken at construction, and the search rechecks them because it pumps
 * the event loop and the window can close meanwhile. m_searching and m_stop link the search to
 * Anuluj, Escape and the close button: during a search these only ask it to stop, otherwise they
 * close the dialog. The quick-search box is read from the program settings and written back when
 * the dialog is destroyed.
 */
#include "lists/dlgZnajdz.h"

#include "core/apperror.h"
#include "core/reg.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace lumo {

namespace {
// Goes null when the dialog is deleted on close, so the next ShowFindDialog builds a new one.
QPointer<dlgZnajdz> g_find;
const QString kQuick = QStringLiteral("Szybkie wyszukiwanie");
} // namespace

namespace {
// An amount matches as the list shows it ("1 234,50") and as the user types
// it, without the grouping ("1234,50").
bool matches(const ListModel *model, int row, int column, const QString &needle)
{
    // The needle arrives upper-cased; upper-casing the cell text too makes the comparison ignore
    // case.
    const QString text = model->cellText(row, column).toUpper();
    if (text.contains(needle))
        return true;
    if (model->kind(column) != ColumnKind::Money)
        return false;
    QString plain = text;
    // Drops plain, no-break and narrow no-break spaces, so "1 234,50" becomes "1234,50" and a
    // typed "1234,5" matches; the needle itself is left as typed.
    plain.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    return plain.contains(needle);
}
} // namespace

dlgZnajdz::dlgZnajdz(ListWindow &target, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("dlgZnajdz"));
    setWindowTitle(QStringLiteral("Znajdź w tablicy"));
    m_target = &target;
    m_targetWidget = target.listWidget();
    // Grid and model are taken once; a model the window swaps in later is not followed.
    m_grid = target.grid();
    m_model = target.DataSource();

    auto *labSzukaj = new QLabel(QStringLiteral("&Znajdź tekst:"), this);
    labSzukaj->setObjectName(QStringLiteral("labSzukaj"));
    txtSzukaj = new QLineEdit(this);
    txtSzukaj->setObjectName(QStringLiteral("txtSzukaj"));
    labSzukaj->setBuddy(txtSzukaj);
    auto *labKolumna = new QLabel(QStringLiteral("&w kolumnie:"), this);
    labKolumna->setObjectName(QStringLiteral("labKolumna"));
    cmbKolumna = new QComboBox(this);
    cmbKolumna->setObjectName(QStringLiteral("cmbKolumna"));
    labKolumna->setBuddy(cmbKolumna);
    cbUkryj = new QCheckBox(QStringLiteral("Szybkie wyszukiwanie (ukryj animację)"), this);
    cbUkryj->setObjectName(QStringLiteral("cbUkryj"));
    cmdSzukaj = new QPushButton(QStringLiteral("Znajdź"), this);
    cmdSzukaj->setObjectName(QStringLiteral("cmdSzukaj"));
    cmdSzukaj->setDefault(true);
    cmdAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    cmdAnuluj->setObjectName(QStringLiteral("cmdAnuluj"));
    prgSzukaj = new QProgressBar(this);
    prgSzukaj->setObjectName(QStringLiteral("prgSzukaj"));
    prgSzukaj->setAccessibleName(QStringLiteral("Postęp wyszukiwania"));
    prgSzukaj->setTextVisible(false);
    prgSzukaj->setMaximumHeight(10);
    prgSzukaj->setVisible(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(labSzukaj, 0, 0);
    grid->addWidget(txtSzukaj, 0, 1);
    grid->addWidget(cmdSzukaj, 0, 2);
    grid->addWidget(labKolumna, 1, 0);
    grid->addWidget(cmbKolumna, 1, 1);
    grid->addWidget(cmdAnuluj, 1, 2);
    grid->addWidget(cbUkryj, 2, 1, 1, 2);
    grid->addWidget(prgSzukaj, 3, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 200);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdSzukaj, &QPushButton::clicked, this, [this] { cmdSzukaj_Click(); });
    connect(cmdAnuluj, &QPushButton::clicked, this, [this] { cmdAnuluj_Click(); });

    // The columns: "... (wszystkie)" and the grid's captions.
    cmbKolumna->addItem(QStringLiteral("... (wszystkie)"), -1);
    // Each item carries its model column as data, the first carries -1, which cmdSzukaj_Click
    // reads as all columns.
    if (m_model)
        for (int i = 0; i < m_model->columnCount(); ++i)
            cmbKolumna->addItem(m_model->headerData(i, Qt::Horizontal).toString(), i);
    cmbKolumna->setCurrentIndex(0);

    bool ok = false;
    // Only a stored value that parses to exactly 1 checks the box; anything unreadable leaves it
    // unchecked.
    const int quick = RegParProgRead(kQuick, QStringLiteral("0")).trimmed().toInt(&ok);
    cbUkryj->setChecked(ok && quick == 1);
}

dlgZnajdz::~dlgZnajdz() { RegParProgSave(kQuick, cbUkryj->isChecked() ? QStringLiteral("1") : QStringLiteral("0")); }

ListWindow *dlgZnajdz::target() const { return targetAlive() ? m_target : nullptr; }

bool dlgZnajdz::targetAlive() const { return m_targetWidget && m_grid && m_model; }

bool dlgZnajdz::cmdSzukaj_Click()
{
    // processEvents in the loop can deliver another click on Znajdź; this guard makes that click
    // return false instead of nesting a second search.
    if (m_searching)
        return false;
    if (!targetAlive()) {
        ErrorReport(QStringLiteral("Znajdź"),
                    Error(ErrNo::General, QStringLiteral("Lumo"),
                          QStringLiteral("Okno, w którym miało być prowadzone wyszukiwanie, zostało zamknięte.")));
        return false;
    }
    const bool quick = cbUkryj->isChecked();
    // The busy cursor exists only in quick mode and is released when the function returns.
    std::optional<BusyCursor> busy;
    if (quick)
        busy.emplace();
    m_searching = true;
    m_stop = false;
    bool found = false;
    ListGrid *grid = m_grid;
    ListModel *model = m_model;

    // Rows are read a page at a time as the search reaches them (and the
    // list's keys not yet read once it reaches their end).
    auto rowExists = [this](int r) {
        if (!m_model)
            return false;
        if (r >= m_model->rowCount() && !m_model->keysComplete())
            m_model->completeKeys();
        return r < m_model->rowCount();
    };

    // Rows without a key yet (after Ctrl+End) are given theirs first: the
    // search goes through the rows in order from the current one.
    if (model->hasGap())
        model->completeKeys();
    // A negative current row (none) starts the search at row 0.
    int row = grid->currentRow();
    if (row < 0)
        row = 0;
    // After a run off the end, with the current row still the remembered last row, the start goes
    // past the end so the restart question comes up. Otherwise, if the current row is the last
    // marked one, e.g. a hit at row 7, the search starts at row 8, so the same hit is not found
    // again.
    if (m_atEnd && row == m_atEndRow)
        row = model->rowCount();
    else if (!grid->markedRows().isEmpty() && grid->markedRows().last() == row)
        row += 1; // where the previous hit left the list
    m_atEnd = false;

    // On No, row stays past the end, the loop does not run, and the not-found branch below sets
    // m_atEnd again and beeps.
    if (!rowExists(row)) {
        const MsgAnswer a = MsgBox(QStringLiteral("Osiągnięty został ostatni wiersz tabeli. Chcesz rozpocząć "
                                                  "przesukiwanie od początku tabeli?"),
                                   MsgButtons::YesNo, MsgIcon::Question, QString(), 1, this);
        if (a == MsgAnswer::Yes)
            row = 0;
    }

    const QString needle = txtSzukaj->text().toUpper();
    const int chosen = cmbKolumna->currentData().toInt();
    QList<int> columns;
    if (chosen >= 0)
        columns << chosen;
    else
        for (int c = 0; c < model->columnCount(); ++c)
            columns << c;

    // The pages after the one searched are read ahead while the file is
    // free, so that another station's commit does not stop the search.
    ListModel::ReadingAhead ahead(model);
    QElapsedTimer slice;
    slice.start();
    bool longRun = false;
    while (!found && !m_stop && targetAlive() && rowExists(row)) {
        for (int c : columns) {
            // Null cells are skipped without being compared.
            if (model->value(row, c).isNull())
                continue;
            if (matches(model, row, c, needle)) {
                found = true;
                break;
            }
        }
        if (found)
            break;
        ++row;
        // The clock is read after each row; every m_sliceMs (50 by default) the bar is updated, in
        // normal mode the grid's current row moves along as animation, and events are pumped so
        // Anuluj can set m_stop.
        if (slice.elapsed() >= m_sliceMs) {
            // A long search: show how far it got and let "Anuluj" and Escape through.
            if (!longRun) {
                longRun = true;
                prgSzukaj->setVisible(true);
            }
            // The range is set again each time because rowCount grows as further rows are read.
            prgSzukaj->setRange(0, model->rowCount());
            prgSzukaj->setValue(qMin(row, model->rowCount()));
            if (!quick && row < model->rowCount())
                grid->setCurrentRow(row);
            QApplication::processEvents();
            if (m_hook)
                m_hook();
            slice.restart();
        }
    }
    prgSzukaj->setVisible(false);
    if (targetAlive()) {
        if (found) {
            grid->setCurrentRow(row);
            grid->markRow(row);
        } else {
            // Not found and not stopped: the last row becomes current and m_atEnd is set, so the
            // next search starts past the end and asks about restarting. Stopped: the row reached
            // becomes current.
            if (!m_stop && model->rowCount() > 0) {
                // Ran off the end: the next search asks about starting again.
                m_atEnd = true;
                m_atEndRow = model->rowCount() - 1;
                grid->setCurrentRow(m_atEndRow);
            } else if (m_stop && row < model->rowCount()) {
                grid->setCurrentRow(row);
            }
            // The beep sounds for both a miss and a stopped search.
            QApplication::beep();
        }
    }
    m_searching = false;
    return found;
}

void dlgZnajdz::cmdAnuluj_Click()
{
    // The running loop notices m_stop after its current processEvents call returns and leaves at
    // the next check.
    if (m_searching)
        m_stop = true;
    else
        QDialog::reject(); // hides the dialog, which then goes away
}

// Escape, and the closing of the window once it is allowed, come here.
void dlgZnajdz::reject() { cmdAnuluj_Click(); }

// Closing during a search is refused and turned into a stop request; a later close goes through.
void dlgZnajdz::closeEvent(QCloseEvent *e)
{
    if (m_searching) {
        m_stop = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

dlgZnajdz *ShowFindDialog(ListWindow &target, QWidget *owner)
{
    // An open dialog is reused as it is, even when target is another window.
    if (g_find) {
        g_find->show();
        g_find->raise();
        g_find->activateWindow();
        return g_find;
    }
    if (!owner && target.listWidget())
        owner = target.listWidget()->window();
    auto *d = new dlgZnajdz(target, owner);
    // Deleted on close, which also nulls g_find.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(false);
    g_find = d;
    d->show();
    return d;
}

dlgZnajdz *FindDialog() { return g_find; }

void CloseFindDialog()
{
    // close() passes through closeEvent, so a running search is stopped and the dialog stays open.
    if (g_find)
        g_find->close();
}

} // namespace lumo
