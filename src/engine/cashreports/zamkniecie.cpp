#include "engine/cashreports/zamkniecie.h"

#include "core/apperror.h"
#include "core/changestamp.h"
#include "core/database.h"
#include "core/longwork.h"
#include "core/ownstamps.h"
#include "core/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace lumo {

namespace {

// One month's (year, month) pair as the index on the closed mark orders it.
struct Miesiac {
    qint64 rok = 0;
    qint64 miesiac = 0;
    bool operator==(const Miesiac &) const = default;
    auto operator<=>(const Miesiac &) const = default;
};

constexpr qint64 kNajmniej = std::numeric_limits<qint64>::min();
constexpr qint64 kNajwiecej = std::numeric_limits<qint64>::max();

// A value of the closed mark that means closed: any but zero (old files
// hold -1, 2 and the like), as "wskzam > 0 OR wskzam < 0" tells it; a
// value that is not a number (text, bytes) stands above every number.
bool zamykajaca(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong: return v.toLongLong() != 0;
    case QMetaType::Double: return v.toDouble() != 0;
    default: return true;
    }
}

// The distinct values of the closed mark, each found by one look into the
// index on it (the next value above the one before), Null left out.
QVariantList wartosciZnacznika(Database &db)
{
    QVariantList out;
    {
        // (min() passes over Null by the index, as the looks below do.)
        Statement st(db, QStringLiteral("SELECT min(wskzam) FROM kadok"));
        if (!st.step() || st.value(0).isNull())
            return out;
        out << st.value(0);
    }
    Statement next(db, QStringLiteral("SELECT wskzam FROM kadok WHERE wskzam > ? ORDER BY wskzam LIMIT 1"));
    for (;;) {
        next.reset();
        next.bindAll({out.last()});
        if (!next.step())
            break;
        out << next.value(0);
    }
    return out;
}

// The month next to `od` among the documents of closed mark `wskzam`, later
// (`dalej`) or earlier, by two looks into the index on the mark, year and
// month at most; none past the last. A year or month Null is passed over.
std::optional<Miesiac> sasiedni(Database &db, const QVariant &wskzam, Miesiac od, bool dalej)
{
    const QString w = dalej ? QStringLiteral(">") : QStringLiteral("<");
    const QString kier = dalej ? QString() : QStringLiteral(" DESC");
    Statement wRoku(db, QStringLiteral("SELECT miesiac FROM kadok WHERE wskzam = ? AND rok = ? AND miesiac %1 ? "
                                       "ORDER BY miesiac%2 LIMIT 1")
                            .arg(w, kier));
    wRoku.bindAll({wskzam, od.rok, od.miesiac});
    if (wRoku.step())
        return Miesiac{od.rok, wRoku.value(0).toLongLong()};
    wRoku.reset();
    Statement rok(
        db, QStringLiteral("SELECT rok FROM kadok WHERE wskzam = ? AND rok %1 ? ORDER BY rok%2 LIMIT 1").arg(w, kier));
    for (;;) {
        rok.reset();
        rok.bindAll({wskzam, od.rok});
        if (!rok.step())
            return std::nullopt;
        od = Miesiac{rok.value(0).toLongLong(), dalej ? kNajmniej : kNajwiecej};
        rok.reset();
        wRoku.reset();
        wRoku.bindAll({wskzam, od.rok, od.miesiac});
        if (wRoku.step())
            return Miesiac{od.rok, wRoku.value(0).toLongLong()};
        wRoku.reset(); // the year's months all Null: the next year
    }
}

// The period's name of a month; none when dboko has no row for it (such a
// month is not listed).
std::optional<QString> nazwaOkresu(Database &db, const Miesiac &m)
{
    Statement st(db, QStringLiteral("SELECT IFNULL(nazwa, '') FROM dboko WHERE rok = ? AND miesiac = ?"));
    st.bindAll({m.rok, m.miesiac});
    if (!st.step())
        return std::nullopt;
    return st.value(0).toString();
}

// What the lists need counted: the documents of one value of the closed
// mark in one listed month, and where its count goes.
struct Zakres {
    QVariant wskzam;
    Miesiac m;
    bool zamkniety = false;
    int pozycja = 0; // in its list
};

