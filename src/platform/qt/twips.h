#pragma once
// The old forms measured in twips: 1440 to the inch, on the widget's logical
// DPI (horizontal for x and widths, vertical for y and heights), rounded.
#include <QWidget>
#include <QtMath>

namespace lumo {

inline int TwipsToPixelsX(const QWidget *w, int twips) { return qRound(twips * w->logicalDpiX() / 1440.0); }
inline int TwipsToPixelsY(const QWidget *w, int twips) { return qRound(twips * w->logicalDpiY() / 1440.0); }

} // namespace lumo
