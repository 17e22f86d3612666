#pragma once
// The company's data (the one row of dbfir), its logo and the postage text
// "SYGOPLATY", read and saved without any window, so that the company data
// dialog and the tests share one way of doing it.
#include "core/rowguard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace lumo {

class Database;

// The fields of dbfir that the dialog edits, in the order a save writes them
// (OsobaFizyczna first; the logo is kept apart).
const QStringList &FirmaPola();

struct FirmaDane {
    bool osobaFizyczna = false;
    // Field name (as in FirmaPola) -> value: text, a QDate for Dataur, a
    // number or Null for Indusk. A missing name stands for Null.
    QVariantMap pola;
    QString sygOplaty; // "SYGOPLATY"
};

// The stored company rows (every column, the logo included) and the postage
// text's row as read: a save is refused when another station changed them.
struct FirmaObraz {
    RowImage firma;
    RowImage sygOplaty;
    // Compares nothing (RowImage::Unchecked): a caller without a window's read.
    static FirmaObraz Unchecked() { return {RowImage::Unchecked(), RowImage::Unchecked()}; }
};
FirmaObraz FirmaObrazCzytaj(Database &db);

// What a save does to the logo.
enum class LogoZmiana { Bez, Wczytaj, Usun };

// The company row (the first one) and the postage text as stored; a table
// without rows gives the presets (a company, empty fields). When `obraz` is
// given, the stored rows as read (before the values) go into it. Throws Error.
FirmaDane FirmaOdczyt(Database &db, FirmaObraz *obraz = nullptr);

// Saves everything in one transaction: the company row (added when the table
// is empty; empty texts become Null, DokRodzaj stays as given), the postage
// text and, by logo, the picture's bytes (read and checked by the dialog:
// LogoPlikOdczyt in admin/dlgBazaFirma.h) with their pad byte (Wczytaj),
// Null (Usun) or nothing (Bez). No bytes (a picture file of 0 bytes) keep the
// stored logo. Rows no longer as `odczyt` holds them (changed or deleted by
// another station) throw ErrNo::WriteConflict. Any failure (that, a text too
// long, the engine) throws Error and leaves the row, the logo and the text as
// they were. Returns the rows as saved (the dialog's next `odczyt`).
FirmaObraz FirmaZapisz(Database &db, const FirmaDane &d, LogoZmiana logo, const QByteArray &picture,
                       const FirmaObraz &odczyt);

// What the refusal calls the company's data.
QString DaneFirmyTekst();

} // namespace lumo
