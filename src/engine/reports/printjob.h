#pragma once
// One printout asked for: everything a printout is made of, taken by the
// print dialog from its own state at the click (the template, the report
// parameters and the parameter rows, the working context) and from the list
// window it was opened over (that list's query as it stood), with the output
// wanted (preview, printer with copies and page range, a file with the export
// options). Preparing a printout reads no window's state: besides the job
// it reads only the database's stored logo and the margins stored on this
// workstation for the printer and the paper format, so the same job gives the
// same printout whether any window is open or not.
#include "core/changestamp.h"
#include "engine/reports/expopcje.h"
#include "engine/reports/repparam.h"
#include "engine/reports/repstyle.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <memory>
#include <optional>

namespace lumo {
namespace report {
class RowSet;
}

// A list window's current query in parts, as its grid shows it.
struct RapLista {
    QString dataControl; // the list it comes from: "dataKADOK", "dataKARAP", "dataSWKON", "dataKAROZ"
    QString caption;     // that list window's caption ("Dokumenty kasowe")
    QString select;      // the select list, without SELECT
    QString from;        // the sources, without FROM
    QString where;       // the conditions with "?" placeholders, without WHERE; may be empty
    QVariantList params; // the placeholders' values, in order
    QString orderBy;     // without ORDER BY; column numbers count in `select`
    QString filtrOpis;   // the readable description of the list's restrictions
    ChangeScope scope;   // the rows it shows, as the file's change stamps count them
    QString sql() const;
};

struct PrintJob {
    // What to do: "Podglad", "Drukuj" or "Export" (exact); another text
    // prepares the printout and outputs nothing.
    QString opcja;
    QString szablon; // the template's key ("rapDOKKP1")

    // The report call's parameters ParRap1 .. ParRap8 at positions 0 .. 7.
    QVariantList parRap;
    QVariant par(int n) const { return n >= 1 && n <= parRap.size() ? parRap.at(n - 1) : QVariant(); }
    void setPar(int n, const QVariant &value)
    {
        if (n < 1)
            return;
        if (parRap.size() < n)
            parRap.resize(n);
        parRap[n - 1] = value;
    }
    // The parameter rows of the dialog's grid (values and shown texts) and
    // the chosen template's description and page format.
    RepParamTable parametry;
    QVariant parametr(int position) const
    {
        return position >= 1 && position <= parametry.last() ? parametry.at(position).value : QVariant();
    }
    QString parametrTekst(int position) const
    {
        return position >= 1 && position <= parametry.last() ? parametry.at(position).display : QString();
    }
    QString opis;
    QString format;
    // The list the dialog was opened over; none from a menu or an editor.
    std::optional<RapLista> lista;

    // The working context at the click.
    QVariant rejestr;     // the current cash register's key
    QString rejestrNazwa; // its name, currency and automatic reports
    QString waluta;
    bool autoRaport = false;
    QString uzytkownik; // the logged-in user's full name
    // The cash registers hidden from that user: the listings by register
    // never print them (an empty "Rejestr" means the others).
    QList<qint64> rejestryUkryte;

    // The report style and identifier; read from the database when not given.
    std::optional<RepStyle> styl;
    std::optional<QString> ident;
    bool bezlogo = false;

    // Output: the printer (empty: the system's default), copies, collation
    // and the page range (0: all pages).
    QString drukarka;
    int kopie = 1;
    bool sortuj = true;
    int odStrony = 0;
    int doStrony = 0;
    // "Export": the options of the export dialog, or without them a PDF to `plik`.
    std::optional<ExpOpcje> eksport;
    QString plik;

    // The rows of a printout already shown (the preview's): a printout of
    // the same query prints this set instead of reading the database again,
    // so the paper holds what the screen showed.
    std::shared_ptr<const report::RowSet> zbior;
};

} // namespace lumo

Q_DECLARE_METATYPE(lumo::RapLista)
