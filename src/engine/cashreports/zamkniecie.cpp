#include "engine/cashreports/zamkniecie.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/longwork.h"
#include "core/ownstamps.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <limits>
#include <utility>
#include <vector>

namespace lumo {

namespace {

QList<OkresMiesiaca> okresy(Database &db, bool zamkniete)
{
    // The period's name may be missing: the row then shows the empty name,
    // as the old text join did.
    // The documents are counted per month through the index on the closed
    // mark, year and month (no sort of the register); the few months found
    // are then named from the periods.
    const QString sql =
        QStringLiteral("SELECT k.miesiac, k.rok, IFNULL(dboko.nazwa, ''), k.n "
                       "FROM (SELECT rok, miesiac, count(*) AS n FROM kadok WHERE %1 GROUP BY rok, miesiac) AS k, "
                       "dboko WHERE dboko.rok = k.rok AND dboko.miesiac = k.miesiac "
                       "ORDER BY k.rok %2, k.miesiac %2")
            .arg(zamkniete ? QStringLiteral("wskzam > 0 OR wskzam < 0") : QStringLiteral("wskzam = 0"),
                 zamkniete ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    Statement st(db, sql);
    QList<OkresMiesiaca> out;
    while (st.step()) {
        OkresMiesiaca o;
        o.miesiac = int(st.value(0).toLongLong());
        o.rok = int(st.value(1).toLongLong());
        o.wartosc = QStringLiteral("%1.%2").arg(o.miesiac).arg(o.rok);
        o.tekst = QStringLiteral("%1 - %2 [%3]").arg(o.wartosc, st.value(2).toString()).arg(st.value(3).toLongLong());
        out.append(o);
    }
    return out;
}

void oznacz(Database &db, int miesiac, int rok, bool zamknij)
{
    Transaction t(db);
    // Read inside the transaction: the month must still be the one the
    // order allows, whatever the caller's list showed. Closing: the oldest
    // period with an open document (one look into the index on the closed
    // mark per period, not the months' documents counted); reopening: the
    // newest closed month of the list.
    bool wolno = false;
    if (zamknij) {
        Statement st(db, QStringLiteral("SELECT d.rok, d.miesiac FROM dboko AS d WHERE EXISTS (SELECT 1 FROM kadok "
                                        "WHERE wskzam = 0 AND rok = d.rok AND miesiac = d.miesiac) "
                                        "ORDER BY d.rok, d.miesiac LIMIT 1"));
        wolno = st.step() && st.value(0).toLongLong() == rok && st.value(1).toLongLong() == miesiac;
    } else {
        const QList<OkresMiesiaca> lista = OkresyZamkniete(db);
        wolno = !lista.isEmpty() && lista.first().miesiac == miesiac && lista.first().rok == rok;
    }
    if (!wolno)
        Raise(ErrorKind::Changed, ErrNo::NoCurrentRecord, OkresyChronologicznie());
    const QVariantList p{zamknij ? 1 : 0, rok, miesiac};
    // The month's documents are marked in slices along the index on year
    // and month (its rows by rowid), the window answering between them.
    // Each slice's rows are read first (their rowids and registers): the
    // rows are counted in the change stamps once, at the end, not by the
    // triggers row by row (core/ownstamps.h).
    LongWorkProgress progress(db, zamknij ? ZamykanieTekst() : OtwieranieTekst());
    OwnStamps stamps(db, QStringLiteral("kadok"));
    {
        Statement slice(db, QStringLiteral("SELECT rowid, ifnull(indrka, ?) FROM kadok WHERE rok = ? AND miesiac = ? "
                                           "AND rowid > ? ORDER BY rowid LIMIT ?"));
        Statement mark(db, QStringLiteral("UPDATE kadok SET wskzam = ? WHERE rok = ? AND miesiac = ? AND rowid > ? "
                                          "AND rowid <= ?"));
        constexpr qint64 kSlice = 1000;
        qint64 after = std::numeric_limits<qint64>::min();
        qint64 done = 0;
        std::vector<std::pair<qint64, qint64>> rows; // rowid, register
        rows.reserve(kSlice);
        for (;;) {
            rows.clear();
            slice.reset();
            slice.bindAll({StampNoRegister, rok, miesiac, after, kSlice});
            while (slice.step())
                rows.emplace_back(sqlite3_column_int64(slice.handle(), 0), sqlite3_column_int64(slice.handle(), 1));
            slice.reset();
            if (rows.empty())
                break;
            const qint64 last = rows.back().first;
            stamps.writing();
            mark.reset();
            mark.bindAll({p[0], rok, miesiac, after, last});
            mark.step();
            if (sqlite3_changes(db.handle()) != qint64(rows.size()))
                Raise(ErrNo::NoCurrentRecord,
                      QStringLiteral("Nie oznaczono dokumentów kasowych miesiąca %1.%2.").arg(miesiac).arg(rok));
            for (const auto &[rowid, registerKey] : rows)
                stamps.changed(rowid, registerKey);
            done += qint64(rows.size());
            if (qint64(rows.size()) < kSlice)
                break;
            after = last;
            progress.sliceDone(done);
        }
    }
    stamps.finish();
    db.execute(QStringLiteral("UPDATE karap SET wskzam = ? WHERE rok = ? AND miesiac = ?"), p);
    t.commit();
}

} // namespace

QList<OkresMiesiaca> OkresyOtwarte(Database &db) { return okresy(db, false); }
QList<OkresMiesiaca> OkresyZamkniete(Database &db) { return okresy(db, true); }

QString ZamykanieTekst() { return QStringLiteral("Zamykanie miesiąca: oznaczanie dokumentów"); }
QString OtwieranieTekst() { return QStringLiteral("Otwieranie miesiąca: oznaczanie dokumentów"); }

QString OkresyChronologicznie() { return QStringLiteral("Okresy muszą być zamykane i otwierane chronologicznie."); }

void ZamknijMiesiac(Database &db, int miesiac, int rok)
{
    const DatabaseAction action(BusyVerb::Save, DatabaseAction::Scope::Join);
    oznacz(db, miesiac, rok, true);
}

void OtworzMiesiac(Database &db, int miesiac, int rok)
{
    const DatabaseAction action(BusyVerb::Save, DatabaseAction::Scope::Join);
    oznacz(db, miesiac, rok, false);
}

} // namespace lumo
