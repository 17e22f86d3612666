/*
 * Keeps the chosen printer's name and page layout in function-local statics, shared by every
 * caller without a lock. A default QPageLayout is invalid, so HasPrinterPageLayout is false until
 * a layout is set.
 */
#include "reportui/printersetup.h"

#include <QPageLayout>

namespace lumo {

namespace {
QString &printer()
{
    static QString name;
    return name;
}
QPageLayout &pageLayout()
{
    static QPageLayout layout;
    return layout;
}
} // namespace

QString CurrentPrinterName() { return printer(); }
void SetCurrentPrinterName(const QString &name) { printer() = name; }

bool HasPrinterPageLayout() { return pageLayout().isValid(); }
QPageLayout PrinterPageLayout() { return pageLayout(); }
void SetPrinterPageLayout(const QPageLayout &layout) { pageLayout() = layout; }

} // namespace lumo
