/*
 * Keeps the list of export formats and turns a format code plus the dialog's values into export
 * options. It also picks the option pages a format shows and checks page ranges and export file
 * names. ExpUstawFormat and ExpStronyFormatu switch on the same codes the list holds. The file
 * name helpers split the field at its last '/' and work on the name part.
 */
#include "engine/reports/expopcje.h"

#include "core/plural.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace lumo {

// The list is a function-local static built on the first call, so the pointers that
// ExpFormatInfoOf returns stay valid for the rest of the program.
const std::vector<ExpFormatInfo> &ExpFormaty()
{
    // Excel is written as .xlsx (the binary .xls is not written), so its
    // files carry that extension; Word gets RTF content under .doc, which
    // word processors recognise by its content.
    static const std::vector<ExpFormatInfo> list{
        {31, QStringLiteral("Acrobat Portable Document Format (PDF)"), QStringLiteral("*.pdf"),
         QStringLiteral("Acrobat Portable Document (*.pdf)"), true},
        {6, QStringLiteral("Dane formatowane znakami tabulacji (TSV)"), QStringLiteral("*.tsv"),
         QStringLiteral("Dane formatowane znakami tabulacji (*.tsv)"), true},
        {5, QStringLiteral("Dane rozdzielone przecinkami (CSV)"), QStringLiteral("*.csv"),
         QStringLiteral("Dane rozdzielone przecinkami (*.csv)"), true},
        {2, QStringLiteral("Data Interchange Format (DIF)"), QStringLiteral("*.dif"),
         QStringLiteral("Data Interchange Format (*.dif)"), true},
        {22, QStringLiteral("Excel 5.0 (XLS)"), QStringLiteral("*.xlsx"),
         QStringLiteral("Microsoft Excel 5.0  (*.xlsx)"), true},
        {28, QStringLiteral("Excel 7.0 (XLS)"), QStringLiteral("*.xlsx"),
         QStringLiteral("Microsoft Excel 7.0  (*.xlsx)"), true},
        {30, QStringLiteral("Excel 8.0 (XLS)"), QStringLiteral("*.xlsx"),
         QStringLiteral("Microsoft Excel 8.0  (*.xlsx)"), true},
        {24, QStringLiteral("HTML 3.2 Standard (HTM)"), QStringLiteral("*.html"),
         QStringLiteral("HTML 3.2 Standard  (*.html)"), true},
        {25, QStringLiteral("HTML 3.2 Extend (HTM)"), QStringLiteral("*.html"),
         QStringLiteral("HTML 3.2 Extend  (*.html)"), true},
        {32, QStringLiteral("DHTML 4.0 (HTM)"), QStringLiteral("*.html"), QStringLiteral("DHTML 4.0  (*.html)"), true},
        {8, QStringLiteral("MS-DOS Text (TXT)"), QStringLiteral("*.txt"), QStringLiteral("MS DOS Tekst (*.txt)"),
         false},
        {14, QStringLiteral("MS Word (DOC)"), QStringLiteral("*.doc"), QStringLiteral("Microsoft Word  (*.doc)"),
         false},
        {35, QStringLiteral("Rich Text Format (RTF)"), QStringLiteral("*.rtf"),
         QStringLiteral("Rich Text Format (*.rtf)"), true},
        {7, QStringLiteral("Tekst formatowany rozdzielony znakiem (TXT)"), QStringLiteral("*.txt"),
         QStringLiteral("Tekst formatowany rozdzielony znakiem (*.txt)"), true},
        {9, QStringLiteral("Tekst formatowany znakami tabulacji (TTX)"), QStringLiteral("*.ttx"),
         QStringLiteral("Tekst formatowany znakami tabulacji (*.ttx)"), true},
    };
    return list;
}

// This is a linear lookup by code, and it returns nullptr for any code not in the list.
const ExpFormatInfo *ExpFormatInfoOf(int code)
{
    for (const ExpFormatInfo &f : ExpFormaty())
        if (f.code == code)
            return &f;
    return nullptr;
}

