/*
 * Converts stored colour numbers to QColor and back; system colours resolve through the current
 * application palette.
 */
#include "controls/olecolor.h"

#include <QApplication>
#include <QPalette>

namespace lumo {

QColor ColorFromNumber(qint64 number)
{
    const quint32 n = quint32(number);
    // The low byte picks the palette role: 0x80000018 has low byte 24, giving ToolTipBase; an
    // index not listed gives Window.
    if (n & 0x80000000u) {
        const QPalette p = QApplication::palette();
        switch (n & 0xFF) {
        case 5: return p.color(QPalette::Base);
        case 6: return p.color(QPalette::Shadow);
        case 8: return p.color(QPalette::Text);
        case 15: return p.color(QPalette::Button);
        case 18: return p.color(QPalette::ButtonText);
        case 13: return p.color(QPalette::Highlight);
        case 14: return p.color(QPalette::HighlightedText);
        case 23: return p.color(QPalette::ToolTipText);
        case 24: return p.color(QPalette::ToolTipBase);
        default: return p.color(QPalette::Window);
        }
    }
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

// Alpha is dropped and the high bit is never set, so a system colour comes back as its resolved
// RGB.
qint64 ColorToNumber(const QColor &c) { return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16); }

} // namespace lumo
