#pragma once
// A printout is one object. Every template of the program is one row of the
// template table: its key, the set of the print dialog it belongs to, page
// format, description, the designer it prints on, its record source, its
// program texts, its designer code and its page rule. The print dialog's
// list, the record source, the texts, the factory and the preparation all
// look the row up; nothing else knows a template by its name.
//
// Preparing a printout from a print job (engine/reports/printjob.h) opens
// the row's query, creates its designer, binds the rows, applies the report
// style, the identifier and the program's texts and returns the report, or
// a refusal with its own reason. It never shows and never asks: the dialogs
// show a refusal, and preview, print or export the report.
#include "engine/reports/printjob.h"
#include "core/apperror.h"
#include "engine/reports/raprecordsource.h"
#include "platform/message.h"
#include "reportengine/reportlayout.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace lumo {
class Database;
}

namespace lumo::report {

// What the texts and the designer code of a printout read: the job and the
// database it prints from (may be null).
struct TekstyKontekst : PrintJob {
    Database *db = nullptr;
    TekstyKontekst() = default;
    TekstyKontekst(const PrintJob &job, Database *database) : PrintJob(job), db(database) {}
};

// The program's texts of a template; `podglad` when the report is built for
// the screen (the envelope draws its frame there only).
using RapTekstyFn = std::function<void(const TekstyKontekst &k, Report &report, bool podglad)>;
// A designer's own code, run on each new report of it (format routines).
using RapKodFn = std::function<void(const TekstyKontekst &k, Report &report)>;

struct PrintTemplate {
    const char *zestaw;   // the print dialog's set ("DOKKP", "KADOK", ...)
    const char *key;      // the template's key ("rapDOKKP1")
    const char *format;   // "A4", "A4<->" (landscape) or "A5"
    const char *opis;     // the text the user sees (UTF-8)
    const char *designer; // the designer description it prints on; null: none
    RapZrodloFn source;
    RapTekstyFn texts{};
    RapKodFn code{};
    bool jednaStrona = false; // prints its first page only (a payment demand)
    QString name() const { return QString::fromLatin1(key); }
};

// Every template, in the order the print dialog lists them.
const QVector<PrintTemplate> &PrintTemplates();
// The row of a key in a table (exact comparison); null for an unknown key.
const PrintTemplate *FindPrintTemplate(const QString &key, const QVector<PrintTemplate> &table = PrintTemplates());

// A template of a set as the print dialog lists it.
struct RepSzablon {
    QString name;   // the template's key: "rapDOKKP1"
    QString format; // "A4", "A4<->" (landscape) or "A5"
    QString opis;   // the text the user sees
};
// The templates of a set, in the order shown; an unknown or empty set has none.
QVector<RepSzablon> RepKatalogSzablony(const QString &zestaw);

// The designer of a row, fresh, with its designer code run (nullptr when
// the row has no designer). A description that cannot be loaded throws.
std::unique_ptr<Report> RapCreate(const PrintTemplate &t, const TekstyKontekst &k);

// Why a printout was not made: its text, icon and title (empty: the program's).
struct PrintRefusal {
    QString text;
    MsgIcon icon = MsgIcon::Information;
    QString title;
};

// The outcome of preparing a printout: the report, or the refusal.
struct PreparedPrintout {
    std::shared_ptr<Report> report;
    std::optional<PrintRefusal> refusal;
    // The refusal came after the designer was asked for (none exists): the
    // caller's previous designer is let go too.
    bool bezSzablonu = false;
    explicit operator bool() const { return report != nullptr; }
};

// Prepares the job's printout on its template row (null: a key no table
// knows, which has neither source nor designer). `progress` gets the percentages
// 1, 5, 10, 20, 30, 50, 55, 60, 80, 100 as the work goes; a refusal leaves
// it where it stopped. Refusals: no source or a source's own reason (a list
// that is closed or shows nothing, a parameter that does not fit its row),
// no rows, no designer. Other failures throw lumo::Error.
PreparedPrintout PreparePrintout(Database *db, const PrintJob &job, const PrintTemplate *row,
                                 const std::function<void(int)> &progress = {});

// The name of a printout (Report::documentName): a cash document by its
// kind and number ("KP 18/12/2026"), a cash report by the title its page
// prints and its number ("Raport kasowy RK 3/2024"), any other by the title
// its page prints ("Dokumenty kasowe"), else by the template's description
// ("Adres na kopercie"). Read from the job and the prepared report.
QString PrintoutName(const PrintTemplate &row, const PrintJob &job, const Report &report);

// The page range and copies of a "Drukuj" job on its row: a one-page
// template prints page 1 whatever was asked for; no first page, all pages.
PrintRange JobPrintRange(const PrintJob &job, const PrintTemplate *row);

// The refusals' texts.
QString RepBrakSqlText(const QString &szablon);
QString RepBrakDanychText();
QString RepBrakDanychTitle();
QString RepBrakSzablonuText();

// Why a printout could not be made when the cause lies in what it prints,
// not in the program: amounts whose sums pass the largest amount the program
// can hold (laying out the pages, a workbook's sums, a summary's totals).
// A plain message for the user, never the error window; empty for any other
// failure.
QString PrintoutDataReason(const Error &e);

} // namespace lumo::report
