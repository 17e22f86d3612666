#pragma once
// The procedures every list window shares: the state of the main window's
// list commands, marking, sorting by header clicks, copying rows to the
// clipboard, the progress bar and the filter name in the status bar.
#include <QString>
#include <QVector>
#include <functional>

class QWidget;
struct sqlite3_stmt;

namespace lumo {

class ListGrid;
enum class ColumnKind;
class ListWindow;

// ---- command state (failures passed over) ----
void KarMenuEnable(bool enabled, bool sumShown);
void KarPrintEnable(bool enabled);
void KarFilterEnable(bool enabled);
void KarSumEnable(bool enabled, bool sumShown);
// The sum command's check mark and toolbar button from the active window.
void GridSumMenuSync();

// The first visible loaded window whose name begins with "daj", else the
// main window's active child (else the application's active window).
ListWindow *KarTargetForm();
// The window marking, copying and summing act on.
ListWindow *ActiveListWindow();

// ---- marking ----
// Marks every row of the window (the active one when none is given).
void KarMarkAll(ListWindow *w = nullptr);
// The row under y becomes current and is marked.
void GridRowSelect(ListGrid *grid, int y);

// ---- sorting ----
bool CtrlHeld();
// The order after a header click on column colIndex (0-based). The order is
// read as a list of items ("2 ASC, 12 DESC" or the default expressions):
// a click on column 2 looks at the item "2 ..." only.
void GridOrderBy(QString &order, int colIndex, int selStartCol, int selEndCol, int specialCol,
                 const QString &defaultOrder, bool ctrl = CtrlHeld());
// An order text safe to put after ORDER BY: every item a column position
// 1..columns (with ASC or DESC) or an item of the default order; anything
// else (for example a stored setting changed by hand) gives the default.
QString SanitizeOrder(const QString &order, int columns, const QString &defaultOrder);
// The order as the list reads it: each item naming a text column by its
// position collated in Polish ("3 DESC" gives "3 COLLATE PL DESC",
// core/textorder.h). A text column is a table's text column of the list's
// select (`probe`, prepared), or a column no table gives (an expression, a
// subquery's) that the window shows as a text (`kinds`).
QString ListReadOrder(sqlite3_stmt *probe, const QString &order, const QVector<ColumnKind> &kinds);

// ---- copying ----
// Copies the marked rows of w (or all rows when every row is marked, which
// includes an empty list) to the clipboard; the window is the one the command
// was given in, never another. Returns the text put on the clipboard.
QString KarCopyRows(ListWindow *w);
void KarCopyRows(); // the active window
// A cell's text on the clipboard: line breaks and tabs become blanks.
QString ClipboardCell(const QString &shown);
// Asked after every copied row of a full copy: true when Escape was pressed.
// Tests replace it; returns the previous probe (empty: the keyboard).
using EscapeProbe = std::function<bool()>;
EscapeProbe setEscapeProbe(EscapeProbe probe);

// ---- progress bar of the main window ----
void ProgresInit(int min, int max);
void ProgresStep();
void ProgresEnd();

// ---- status ----
// Shows "Filtr: " + name in the status bar (or clears it) and syncs the sum command.
void FiltrStatusShow(const QString &filterWhere, const QString &filterName, QWidget *window);

} // namespace lumo
