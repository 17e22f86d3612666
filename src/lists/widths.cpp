/*
 * Saves and restores a list window's column widths, hidden columns and row height, and the widths
 * of its bar's bands, in the settings store under ProgramKey. Each layout sits under a subkey
 * named by ScreenWidthPx, so every screen width keeps its own layout. Values are stored as twips
 * and converted to pixels through the widget's logical DPI. StoredNumber parses each stored text.
 * The "Kol " flag value decides whether column widths are applied at all, and it is reset to "0"
 * when reading or writing fails.
 */
#include "lists/widths.h"

#include "core/apperror.h"
#include "core/reg.h"
#include "lists/listgrid.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace lumo {

namespace {

// When this is set, for example by a test, it replaces the primary screen's width.
std::function<int()> g_screenWidth;

QString kolKey(const QString &name) { return ProgramKey() + QStringLiteral("\\Kol ") + name; }
// With a 1920 px screen and the caption X this gives ProgramKey\Kol X\1920.
QString kolSubKey(const QString &name) { return kolKey(name) + QLatin1Char('\\') + QString::number(ScreenWidthPx()); }
QString barSubKey(const QString &name)
{
    return ProgramKey() + QStringLiteral("\\Bar ") + name + QLatin1Char('\\') + QString::number(ScreenWidthPx());
}

// A fixed width (minimum equal to maximum and above zero) counts even before the layout has
// applied it.
int bandWidth(const QWidget *b)
{
    if (b->minimumWidth() > 0 && b->minimumWidth() == b->maximumWidth())
        return b->minimumWidth();
    return b->width();
}

} // namespace

int ScreenWidthPx()
{
    if (g_screenWidth)
        return g_screenWidth();
    if (const QScreen *s = QGuiApplication::primaryScreen())
        return s->geometry().width();
    // With no screen the width is 0, and layouts are then kept under a subkey named 0.
    return 0;
}

std::function<int()> setScreenWidthSource(std::function<int()> source)
{
    auto old = std::move(g_screenWidth);
    g_screenWidth = std::move(source);
    // The previous source is returned so a caller can put it back.
    return old;
}

int PxToTwips(const QWidget *w, int px)
{
    const int dpi = w && w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
    // There are 1440 twips to an inch: at 96 DPI, 100 px gives 1500 twips, and 96 DPI is also used
    // when there is no widget.
    return int(std::lround(px * 1440.0 / dpi));
}

int TwipsToPx(const QWidget *w, int twips)
{
    const int dpi = w && w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
    return int(std::lround(twips * dpi / 1440.0));
}

int StoredNumber(const QString &text)
{
    // The regex matches leading spaces, an optional sign, and digits with an optional fraction or
    // a bare fraction, so "12.7abc" reads 12.7 and "abc" reads 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0;
    // nearbyint uses the default rounding mode, half to even: "2.5" gives 2 and "3.5" gives 4.
    return int(std::nearbyint(m.captured(1).toDouble()));
}

void ColumnsSetWidth(ListGrid *grid, const QString &name)
{
    if (!grid || !grid->model())
        return;
    // column is declared outside the try, so an error report names the column being read when it
    // failed.
    int column = 0;
    try {
        // Stored widths are applied only when the flag reads "1", and a missing flag counts as
        // "0".
        if (RegValueRead(ProgramKey(), QStringLiteral("Kol ") + name, QStringLiteral("0")) != QLatin1String("1"))
            return;
        const QString key = kolSubKey(name);
        RegKeyCreate(key);
        for (column = 0; column < grid->model()->columnCount(); ++column) {
            const int w =
                StoredNumber(RegValueRead(key, QStringLiteral("Kol %1 Width").arg(column), QStringLiteral("-1")));
            // A missing value reads -1 and leaves the column as designed, 0 hides the column, and
            // a positive width shows it at least 1 px wide.
            if (w > 0) {
                grid->setColumnHidden(column, false);
                grid->setColumnWidth(column, qMax(1, TwipsToPx(grid, w)));
            } else if (w == 0) {
                grid->setColumnHidden(column, true);
            }
        }
        const int h = StoredNumber(RegValueRead(key, QStringLiteral("Row Height"), QStringLiteral("0")));
        // Only stored heights above 226 twips are applied, so a missing value (0) keeps the grid's
        // height.
        if (h > 226)
            grid->verticalHeader()->setDefaultSectionSize(TwipsToPx(grid, h));
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("ColumnsSetWidth:%1:%2").arg(name).arg(column), e);
        // Clearing the flag makes later openings skip the stored widths that failed.
        RegValueSave(ProgramKey(), QStringLiteral("Kol ") + name, QStringLiteral("0"));
    }
}

