#pragma once
// The user's layout of a list window kept per screen width: column widths
// and visibility and the row height ("Kol " + caption), the widths of the
// bands of its bar ("Bar " + caption), each under a subkey named by the
// screen width in pixels, in twips as the old program wrote them.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace lumo {

class ListGrid;

// The screen width in pixels the layout is kept for (tests replace it).
int ScreenWidthPx();
std::function<int()> setScreenWidthSource(std::function<int()> source);

// Twips of the grid's screen and back.
int PxToTwips(const QWidget *w, int px);
int TwipsToPx(const QWidget *w, int twips);

// The number at the start of a stored text, "." as the decimal sign,
// rounded half to even; 0 when there is none.
int StoredNumber(const QString &text);

void ColumnsSetWidth(ListGrid *grid, const QString &name);
void ColumnsSaveWidth(ListGrid *grid, const QString &name, const QString &opcja);
// bands: the bar's bands in order (fixed-width widgets); rows: the band rows
// the window is designed for; bar: the bar holding them (its width tells
// whether the bands still fit).
void BarsSetWidth(const QList<QWidget *> &bands, const QString &name, int rows, QWidget *bar = nullptr);
// The stored widths of the bands in pixels, 0 where none is stored.
QList<int> BarsStoredWidths(const QList<QWidget *> &bands, const QString &name);
void BarsSaveWidth(const QList<QWidget *> &bands, const QString &name);

} // namespace lumo
