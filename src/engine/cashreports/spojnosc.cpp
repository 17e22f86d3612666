/*
 * Tests one cash register's documents and reports for consistency, and repairs what such a test
 * found. SprawdzSpojnosc reads the documents once in document order, checking each one's balances
 * against the running computed closing. In the same pass it adds each linked document's Wn and Ma
 * to its report, found through an index of case-folded report numbers, and notes numbers naming no
 * report; it then walks the reports to check their chained balances and sums. NaprawRejestr takes
 * that result and, in one transaction, runs only the steps whose check was chosen and found an
 * error.
 */
#include "engine/cashreports/spojnosc.h"

#include "engine/registers/documentorder.h"
#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/longwork.h"
#include "engine/registers/balances.h"
#include "engine/registers/reportsums.h"

#include <sqlcipher/sqlite3.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumo {

namespace {

using Kwota = std::optional<Currency>;

// Documents and reports of a register in document order.

QString tekst(sqlite3_stmt *st, int i)
{
    // Uses the column's byte length rather than a terminator; a NULL column gives a null pointer
    // and zero bytes, so it comes back as an empty QString.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

// A report number as the tables compare it: letters A-Z without regard to
// case, everything else exactly (the columns' NOCASE rule).
std::string klucz(const unsigned char *p, int n)
{
    // Only ASCII letters fold, so "RK/1" and "rk/1" give the same key, while a letter such as "Ł"
    // keeps its own bytes.
    std::string s(reinterpret_cast<const char *>(p), size_t(n));
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// A stored report's amounts as read (Null stays empty), with the sums of the documents that name
// it accumulated during the test or repair.
struct Raport {
    qint64 rowid = 0;
    QString numer;
    Kwota pocz, sumaWn, sumaMa, konc;
    SumyRaportu dokumenty; // sums of its documents
    bool zmieniony = false;
};

// Returns the register's reports in document order and fills `indeks` from each folded number to
// its position in the vector.
std::vector<Raport> czytajRaporty(Database &db, qint64 rejestr, std::unordered_map<std::string, size_t> &indeks)
{
    std::vector<Raport> out;
    Statement st(db, QStringLiteral("SELECT rowid, Numer, SaldoPocz, SumaWn, SumaMa, SaldoKonc FROM karap "
                                    "WHERE indrka = ?")
                         + QStringLiteral(" ORDER BY ") + DocumentOrder());
    st.bind(1, rejestr);
    sqlite3_stmt *h = st.handle();
    while (st.step()) {
        Raport r;
        r.rowid = sqlite3_column_int64(h, 0);
        r.numer = tekst(h, 1);
        r.pocz = st.money(2);
        r.sumaWn = st.money(3);
        r.sumaMa = st.money(4);
        r.konc = st.money(5);
        // The index is taken before push_back, so out.size() is the new report's position. emplace
        // keeps an existing key, so when two reports share a folded number, the earlier report
        // takes their documents.
        indeks.emplace(klucz(sqlite3_column_text(h, 1), sqlite3_column_bytes(h, 1)), out.size());
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

QString TestSpojnosciTekst() { return QStringLiteral("Test spójności rejestru"); }

QString TekstBrakNieprawidlowosci() { return QStringLiteral("Nie znaleziono nieprawidłowości."); }

// EXISTS stops at the first row found; ?1 binds the one register value to both subqueries.
bool RejestrMaZapisy(Database &db, qint64 rejestr)
{
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM kadok WHERE indrka = ?1) OR "
                               "EXISTS (SELECT 1 FROM karap WHERE indrka = ?1)"),
                {rejestr})
        .toBool();
}

qint64 ObliczLiczRek(Database &db, qint64 rejestr)
{
    return db
        .scalar(QStringLiteral("SELECT (SELECT count(*) FROM kadok WHERE indrka = ?1) + "
                               "(SELECT count(*) FROM karap WHERE indrka = ?1)"),
                {rejestr})
        .toLongLong();
}

// Documents are counted as they are read, and reports only while their balances are checked; every
// finding adds a line to one of three texts and sets a flag for NaprawRejestr.
SpojnoscWynik SprawdzSpojnosc(Database &db, qint64 rejestr, const SpojnoscZakres &zakres, const SpojnoscPostep &postep)
{
    SpojnoscWynik w;
    w.rejestr = rejestr;
    w.zakres = zakres;
    // The window answers between slices of the reading, its progress shown
    // as long work's (core/longwork.h); the read stays open meanwhile, so
    // the findings are of one state of the register. The count of a large
    // register is a slice of its own.
    LongWorkProgress dalej(db, TestSpojnosciTekst());
    const qint64 n = ObliczLiczRek(db, rejestr);
    // An empty register, or no check chosen, returns the result with no findings and przerwany
    // false, so ustalenia() is false.
    if (n < 1 || !(zakres.saldaDokumentow || zakres.saldaRaportow || zakres.raporty))
        return w;
    // For example, 10 documents and 3 reports give razem 15.
    const qint64 razem = n + 2;
    qint64 licznik = 0;
    dalej.setTotal(razem);
    dalej.sliceDone(0);
    // The callback is asked only at multiples of 1024 (1024, 2048, ...) or at the end; a false
    // answer sets przerwany, and the callers of krok return at once with the findings gathered so
    // far.
    auto krok = [&](bool koniec) {
        dalej.step(licznik);
        if (postep && (koniec || (licznik & 1023) == 0) && !postep(licznik, razem))
            w.przerwany = true;
        return !w.przerwany;
    };

    // The reports first (few), so that one read of the documents serves all
    // three checks: balances, report sums, and report numbers without a report.
    // The documents' read has begun when the reports are read: both are of
    // the one state that read holds, no commit elsewhere between them.
    std::unordered_map<std::string, size_t> indeks;
    std::vector<Raport> raporty;
    QString opisA, opisC;
    {
        Statement st(db, QStringLiteral("SELECT Inddok, Numer, SaldoPocz, SaldoKonc, Wn, Ma, Numrap FROM kadok "
                                        "WHERE indrka = ?")
                             + QStringLiteral(" ORDER BY ") + DocumentOrder());
        st.bind(1, rejestr);
        sqlite3_stmt *h = st.handle();
        // The fetched row is not lost: it serves as the loop's first row through `wiersz =
        // pierwszy`.
        const bool pierwszy = st.step();
        if (zakres.saldaRaportow || zakres.raporty)
            raporty = czytajRaporty(db, rejestr, indeks);
        const bool liczRaporty = zakres.saldaRaportow || zakres.raporty;
        std::optional<Currency> poprzedni; // the computed closing of the document before
        std::string ostatniKlucz;
        Raport *ostatni = nullptr;
        bool ostatniBrak = false;
        auto nazwa = [h] { return tekst(h, 0) + QLatin1Char(' ') + tekst(h, 1); };
        for (bool wiersz = pierwszy; wiersz; wiersz = st.step()) {
            const Kwota wn = st.money(4);
            const Kwota ma = st.money(5);
            if (zakres.saldaDokumentow) {
                const Kwota pocz = st.money(2);
                const Kwota konc = st.money(3);
                // The chain goes on from the computed closing k, not the stored one, so a wrong
                // stored closing is reported once, on its own document. The next opening balance
                // is then judged against what that closing should have been; a Null opening
                // balance is not compared.
                if (poprzedni && pocz && *pocz != *poprzedni) {
                    opisA += nazwa() + QStringLiteral(" - błąd salda początkowego\r\n");
                    w.bladSaldDokumentow = true;
                }
                const Currency k = SaldoKoncowe(pocz, wn, ma);
                // A Null stored closing balance is always a finding.
                if (!konc || *konc != k) {
                    opisA += nazwa() + QStringLiteral(" - błąd sald dokumentu (Pocz + Ma - Wn <> Konc)\r\n");
                    w.bladSaldDokumentow = true;
                }
                poprzedni = k;
            }
            // A Null or empty Numrap marks an unassigned document, which belongs to no report and
            // is skipped.
            if (liczRaporty && sqlite3_column_type(h, 6) != SQLITE_NULL && sqlite3_column_bytes(h, 6) > 0) {
                const unsigned char *p = sqlite3_column_text(h, 6);
                const int len = sqlite3_column_bytes(h, 6);
                std::string k = klucz(p, len);
                // The lookup runs only when the key changes, because documents of one report
                // usually adjoin in document order. ostatniBrak remembers a miss, so a run naming
                // the same missing report is not looked up again.
                if (k != ostatniKlucz || (!ostatni && !ostatniBrak)) {
                    auto it = indeks.find(k);
                    // The pointer stays valid: raporty is not resized after czytajRaporty.
                    ostatni = it == indeks.end() ? nullptr : &raporty[it->second];
                    ostatniBrak = !ostatni;
                    ostatniKlucz = std::move(k);
                }
                if (ostatni) {
                    ostatni->dokumenty.dodaj(wn, ma);
                } else if (zakres.raporty) {
                    opisC += nazwa() + QStringLiteral(" - wskazanie do nieistniejącego raportu nr ") + tekst(h, 6)
                             + QLatin1String("\r\n");
                    w.bladNumerowRaportow = true;
                }
            }
            ++licznik;
            if (!krok(false))
                return w;
        }
    }

    QString opisB;
    if (zakres.saldaRaportow) {
        std::optional<Currency> poprzedni; // the closing the report before hands on
        // Reports chain like documents: each opening balance is compared with the computed closing
        // of the report before.
        for (const Raport &r : raporty) {
            if (poprzedni && r.pocz && *r.pocz != *poprzedni) {
                opisB += QLatin1String("RK ") + r.numer + QStringLiteral(" - błąd salda początkowego raportu\r\n");
                w.bladSaldRaportow = true;
            }
            if (!r.dokumenty.zgodne(r.sumaWn, r.sumaMa)) {
                opisB += QLatin1String("RK ") + r.numer
                         + QStringLiteral(" - błąd sum Wn, Ma dokumentów w raporcie kasowym\r\n");
                w.bladSumRaportow = true;
            }
            const Currency k = SaldoKoncowe(r.pocz, r.sumaWn, r.sumaMa);
            // Here a Null stored closing counts as zero, so a report whose computed closing is
            // zero passes with a Null closing.
            if (r.konc.value_or(Currency()) != k) {
                opisB += QLatin1String("RK ") + r.numer + QStringLiteral(" - błąd sald raportu kasowego\r\n");
                w.bladSaldRaportow = true;
            }
            poprzedni = k;
            ++licznik;
            if (!krok(false))
                return w;
        }
    }
    // Hands the final count to the callback even when it is not a multiple of 1024.
    krok(true);
    // Document lines come first, then report lines, then missing-report lines, whatever order the
    // reading met them in.
    w.opis = opisA + opisB + opisC;
    return w;
}

void NaprawRejestr(Database &db, const SpojnoscWynik &test, const NaprawaStatus &status)
{
    // A result with no register is one no test filled in.
    if (test.przerwany || test.rejestr == 0)
        return;
    auto powiedz = [&](const char *opis) {
        if (status)
            status(QString::fromUtf8(opis));
    };
    const qint64 rejestr = test.rejestr;
    Transaction t(db);

    if (test.zakres.saldaDokumentow && test.bladSaldDokumentow) {
        powiedz("Naprawa błędnych dokumentów kasowych...");
        // The first document's row in document order; an empty register yields Null, and the
        // recalculation is skipped.
        const QVariant pierwszy =
            db.scalar(QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ?") + QStringLiteral(" ORDER BY ")
                          + DocumentOrder() + QLatin1String(" LIMIT 1"),
                      {rejestr});
        if (pierwszy.isValid() && !pierwszy.isNull())
            PrzeliczDokKasy(db, rejestr, pierwszy.toLongLong(), true);
    }

    if (test.zakres.raporty && test.bladNumerowRaportow) {
        powiedz("Naprawa błędnych numerów raportów w dokumentach kasowych...");
        // The `IS NOT NULL` matters: a NULL in the list would make NOT IN yield NULL for every
        // row, and nothing would be cleared.
        db.execute(
            QStringLiteral("UPDATE kadok SET Numrap = NULL WHERE indrka = ?1 AND length(Numrap) > 0 "
                           "AND Numrap NOT IN (SELECT Numer FROM karap WHERE indrka = ?1 AND Numer IS NOT NULL)"),
            {rejestr});
    }

    // The reports are read after the steps above, so the sums reflect the documents as repaired,
    // with numbers naming no report already cleared.
    if (test.zakres.saldaRaportow && (test.bladSumRaportow || test.bladSaldRaportow)) {
        std::unordered_map<std::string, size_t> indeks;
        std::vector<Raport> raporty = czytajRaporty(db, rejestr, indeks);
        {
            // One row per stored spelling of a number; groups that differ only in ASCII case are
            // all added to one report through the folded index.
            Statement st(db, QStringLiteral("SELECT Numrap, sum(Wn), sum(Ma) FROM kadok WHERE indrka = ? "
                                            "AND length(Numrap) > 0 GROUP BY Numrap"));
            st.bind(1, rejestr);
            sqlite3_stmt *h = st.handle();
            while (st.step()) {
                auto it = indeks.find(klucz(sqlite3_column_text(h, 0), sqlite3_column_bytes(h, 0)));
                if (it == indeks.end())
                    continue;
                raporty[it->second].dokumenty.dodaj(st.money(1), st.money(2));
            }
        }
        // Sums from the documents; the closing balance follows them.
        if (test.bladSumRaportow) {
            powiedz("Naprawa przychodów i rozchodów raportów...");
            Statement upd(db, QStringLiteral("UPDATE karap SET SumaWn = ?, SumaMa = ? WHERE rowid = ?"));
            for (const Raport &r : raporty) {
                // Reports whose stored sums already agree are not rewritten.
                if (r.dokumenty.zgodne(r.sumaWn, r.sumaMa))
                    continue;
                upd.reset();
                upd.bindAll({r.dokumenty.wnDoZapisu(), r.dokumenty.maDoZapisu(), r.rowid});
                upd.step();
                // The rowid must select exactly one row; otherwise the error is thrown before the
                // commit, so no change from this repair stays.
                if (sqlite3_changes(db.handle()) != 1)
                    Raise(ErrNo::NoCurrentRecord, QStringLiteral("Nie zapisano raportu kasowego \"%1\".").arg(r.numer));
            }
        }
        // The balances chained on from the first report: each report's own
        // closing balance, and the next report's opening balance from it. A
        // report without an opening balance starts again from zero.
        powiedz("Naprawa sum początkowych i końcowych raportów...");
        // Runs after the sums are rewritten, so the recomputed closing balances follow the new
        // sums.
        PrzeliczSaldaRaportow(db, rejestr);
    }
    t.commit();
}

} // namespace lumo