void ExpUstawFormat(ExpOpcje &o, int code, const ExpParametry *dialog, const QString &fileField)
{
    // Only the Excel branch reads these defaults when no dialog is loaded; the other branches
    // write their fallbacks inline.
    const ExpParametry defaults;
    o.FormatType = qint16(code);
    switch (code) {
    case 2:
    case 5:
    case 6:
    case 7:
        // Without a dialog, the delimited formats 2, 5, 6 and 7 get a comma as the field separator
        // and a double quote as the string delimiter.
        o.CharFieldDelimiter = dialog ? dialog->separator : QStringLiteral(",");
        o.CharStringDelimiter = dialog ? dialog->delimiter : QStringLiteral("\"");
        // Code 7 leaves the date and number flags as an earlier export set them in o.
        if (code != 7) {
            o.DateFormatAsReport = dialog && dialog->formatDate;
            o.NumberFormatAsReport = dialog && dialog->formatLiczbe;
        }
        break;
    case 22:
    case 28:
    case 30: {
        const ExpParametry &p = dialog ? *dialog : defaults;
        // A width of 0 (or less) keeps the width of an earlier export.
        if (p.szerKolumn > 0)
            o.ExcelConstantColumnWidth = qint32(std::nearbyint(p.szerKolumn));
        o.ExcelTabHasColumnHeadings = p.naglowki;
        o.ExcelUseConstantColumnWidth = p.szerStala;
        o.ExcelUseTabularFormat = p.wierszTabular;
        o.ExcelUseWorksheetFunctions = p.funkcje;
        break;
    }
    case 24:
    case 25:
    case 32:
        // The three HTML codes take the export dialog's file field as their file name.
        o.HTMLFileName = fileField;
        o.HTMLEnableSeparatedPages = dialog && dialog->htmlStrony;
        o.HTMLHasPageNavigator = dialog && dialog->htmlNawigator;
        break;
    case 31:
        // Without a dialog, PDF exports all pages with a range of 1 to 100, and RTF exports all
        // pages with a range of 1 to 1.
        o.PDFFromPage = dialog ? dialog->odStrony : 1;
        o.PDFLastPageNumber = dialog ? dialog->doStrony : 100;
        o.PDFExportAllPages = dialog ? dialog->wszystkie : true;
        break;
    case 35:
        o.RTFFirstPageNumber = dialog ? dialog->odStrony : 1;
        o.RTFLastPageNumber = dialog ? dialog->doStrony : 1;
        o.RTFExportAllPages = dialog ? dialog->wszystkie : true;
        break;
    // Codes 8, 9 and 14, and any unknown code, set only FormatType; every other field keeps its
    // earlier value.
    default: break;
    }
}

ExpStrony ExpStronyFormatu(int code)
{
    // The delimited formats show only Format, Excel only Excel, and HTML shows Strony and HTML
    // with Strony in front. Word, PDF and RTF show only Strony.
    switch (code) {
    case 2:
    case 5:
    case 6:
    case 7:
    case 9: return {{1}, 1};
    case 22:
    case 28:
    case 30: return {{2}, 2};
    case 24:
    case 25:
    case 32: return {{0, 3}, 0};
    case 14:
    case 31:
    case 35: return {{0}, 0};
    default: return {};
    }
}

