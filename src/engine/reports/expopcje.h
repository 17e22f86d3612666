#pragma once
// The export options of a printout: one record per export, kept by the print
// dialog and filled for the chosen format just before each export
// (ExpUstawFormat) from the options dialog's values when it is loaded, else
// from the fixed defaults; a format overwrites only its own fields; the print
// job carries a copy. Also the list of export formats (codes, texts,
// extensions) and the file name rules of the export dialog.
#include <QString>
#include <QtGlobal>
#include <vector>

namespace lumo {

struct ExpOpcje {
    QString CharFieldDelimiter;
    QString CharStringDelimiter;
    qint16 DestinationType = 0; // 1: a file on disk
    QString DiskFileName;
    qint32 ExcelConstantColumnWidth = 0;
    bool ExcelTabHasColumnHeadings = false;
    bool ExcelUseConstantColumnWidth = false;
    bool ExcelUseTabularFormat = false;
    bool ExcelUseWorksheetFunctions = false;
    qint16 FormatType = 0;
    bool HTMLEnableSeparatedPages = false;
    QString HTMLFileName;
    bool HTMLHasPageNavigator = false;
    qint16 NumberOfLinesPerPage = 0;
    bool PDFExportAllPages = false;
    qint32 PDFFromPage = 0;
    qint32 PDFLastPageNumber = 0;
    bool RTFExportAllPages = false;
    qint32 RTFFirstPageNumber = 0;
    qint32 RTFLastPageNumber = 0;
    bool DateFormatAsReport = false;
    bool NumberFormatAsReport = false;
    bool XMLAllowMultipleFiles = false;
    QString XMLFileName;
    QString AddresseeSource;
    qint32 AddresseeKey = 0;
};

// The export format codes (the values the export dialog remembers).
namespace ExpFormat {
constexpr int DIF = 2, CSV = 5, TSV = 6, CharSeparated = 7, Text = 8, TTX = 9, Word = 14, Excel50 = 22, Html32 = 24,
              Html32Ext = 25, Excel70 = 28, Excel80 = 30, PDF = 31, DHTML = 32, RTF = 35;
}

// One entry of the format list, in the order the dialog lists them.
struct ExpFormatInfo {
    int code;
    QString text;      // the list's text
    QString extension; // "*.pdf"
    QString filter;    // the save dialog's filter ("Opis (*.pdf)")
    bool parametry;    // the options button is enabled
};
const std::vector<ExpFormatInfo> &ExpFormaty();
const ExpFormatInfo *ExpFormatInfoOf(int code);

// The values of the options dialog rapExppar as ExpUstawFormat reads them.
struct ExpParametry {
    bool wszystkie = true; // "Wszystkie" (else "Zakres")
    int odStrony = 1, doStrony = 1;
    QString separator = QStringLiteral(",");
    QString delimiter = QStringLiteral("\"");
    bool formatLiczbe = false, formatDate = false;
    bool naglowki = false, funkcje = false;
    bool szerStala = false;    // "Stała" (else "Jak w raporcie")
    double szerKolumn = 10;    // txtSzerKolumn
    bool wierszTabular = true; // "Tabularyczny" (else "Jak w raporcie")
    bool htmlStrony = false, htmlNawigator = false;
};

// Fills the record for a format code: FormatType first, then the format's
// own fields from the loaded options dialog (dialog != nullptr) or from the
// defaults. fileField is the export dialog's file field (the HTML file name).
void ExpUstawFormat(ExpOpcje &o, int code, const ExpParametry *dialog, const QString &fileField);

// The pages of the options dialog a format shows (0 "Strony", 1 "Format",
// 2 "Excel", 3 "HTML") and the one in front; empty for a code it does not know.
struct ExpStrony {
    std::vector<int> pages;
    int front = -1;
};
ExpStrony ExpStronyFormatu(int code);

// Why a page range cannot be printed or exported (empty: it can): a first
// page after the last one ("od 5 do 2"), a first page below 1, or a first
// page the report does not have (pageCount known, i.e. 0 or more). A last
// page of 0 or less means "to the end"; a last page past the end is cut.
QString ZakresStronOdmowa(int from, int to, int pageCount = -1);

// File name rules of the export dialog. The default name with every "/" and
// "\" (and the other characters a file name cannot hold on the usual file
// systems) replaced by "-"; empty gives "Raport".
QString ExpBezpiecznaNazwa(const QString &name);
// The file field after a change of format: a name holding a "." keeps the part
// up to its first "." and takes the format's extension ("a.b.pdf" -> "a.rtf");
// a name without "." stays as it is.
QString ExpZmienRozszerzenie(const QString &fileField, int code);
// The export file the field names, checked before anything is asked or
// written: empty with `cleaned` set to the path with "." and ".." resolved
// ("/a/nowy/../x.pdf" is "/a/x.pdf", so no folder "nowy" is made for it) and
// a leading "~/" taken as the home folder; otherwise why the name cannot be
// used: a name without its folder (it would land in whatever folder the
// program runs in; "C:\...\x.pdf" too), a folder, or something else that is
// not a file. An empty name is the caller's ("Wprowadź nazwę pliku.").
QString ExpPlikOdmowa(const QString &fileField, QString *cleaned);

// The folder and name parts of the file field (split at the last "/").
QString ExpFolder(const QString &fileField);
QString ExpNazwa(const QString &fileField);

} // namespace lumo
