#pragma once
// The printout of a saved cash document goes to the report engine through
// this interface. Until the engine is part of the program the installed
// printer only says so; tests install a recorder with setDocumentPrinter.
#include <QString>
#include <QVariantList>
#include <functional>

class QWidget;

namespace lumo {

// One print request: the owner window, the document and list report keys,
// the print dialog's caption, up to eight report parameters and whether the
// dialog stays hidden.
struct PrintRequest {
    QWidget *owner = nullptr;
    QString documentKey; // "DOKKP"
    QString listKey;     // empty for a document
    QString caption;     // "Wydruk dokumentu KP 7"
    QVariantList params; // eight values, empty ones as invalid QVariants
    bool noShow = false;
};

using DocumentPrinter = std::function<void(const PrintRequest &)>;

// Installs a printer; returns the previous one. An empty one restores the
// default, which tells the user that printing is not part of this version.
DocumentPrinter setDocumentPrinter(DocumentPrinter printer);

// Hands the request to the installed printer; a failure is reported under
// "ReportPrint" and never reaches the caller.
void ReportPrint(const PrintRequest &request);

} // namespace lumo
