#pragma once
// Colour numbers as the settings and the colour pickers keep them: 0x00BBGGRR
// for a colour, or a system colour (the high bit set and the colour's index
// in the low byte, e.g. -2147483624 the tooltip background).
#include <QColor>

namespace lumo {
QColor ColorFromNumber(qint64 number);
qint64 ColorToNumber(const QColor &c);
// System colours used by the program.
constexpr qint64 SysColorWindowFrame = -2147483642; // 0x80000006
constexpr qint64 SysColorWindow = -2147483643;      // 0x80000005
constexpr qint64 SysColorWindowText = -2147483640;  // 0x80000008
constexpr qint64 SysColorInfoBack = -2147483624;    // 0x80000018
} // namespace lumo