// The months of both lists, without their counts, and the ranges of the
// index to count for them: a few looks into the index per month.
OkresyMiesiecy miesiace(Database &db, std::vector<Zakres> &zakresy)
{
    zakresy.clear();
    std::map<Miesiac, std::vector<QVariant>> otwarte, zamkniete;
    for (const QVariant &w : wartosciZnacznika(db)) {
        auto &do_ = zamykajaca(w) ? zamkniete : otwarte;
        std::optional<Miesiac> m = sasiedni(db, w, {kNajmniej, kNajmniej}, true);
        for (; m; m = sasiedni(db, w, *m, true))
            do_[*m].push_back(w);
    }
    OkresyMiesiecy out;
    const auto lista = [&](const std::map<Miesiac, std::vector<QVariant>> &z, bool zamk, QList<OkresMiesiaca> &l) {
        const auto dodaj = [&](const Miesiac &m, const std::vector<QVariant> &wartosci) {
            const std::optional<QString> nazwa = nazwaOkresu(db, m);
            if (!nazwa)
                return;
            OkresMiesiaca o;
            o.miesiac = int(m.miesiac);
            o.rok = int(m.rok);
            o.wartosc = QStringLiteral("%1.%2").arg(o.miesiac).arg(o.rok);
            o.nazwa = *nazwa;
            o.tekst = TekstOkresu(o);
            for (const QVariant &w : wartosci)
                zakresy.push_back({w, m, zamk, int(l.size())});
            l.append(o);
        };
        if (zamk)
            for (auto it = z.rbegin(); it != z.rend(); ++it)
                dodaj(it->first, it->second);
        else
            for (const auto &[m, wartosci] : z)
                dodaj(m, wartosci);
    };
    lista(otwarte, false, out.otwarte);
    lista(zamkniete, true, out.zamkniete);
    return out;
}

// Whether the file changed since `od` (a commit of another station or of
// this connection that may have touched the documents or the periods).
struct StanPliku {
    qint64 wersja = 0;
    qint64 zapisy = 0;
    ChangeStamp stempel;
};

