/*
 * Keeps the list commands of the main window in step with the list windows, through one
 * process-wide host pointer set by setListHost; without a host every helper leaves menus, buttons,
 * status and progress alone. Activation changes call KarDeactivate on the list window left and
 * KarActivate on the one entered. The sorting helpers rewrite an order text of 1-based column
 * numbers ("3 DESC, 1 ASC") on header clicks: Ctrl extends the order, and a special column swaps
 * the default order. Copying builds tab-separated text with a caption line, drives the shared
 * progress counter, and checks for Escape through a probe that setEscapeProbe can replace.
 */
#include "lists/listcommands.h"

#include "controls/escapewatch.h"
#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/login.h"
#include "core/orderedwalk.h"
#include "core/textorder.h"
#include "lists/listgrid.h"
#include "lists/listhost.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"
#include "platform/desktop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QWidget>
#include <sqlcipher/sqlite3.h>

namespace lumo {

namespace {

// Null until setListHost is called.
ListHost *g_host = nullptr;
// When set, KarCopyRows asks this for an Escape press instead of creating its own EscapeWatch.
EscapeProbe g_escapeProbe;
// The value the next ProgresStep shows; after ProgresInit(0, n) the first step shows 0.
int g_progres = 0;

// Names the host does not know are passed over.
void setAction(const QString &name, bool on)
{
    if (g_host)
        if (QAction *a = g_host->listCommand(name))
            a->setEnabled(on);
}

// The button is looked up by its tip text.
void setButton(const QString &tip, bool on)
{
    if (g_host)
        if (QAction *a = g_host->listToolButton(tip))
            a->setEnabled(on);
}

} // namespace

ListHost *listHost() { return g_host; }

// Returns the previous host so a caller can put it back after a temporary swap.
ListHost *setListHost(ListHost *host)
{
    ListHost *old = g_host;
    g_host = host;
    return old;
}

ListWindow *AsListWindow(QWidget *w) { return w ? dynamic_cast<ListWindow *>(w) : nullptr; }

void ListWindowActivationChanged(QWidget *previous, QWidget *current)
{
    // Only a real change deactivates, so re-entering the same window does not run KarDeactivate
    // before KarActivate.
    if (previous != current)
        if (ListWindow *p = AsListWindow(previous))
            p->KarDeactivate();
    if (ListWindow *c = AsListWindow(current))
        c->KarActivate();
}

// ---------------------------------------------------------------- command state

void KarMenuEnable(bool enabled, bool sumShown)
{
    for (const char *name :
         {"mnuKarZnajdz", "mnuEdycjaZaznaczWiersze", "mnuEdycjaKopiujWiersze", "mnuEdycjaKopiujAdres"})
        setAction(QString::fromLatin1(name), enabled);
    KarPrintEnable(enabled);
    KarSumEnable(enabled, sumShown);
    KarFilterEnable(enabled);
}

void KarPrintEnable(bool enabled)
{
    // Read-only users lose printing even when enabled, and level "P+W" then overrides both, so
    // such a user can print even with no list active.
    bool state = enabled;
    if (UserReadOnly())
        state = false;
    if (BaseUser().level == QLatin1String("P+W"))
        state = true;
    setAction(QStringLiteral("mnuBazaDrukuj"), state);
    setAction(QStringLiteral("mnuRSDrukuj"), state);
    setButton(QStringLiteral("Drukuj..."), state);
}

void KarFilterEnable(bool enabled)
{
    setAction(QStringLiteral("mnuKarFiltr"), enabled);
    setAction(QStringLiteral("mnuRSFiltr"), enabled);
    setButton(QStringLiteral("Filtr..."), enabled);
}

void KarSumEnable(bool enabled, bool sumShown)
{
    setAction(QStringLiteral("mnuKarSumuj"), enabled);
    setAction(QStringLiteral("mnuRSSumuj"), enabled);
    if (g_host) {
        if (QAction *b = g_host->listToolButton(QStringLiteral("Sumuj"))) {
            b->setEnabled(enabled);
            // A disabled Sumuj button is also unpressed, so it never stays down for a list that
            // cannot sum.
            if (!enabled)
                b->setChecked(false);
        }
        // Both menu items show as checked only when enabled and sumShown are both true.
        for (const char *name : {"mnuKarSumuj", "mnuRSSumuj"}) {
            if (QAction *a = g_host->listCommand(QString::fromLatin1(name))) {
                a->setCheckable(true);
                a->setChecked(enabled && sumShown);
            }
        }
    }
}

void GridSumMenuSync()
{
    if (!g_host)
        return;
    ListWindow *w = AsListWindow(g_host->activeListWindow());
    // Only windows whose list widget name starts with "kar" are synced; for others the button
    // keeps its state.
    if (!w || !w->listWidget()->objectName().startsWith(QLatin1String("kar")))
        return;
    QAction *b = g_host->listToolButton(QStringLiteral("Sumuj"));
    if (w->offers(ListMember::KarSumuj)) {
        if (QAction *a = g_host->listCommand(QStringLiteral("mnuKarSumuj"))) {
            a->setCheckable(true);
            a->setChecked(w->sumShown());
        }
        if (b) {
            b->setEnabled(true);
            b->setCheckable(true);
            b->setChecked(w->sumShown());
        }
        return;
    }
    // The list offers no summing: the button is unpressed and disabled, and the menu item keeps
    // its state.
    if (b) {
        b->setChecked(false);
        b->setEnabled(false);
    }
}

ListWindow *ActiveListWindow()
{
    QWidget *w = g_host ? g_host->activeListWindow() : nullptr;
    // Without a host, or when it has no active list window, the application's active window is
    // tried; a non-list window gives null.
    if (!w && qApp)
        w = QApplication::activeWindow();
    return AsListWindow(w);
}

ListWindow *KarTargetForm()
{
    // A visible list window whose name starts with "daj" is taken before the active one, the first
    // one in LoadedWindows order.
    for (QWidget *w : LoadedWindows())
        if (w && w->objectName().left(3) == QLatin1String("daj") && w->isVisible())
            if (ListWindow *l = AsListWindow(w))
                return l;
    return ActiveListWindow();
}

// ---------------------------------------------------------------- status and progress

void FiltrStatusShow(const QString &filterWhere, const QString &filterName, QWidget *window)
{
    Q_UNUSED(filterWhere)
    if (g_host) {
        if (filterName.isEmpty()) {
            g_host->setListStatusText(QString());
            g_host->setFilterIndicator(false);
        } else {
            // Updates are restored to their earlier state, not simply switched on again.
            const bool updates = window && window->updatesEnabled();
            if (window)
                window->setUpdatesEnabled(false);
            g_host->setFilterIndicator(true);
            g_host->setListStatusText(QStringLiteral("Filtr: ") + filterName);
            if (window)
                window->setUpdatesEnabled(updates);
        }
    }
    // Runs in both branches, after the status change, so the sum controls match the active list.
    GridSumMenuSync();
}

void ProgresInit(int min, int max)
{
    g_progres = min;
    if (QProgressBar *p = g_host ? g_host->listProgressBar() : nullptr) {
        p->setMinimum(min);
        // A maximum below min is raised to min.
        p->setMaximum(qMax(min, max));
        p->setValue(min);
    }
}

void ProgresStep()
{
    if (QProgressBar *p = g_host ? g_host->listProgressBar() : nullptr)
        if (g_progres <= p->maximum())
            p->setValue(g_progres);
    ++g_progres;
}

void ProgresEnd()
{
    if (QProgressBar *p = g_host ? g_host->listProgressBar() : nullptr) {
        g_progres = p->minimum();
        p->setValue(p->minimum());
    }
}

// ---------------------------------------------------------------- marking

void KarMarkAll(ListWindow *w)
{
    // With no window given, the active list window is marked.
    if (!w)
        w = ActiveListWindow();
    ListGrid *grid = w ? w->grid() : nullptr;
    if (!grid || !w->DataSource()) {
        ErrorReport(QStringLiteral("KarMarkAll"),
                    AppError{91, QStringLiteral("Lumo"), QStringLiteral("Brak aktywnego okna z listą.")});
        StatusText(QString());
        return;
    }
    BusyCursor busy;
    StatusText(QStringLiteral("Zaznaczanie wierszy..."));
    // The scroll position and current row are saved before marking and restored after it.
    const int first = grid->firstVisibleRow();
    const int current = grid->currentRow();
    try {
        // An Error part way through is swallowed; the view is restored either way.
        grid->markAll();
    } catch (const Error &) {
        // passed over: the rows read so far stay marked
    }
    grid->setFirstVisibleRow(first);
    grid->setCurrentRow(current);
    StatusText(QString());
}

void GridRowSelect(ListGrid *grid, int y)
{
    if (!grid)
        return;
    const int row = grid->rowAt(y);
    // A negative row means no row at y, and nothing changes.
    if (row < 0)
        return;
    grid->setCurrentRow(row);
    grid->markRow(row);
}

// ---------------------------------------------------------------- sorting

bool CtrlHeld() { return qApp && (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier); }

namespace {

// The items of an order text (the commas outside brackets and quotes),
// none empty.
QStringList orderItems(const QString &order)
{
    QStringList items = SqlItems(order);
    items.removeAll(QString());
    return items;
}

bool isDescItem(const QString &item) { return item.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive); }

// The column an item names ("12 DESC" -> 12); 0 when it names an expression.
int itemColumn(const QString &item)
{
    // Only a bare number with an optional ASC or DESC matches; "nazwa DESC" gives 0, and "0" also
    // gives 0.
    static const QRegularExpression re(QStringLiteral("^(\\d+)(\\s+(ASC|DESC))?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(item.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString ascending(const QString &defaultOrder)
{
    QString s = defaultOrder;
    // Case-sensitive and replaces every occurrence, also inside a longer word.
    s.replace(QLatin1String("DESC"), QLatin1String("ASC"));
    return s;
}

// Where the run of items sub stands in items; -1 when not there.
int findRun(const QStringList &items, const QStringList &sub)
{
    if (sub.isEmpty())
        return -1;
    // Items are compared without case, so "2 desc" matches "2 DESC".
    for (int i = 0; i + sub.size() <= items.size(); ++i) {
        bool same = true;
        for (int j = 0; j < sub.size() && same; ++j)
            same = items[i + j].compare(sub[j], Qt::CaseInsensitive) == 0;
        if (same)
            return i;
    }
    return -1;
}

} // namespace

void GridOrderBy(QString &order, int colIndex, int selStartCol, int selEndCol, int specialCol,
                 const QString &defaultOrder, bool ctrl)
{
    BusyCursor busy;
    // Acts only on a click on one selected column; a range selection or a negative index leaves
    // order unchanged.
    if (colIndex != selStartCol || colIndex != selEndCol || colIndex < 0)
        return;
    const int n = colIndex + 1;
    const QString num = QString::number(n);
    const QString ascDefault = ascending(defaultOrder);
    QStringList items = orderItems(order);
    const bool special = colIndex == specialCol;

    if (!ctrl) {
        // The whole order is replaced: any descending item gives the ascending default, otherwise
        // the default. With default "1 DESC", clicks alternate "1 ASC" and "1 DESC".
        if (special) {
            bool anyDesc = false;
            for (const QString &i : items)
                anyDesc = anyDesc || isDescItem(i);
            order = anyDesc ? ascDefault : defaultOrder;
            return;
        }
        // The column's own item decides: ascending now gives descending.
        int at = -1;
        for (int i = 0; i < items.size() && at < 0; ++i)
            if (itemColumn(items[i]) == n)
                at = i;
        // Other items are dropped: order "3 ASC, 1 ASC" with a click on index 2 gives "3 DESC"; "3
        // DESC" or no item for column 3 gives "3 ASC".
        order = at >= 0 && !isDescItem(items[at]) ? num + QStringLiteral(" DESC") : num + QStringLiteral(" ASC");
        return;
    }

    // With Ctrl the default run is swapped in place for its ascending form or back, or appended
    // when neither is found; other items stay. When the default has no DESC, both forms are equal
    // and the second branch writes the same items back.
    if (special) {
        const QStringList def = orderItems(defaultOrder);
        const QStringList asc = orderItems(ascDefault);
        int at = findRun(items, def);
        if (at >= 0 && def != asc) {
            for (int j = 0; j < def.size(); ++j)
                items[at + j] = asc[j];
        } else if ((at = findRun(items, asc)) >= 0) {
            for (int j = 0; j < asc.size(); ++j)
                items[at + j] = def[j];
        } else {
            items += def;
        }
        order = items.join(QStringLiteral(", "));
        return;
    }
    bool found = false;
    // Example: "1 ASC" and Ctrl-click on index 2 gives "1 ASC, 3 ASC", a second Ctrl-click "1 ASC,
    // 3 DESC".
    for (QString &i : items) {
        if (itemColumn(i) == n) {
            i = num + (isDescItem(i) ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
            found = true;
        }
    }
    if (!found)
        items << num + QStringLiteral(" ASC");
    order = items.join(QStringLiteral(", "));
}

QString SanitizeOrder(const QString &order, int columns, const QString &defaultOrder)
{
    // The order is kept only when each item is a column number within 1..columns or an item of the
    // default in either direction; otherwise, or when empty, the default is returned. With 4
    // columns, "5 ASC" gives the default.
    const QStringList def = orderItems(defaultOrder);
    const QStringList items = orderItems(order);
    if (items.isEmpty())
        return defaultOrder;
    const QStringList asc = orderItems(ascending(defaultOrder));
    for (const QString &i : items) {
        const int c = itemColumn(i);
        if (c >= 1 && c <= columns)
            continue;
        bool known = false;
        for (const QString &d : def + asc)
            known = known || d.compare(i, Qt::CaseInsensitive) == 0;
        if (!known)
            return defaultOrder;
    }
    return order;
}

QString ListReadOrder(sqlite3_stmt *probe, const QString &order, const QVector<ColumnKind> &kinds)
{
    // Columns with no source table (computed expressions) whose grid kind is Text also count as
    // text before PolishTextOrder rewrites the order.
    QVector<bool> texts = TextColumnsOf(probe);
    for (int i = 0; i < texts.size() && i < kinds.size(); ++i)
        if (!sqlite3_column_table_name(probe, i) && kinds[i] == ColumnKind::Text)
            texts[i] = true;
    return PolishTextOrder(order, texts);
}

// ---------------------------------------------------------------- copying

QString ClipboardCell(const QString &shown)
{
    QString s = shown;
    // Pairs go first so "\r\n" becomes one space, not two; ".\r" also loses its point.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1String("\n\r"), QLatin1String(" "));
    s.replace(QLatin1String(".\r"), QLatin1String(" "));
    // A lone CR or LF would still break the line in the receiving program.
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

EscapeProbe setEscapeProbe(EscapeProbe probe)
{
    // The old probe is returned so a caller can restore it.
    EscapeProbe old = std::move(g_escapeProbe);
    g_escapeProbe = std::move(probe);
    return old;
}

namespace {} // namespace

QString KarCopyRows(ListWindow *w)
{
    StatusText(QStringLiteral("Kopiowanie wierszy do schowka...."));
    ListGrid *grid = w ? w->grid() : nullptr;
    ListModel *model = w ? w->DataSource() : nullptr;
    if (!grid || !model) {
        StatusText(QString());
        return QString();
    }
    QPointer<ListGrid> guard(grid);
    BusyCursor busy;
    // The rows as the file holds them now: rows another station changed or
    // deleted since the list was read are copied as they are (or not at all).
    w->rereadIfChanged();
    const int first = grid->firstVisibleRow();
    const int current = grid->currentRow();
    const int cols = model->columnCount();
    QString text;
    // Each caption, the last included, is followed by a tab; rows use the same form, each line
    // ending in CRLF.
    for (int c = 0; c < cols; ++c)
        text += model->caption(c) + QLatin1Char('\t');
    text += QLatin1String("\r\n");

    auto appendRow = [&](int row) {
        for (int c = 0; c < cols; ++c)
            text += ClipboardCell(model->plainText(row, c)) + QLatin1Char('\t');
        text += QLatin1String("\r\n");
    };

    try {
        const int total = model->totalRows();
        // When every row is marked, all rows are walked by index, with Escape checks and a status
        // line every 500 rows; otherwise only the marked rows are copied.
        if (total == grid->markedCount()) {
            ProgresInit(0, total);
            std::unique_ptr<EscapeWatch> watch;
            // Without an installed probe, an EscapeWatch lives for this copy only.
            if (!g_escapeProbe)
                watch = std::make_unique<EscapeWatch>();
            int copied = 0;
            for (int r = 0; r < total; ++r) {
                appendRow(r);
                ProgresStep();
                const bool esc = g_escapeProbe ? g_escapeProbe() : watch->takePressed();
                // The row is already appended, so answering Yes keeps it in the text but leaves it
                // out of the count.
                if (esc
                    && desktop().message({QStringLiteral("Przerwać kopiowanie wierszy?"),
                                          QStringLiteral("kopiowanie wierszy do schowka"), MsgButtons::YesNo,
                                          MsgIcon::Question, 2, w->listWidget()})
                           == MsgAnswer::Yes)
                    break;
                ++copied;
                if (copied % 500 == 0 || copied == total)
                    StatusText(QStringLiteral("Kopiowanie wierszy do schowka %1/%2 - naciśnij ESC aby przerwać")
                                   .arg(copied)
                                   .arg(total));
                // The guard becomes null if the grid is destroyed during the message or status
                // updates; the grid is then never touched again.
                if (!guard)
                    break;
            }
            if (guard)
                grid->clearMarks();
        } else {
            // The marked documents where they stand now, in marking order.
            const QList<int> rows = grid->markedRows();
            ProgresInit(0, int(rows.size()));
            for (int row : rows) {
                if (!guard)
                    break;
                // Each marked row is made current before it is copied.
                grid->setCurrentRow(row);
                appendRow(row);
                ProgresStep();
            }
            if (guard)
                grid->clearMarks();
        }
    } catch (const Error &) {
        // passed over: the rows copied so far go to the clipboard
    }
    if (guard) {
        grid->setFirstVisibleRow(first);
        grid->setCurrentRow(current);
    }
    // Without an application nothing reaches the clipboard, but the text, even a partial copy, is
    // still returned.
    if (qApp)
        QGuiApplication::clipboard()->setText(text);
    ProgresEnd();
    StatusText(QString());
    return text;
}

// Copies from the active list window; with none, only the status text is touched.
void KarCopyRows() { KarCopyRows(ActiveListWindow()); }

} // namespace lumo
