#include "engine/cashdocs/formyplatnosci.h"

#include "core/apperror.h"
#include "core/database.h"

#include <QString>
#include <sqlcipher/sqlite3.h>

namespace lumo {

namespace {

// The documents are repaired a stretch of rows at a time, each stretch in a
// short transaction of its own: another station's save waits for one stretch,
// never for the whole register (a million documents in one transaction held
// the file for seconds). Between two stretches the file is left alone for
// longer than another station's wait sleeps (at most 50 ms), else the next
// stretch takes the file again before that station tries again.
constexpr qint64 kStretch = 20000;
constexpr int kPauseMs = 60;

} // namespace

void SprawdzFormyPlatnosci(Database &db)
{
    if (db.readOnly())
        return;
    PassOver([&] {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM swfpl WHERE Indfpl = 1")).toLongLong() > 0)
            return;
        // The documents first, "Gotówka" last: a repair cut short (a stretch
        // refused) goes on at the next opening, since form 1 is still missing.
        // A stretch is the next kStretch rowids there are (rowids may be
        // sparse), found along the table's own b-tree.
        Statement bounds(db, QStringLiteral("SELECT min(rowid), max(rowid) FROM kadok"));
        if (!bounds.step() || bounds.value(0).isNull())
            return;
        qint64 from = bounds.value(0).toLongLong() - 1;
        const qint64 last = bounds.value(1).toLongLong();
        bounds.reset();
        while (from < last) {
            const QVariant end =
                db.scalar(QStringLiteral("SELECT rowid FROM kadok WHERE rowid > ? ORDER BY rowid LIMIT 1 OFFSET ?"),
                          {from, kStretch - 1});
            const qint64 to = end.isValid() && !end.isNull() ? end.toLongLong() : last;
            Transaction t(db);
            db.execute(QStringLiteral("UPDATE kadok SET Indfpl = 1 WHERE rowid > ? AND rowid <= ? AND (Indfpl IS NULL "
                                      "OR (Indfpl <> 1 AND Indfpl NOT IN (SELECT Indfpl FROM swfpl)))"),
                       {from, to});
            t.commit();
            from = to;
            if (from < last)
                sqlite3_sleep(kPauseMs);
        }
        Transaction t(db);
        db.execute(QStringLiteral("INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka')"));
        t.commit();
    });
}

} // namespace lumo
