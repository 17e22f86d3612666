#include "cashdocs/documentprinter.h"

#include "core/apperror.h"
#include "platform/desktop.h"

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

DocumentPrinter setDocumentPrinter(DocumentPrinter printer)
{
    DocumentPrinter previous = std::move(installed());
    installed() = std::move(printer);
    return previous;
}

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
