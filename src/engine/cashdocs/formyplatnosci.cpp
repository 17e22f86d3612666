#include "engine/cashdocs/formyplatnosci.h"

#include "core/apperror.h"
#include "core/database.h"

#include <QString>
#include <sqlcipher/sqlite3.h>

namespace lumo {

namespace {

// The documents are repaired a stretch of rowids at a time, each stretch in a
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
        const qint64 last = db.scalar(QStringLiteral("SELECT max(rowid) FROM kadok")).toLongLong();
        for (qint64 from = 0; from < last; from += kStretch) {
            Transaction t(db);
            db.execute(QStringLiteral("UPDATE kadok SET Indfpl = 1 WHERE rowid > ? AND rowid <= ? AND (Indfpl IS NULL "
                                      "OR (Indfpl <> 1 AND Indfpl NOT IN (SELECT Indfpl FROM swfpl)))"),
                       {from, from + kStretch});
            t.commit();
            if (from + kStretch < last)
                sqlite3_sleep(kPauseMs);
        }
        Transaction t(db);
        db.execute(QStringLiteral("INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka')"));
        t.commit();
    });
}

} // namespace lumo
