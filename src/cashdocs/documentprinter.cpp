/*
 * Routes print requests to one replaceable printer kept in a function-local static; while none is
 * installed, ReportPrint shows an information box instead, and an Error thrown by the printer is
 * reported rather than passed on.
 */
#include "cashdocs/documentprinter.h"

#include "core/apperror.h"
#include "platform/desktop.h"

#include <utility>

namespace lumo {

namespace {

void notThere(const PrintRequest &r)
{
    MsgBox(QStringLiteral("Wydruk „") + r.caption
               + QStringLiteral("” nie jest jeszcze dostępny: silnik raportów nie jest częścią tej wersji "
                                "programu."),
           MsgButtons::Ok, MsgIcon::Information, QString(), 1, r.owner);
}

DocumentPrinter &installed()
{
    static DocumentPrinter p;
    return p;
}

} // namespace

// std::exchange installs the new printer and returns the old one, which a caller can pass back to
// restore it.
DocumentPrinter setDocumentPrinter(DocumentPrinter printer) { return std::exchange(installed(), std::move(printer)); }

void ReportPrint(const PrintRequest &request)
{
    try {
        if (installed())
            installed()(request);
        else
            notThere(request);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("ReportPrint"), e);
    }
}

} // namespace lumo