void ColumnsSaveWidth(ListGrid *grid, const QString &name, const QString &opcja)
{
    int column = 0;
    try {
        RegValueSave(ProgramKey(), QStringLiteral("Kol ") + name, opcja);
        // The flag is saved whatever its value, but widths are written only when it is "1".
        if (opcja != QLatin1String("1") || !grid || !grid->model())
            return;
        const QString key = kolSubKey(name);
        for (column = 0; column < grid->model()->columnCount(); ++column) {
            // Hidden columns are saved as 0, which ColumnsSetWidth reads back as hidden.
            const int w = grid->isColumnHidden(column) ? 0 : PxToTwips(grid, grid->columnWidth(column));
            RegValueSave(key, QStringLiteral("Kol %1 Width").arg(column), QString::number(w));
        }
        RegValueSave(key, QStringLiteral("Row Height"),
                     QString::number(PxToTwips(grid, grid->verticalHeader()->defaultSectionSize())));
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("ColumnsSaveWidth:%1:%2").arg(name).arg(column), e);
        RegValueSave(ProgramKey(), QStringLiteral("Kol ") + name, QStringLiteral("0"));
    }
}

QList<int> BarsStoredWidths(const QList<QWidget *> &bands, const QString &name)
{
    QList<int> px;
    const QString key = barSubKey(name);
    RegKeyCreate(key);
    try {
        // Keys are numbered from 1, so band i-1 pairs with "Bar i Width".
        for (int i = 1; i <= bands.size(); ++i) {
            const int w = StoredNumber(RegValueRead(key, QStringLiteral("Bar %1 Width").arg(i), QStringLiteral("0")));
            px << (w > 0 ? TwipsToPx(bands[i - 1], w) : 0);
        }
    } catch (...) {
        // Harmless: this station's stored widths; the bands keep their designed widths.
    }
    return px;
}

void BarsSetWidth(const QList<QWidget *> &bands, const QString &name, int rows, QWidget *bar)
{
    bool set = false;
    const QList<int> stored = BarsStoredWidths(bands, name);
    // The loop runs over stored.size(), so only bands that have a read value are indexed.
    for (int i = 0; i < stored.size(); ++i) {
        if (stored[i] > 0) {
            bands[i]->setFixedWidth(stored[i]);
            set = true;
        }
    }
    // Bands that no longer fit the rows the bar is designed for go back to
    // their smallest widths.
    if (bar && bar->width() > 0) {
        int total = 0;
        for (QWidget *b : bands)
            total += bandWidth(b);
        // For example, a bar 800 px wide designed for 2 rows allows 1600 px of bands, so bands
        // totalling 1700 px are reset.
        if (total > bar->width() * qMax(1, rows)) {
            for (QWidget *b : bands)
                b->setFixedWidth(b->minimumSizeHint().width());
            set = true;
        }
    }
    // When nothing was stored or reset, the last band gets 5000 twips, which is 333 px at 96 DPI.
    if (!set && !bands.isEmpty())
        bands.last()->setFixedWidth(TwipsToPx(bands.last(), 5000));
    // This handles pending posted events now, and it is skipped when no application object exists.
    if (qApp)
        QCoreApplication::sendPostedEvents();
}

void BarsSaveWidth(const QList<QWidget *> &bands, const QString &name)
{
    const QString key = barSubKey(name);
    // Each band's fixed width, or else its current width, is written with the same 1-based keys
    // that BarsStoredWidths reads.
    for (int i = 1; i <= bands.size(); ++i)
        RegValueSave(key, QStringLiteral("Bar %1 Width").arg(i),
                     QString::number(PxToTwips(bands[i - 1], bandWidth(bands[i - 1]))));
}

} // namespace lumo