QString ZakresStronOdmowa(int from, int to, int pageCount)
{
    // The rules run in order and the first one that fails decides: from 0 gets the below-1 message
    // whatever the value of to.
    if (from < 1)
        return QStringLiteral("Nieprawidłowy zakres stron: pierwsza strona musi mieć numer co najmniej 1. "
                              "Popraw zakres stron.");
    // A last page of 0 or less skips this rule, so from 5 to 0 passes here.
    if (to > 0 && from > to)
        return QStringLiteral("Nieprawidłowy zakres stron: od strony %1 do strony %2. Pierwsza strona nie może być "
                              "dalsza niż ostatnia. Popraw zakres stron.")
            .arg(from)
            .arg(to);
    // With pageCount 3 and from 4 the range is refused here, while pageCount -1 skips the check. A
    // last page past the end is not checked.
    if (pageCount >= 0 && from > pageCount)
        return QStringLiteral("Nieprawidłowy zakres stron: raport ma %1, nie ma w nim strony %2. "
                              "Popraw zakres stron.")
            .arg(CountPl(pageCount, QStringLiteral("stronę"), QStringLiteral("strony"), QStringLiteral("stron")))
            .arg(from);
    return QString();
}

QString ExpBezpiecznaNazwa(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        // Characters below 32 are replaced as well. For example, "a/b: c" becomes "a-b- c".
        static const QString illegal = QStringLiteral("/\\:*?\"<>|");
        out += (illegal.contains(c) || c.unicode() < 32) ? QChar(u'-') : c;
    }
    // Trimming happens after replacement, so a name made only of spaces gives "Raport".
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("Raport") : out;
}

QString ExpPlikOdmowa(const QString &fileField, QString *cleaned)
{
    QString path = fileField;
    // Only "~" alone or a leading "~/" is expanded. "~user/x" stays relative and is refused below.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("Nazwa pliku „%1” nie wskazuje folderu, w którym plik ma zostać zapisany. Wpisz pełną "
                              "ścieżkę pliku, zaczynającą się od „/” (np. %2), albo wybierz plik przyciskiem "
                              "„Przeglądaj...”.")
            .arg(fileField, QDir::homePath() + QStringLiteral("/Raport.pdf"));
    // The trailing '/' is noted before cleanPath, because cleanPath strips it.
    const bool endsAsFolder = path.endsWith(QLatin1Char('/'));
    path = QDir::cleanPath(path);
    // Example: "/a/b/../" cleans to "/a" and comes back as "/a/". The root "/" already ends in '/'
    // and is left as it is.
    if (endsAsFolder && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/'); // no name: the caller asks for one
    const QFileInfo info(path);
    // A field ending in '/' skips both file checks, so it is accepted with cleaned ending in '/'.
    if (!endsAsFolder && info.isDir())
        return QStringLiteral("„%1” jest folderem, a nie plikiem. Wpisz nazwę pliku w tym folderze (np. %2).")
            .arg(path, QDir(path).filePath(QStringLiteral("Raport.pdf")));
    // This rule refuses anything that exists but is not a regular file. A path that does not exist
    // yet passes.
    if (!endsAsFolder && info.exists() && !info.isFile())
        return QStringLiteral("„%1” nie jest zwykłym plikiem i nie może zostać zastąpiony raportem. Wpisz inną "
                              "nazwę pliku.")
            .arg(path);
    *cleaned = path;
    return QString();
}

QString ExpFolder(const QString &fileField)
{
    // A field with no '/' gives an empty folder. "/a/b/" gives "/a/b" here and an empty name from
    // ExpNazwa.
    const qsizetype slash = fileField.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : fileField.left(slash);
}

QString ExpNazwa(const QString &fileField)
{
    const qsizetype slash = fileField.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? fileField : fileField.mid(slash + 1);
}

QString ExpZmienRozszerzenie(const QString &fileField, int code)
{
    const ExpFormatInfo *f = ExpFormatInfoOf(code);
    if (!f)
        return fileField;
    QString name = ExpNazwa(fileField);
    // mid(2) drops the "*." of the pattern. A name like ".pdf" has its dot at 0 and becomes
    // ".rtf".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (name.isEmpty() || dot < 0)
        return fileField;
    name = name.left(dot + 1) + f->extension.mid(2);
    const qsizetype slash = fileField.lastIndexOf(QLatin1Char('/'));
    // The folder part, including its '/', is kept unchanged.
    return slash < 0 ? name : fileField.left(slash + 1) + name;
}

} // namespace lumo
