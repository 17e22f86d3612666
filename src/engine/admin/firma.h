#pragma once
// The company's data (the one row of dbfir), its logo and the postage text
// "SYGOPLATY", read and saved without any window, so that the company data
// dialog and the tests share one way of doing it.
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

// What a save does to the logo.
enum class LogoZmiana { Bez, Wczytaj, Usun };

// The company row (the first one) and the postage text as stored; a table
// without rows gives the presets (a company, empty fields). Throws Error.
FirmaDane FirmaOdczyt(Database &db);

// Saves everything in one transaction: the company row (added when the table
// is empty; empty texts become Null, DokRodzaj stays as given), the postage
// text and, by logo, the picture's bytes (read and checked by the dialog:
// LogoPlikOdczyt in admin/dlgBazaFirma.h) with their pad byte (Wczytaj),
// Null (Usun) or nothing (Bez). No bytes (a picture file of 0 bytes) keep the
// stored logo. Any failure (a text too long, the engine) throws Error and
// leaves the row, the logo and the text as they were.
void FirmaZapisz(Database &db, const FirmaDane &d, LogoZmiana logo = LogoZmiana::Bez,
                 const QByteArray &picture = QByteArray());

} // namespace lumo