qint64 wersjaDanych(Database &db)
{
    Statement st(db, QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.value(0).toLongLong() : 0;
}

OkresyMiesiecy okresy(Database &db, const std::function<void(const OkresyMiesiecy &)> &miesiaceZnane)
{
    // The lists are read in three ways, each of one state of the file:
    // first the months (a few looks into the index on the closed mark,
    // year and month), then each month's documents counted in pieces along
    // that index, each piece its own short read (the file let go between
    // them, the window turning as between the slices of long work). When
    // another station changed the documents or the periods meanwhile the
    // lists are read again; after a second such change they are read in
    // one read held to the end (the same pieces, the file held between
    // them: a colleague's save waits for it), so that they always show one
    // state of the file.
    constexpr int kProb = 3;
    LongWorkProgress progress(db, OkresyLiczenieTekst());
    ChangeStampReader stamps(ChangeScope().table(QStringLiteral("kadok")).table(QStringLiteral("dboko")));
    const bool wTransakcji = db.inTransaction();
    for (int proba = 1;; ++proba) {
        const bool trzymany = wTransakcji || proba == kProb;
        // A read held to its end: the file let go when it ends.
        std::optional<Transaction> odczyt;
        if (trzymany && !wTransakcji)
            odczyt.emplace(db, Transaction::Nesting::Read);
        StanPliku stan;
        if (!trzymany) {
            stan.wersja = wersjaDanych(db);
            stan.zapisy = db.totalChanges();
            stan.stempel = stamps.read(db);
        }
        // Changed since the first look: begin again.
        const auto zmieniony = [&] {
            if (trzymany)
                return false;
            const qint64 wersja = wersjaDanych(db);
            const qint64 zapisy = db.totalChanges();
            if (wersja == stan.wersja && zapisy == stan.zapisy)
                return false;
            if (ScopeMayHaveChanged(stan.stempel, stamps.read(db)))
                return true;
            stan.wersja = wersja; // elsewhere: the lists hold
            stan.zapisy = zapisy;
            return false;
        };
        std::vector<Zakres> zakresy;
        OkresyMiesiecy out = miesiace(db, zakresy);
        if (zmieniony())
            continue;
        if (miesiaceZnane)
            miesiaceZnane(out);
        Statement kawalek(db, QStringLiteral("SELECT count(*), max(r) FROM (SELECT rowid AS r FROM kadok "
                                             "WHERE wskzam = ? AND rok = ? AND miesiac = ? AND rowid > ? "
                                             "ORDER BY rowid LIMIT ?)"));
        // Each piece runs a few milliseconds: its rows follow its speed.
        constexpr qint64 kKawalekMs = 8;
        qint64 wiersze = 20000;
        qint64 policzone = 0;
        bool odNowa = false;
        QElapsedTimer czas;
        for (const Zakres &z : zakresy) {
            qint64 po = kNajmniej, n = 0;
            for (;;) {
                czas.start();
                kawalek.reset();
                kawalek.bindAll({z.wskzam, z.m.rok, z.m.miesiac, po, wiersze});
                qint64 ile = 0, ostatni = po;
                if (kawalek.step()) {
                    ile = sqlite3_column_int64(kawalek.handle(), 0);
                    if (ile > 0)
                        ostatni = sqlite3_column_int64(kawalek.handle(), 1);
                }
                kawalek.reset();
                const qint64 ms = czas.elapsed();
                n += ile;
                policzone += ile;
                const bool koniec = ile < wiersze;
                po = ostatni;
                wiersze = std::clamp<qint64>(ms <= 0 ? wiersze * 2 : wiersze * kKawalekMs / ms, 1000, 200000);
                if (zmieniony()) {
                    odNowa = true;
                    break;
                }
                progress.sliceDone(policzone);
                if (koniec)
                    break;
            }
            if (odNowa)
                break;
            OkresMiesiaca &o = (z.zamkniety ? out.zamkniete : out.otwarte)[z.pozycja];
            o.liczba = std::max<qint64>(o.liczba, 0) + n;
        }
        if (odNowa)
            continue;
        for (QList<OkresMiesiaca> *l : {&out.otwarte, &out.zamkniete})
            for (OkresMiesiaca &o : *l) {
                o.liczba = std::max<qint64>(o.liczba, 0);
                o.tekst = TekstOkresu(o);
            }
        return out;
    }
}

// The newest closed month that the list of closed months shows (one with a
// row in dboko): per value of the closed mark that means closed, its
// newest month by the index's order, a few looks each; nothing counted.
std::optional<Miesiac> najnowszyZamkniety(Database &db)
{
    std::optional<Miesiac> best;
    for (const QVariant &w : wartosciZnacznika(db)) {
        if (!zamykajaca(w))
            continue;
        for (std::optional<Miesiac> m = sasiedni(db, w, {kNajwiecej, kNajwiecej}, false); m && (!best || *m > *best);
             m = sasiedni(db, w, *m, false))
            if (nazwaOkresu(db, *m)) {
                best = m;
                break;
            }
    }
    return best;
}

void oznacz(Database &db, int miesiac, int rok, bool zamknij)
{
    Transaction t(db);
    // Read inside the transaction: the month must still be the one the
    // order allows, whatever the caller's list showed. Closing: the oldest
    // period with an open document (one look into the index on the closed
    // mark per period, not the months' documents counted); reopening: the
    // newest closed month of the list (a few looks per value of the mark,
    // nothing counted either).
    bool wolno = false;
    if (zamknij) {
        Statement st(db, QStringLiteral("SELECT d.rok, d.miesiac FROM dboko AS d WHERE EXISTS (SELECT 1 FROM kadok "
                                        "WHERE wskzam = 0 AND rok = d.rok AND miesiac = d.miesiac) "
                                        "ORDER BY d.rok, d.miesiac LIMIT 1"));
        wolno = st.step() && st.value(0).toLongLong() == rok && st.value(1).toLongLong() == miesiac;
    } else {
        const std::optional<Miesiac> m = najnowszyZamkniety(db);
        wolno = m && *m == Miesiac{rok, miesiac};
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

OkresyMiesiecy CzytajOkresy(Database &db, const std::function<void(const OkresyMiesiecy &)> &miesiaceZnane)
{
    return okresy(db, miesiaceZnane);
}
QList<OkresMiesiaca> OkresyOtwarte(Database &db) { return okresy(db, {}).otwarte; }
QList<OkresMiesiaca> OkresyZamkniete(Database &db) { return okresy(db, {}).zamkniete; }

QString TekstOkresu(const OkresMiesiaca &o)
{
    return QStringLiteral("%1 - %2 [%3]")
        .arg(o.wartosc, o.nazwa, o.liczba < 0 ? QStringLiteral("...") : QString::number(o.liczba));
}

QString OkresyLiczenieTekst() { return QStringLiteral("Liczenie dokumentów okresów"); }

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
