#include "engine/cashdocs/formyplatnosci.h"

#include "core/apperror.h"
#include "core/database.h"

#include <QString>

namespace lumo {

void SprawdzFormyPlatnosci(Database &db)
{
    if (db.readOnly())
        return;
    PassOver([&] {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM swfpl WHERE Indfpl = 1")).toLongLong() > 0)
            return;
        Transaction t(db);
        // Each step in a guard of its own: a failing step is passed over.
        auto step = [&db](const QString &sql) {
            PassOver([&] {
                Transaction s(db);
                db.execute(sql);
                s.commit();
            });
        };
        step(QStringLiteral("INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka')"));
        step(QStringLiteral("UPDATE kadok SET Indfpl = 1 WHERE Indfpl IS NULL"));
        step(QStringLiteral("UPDATE kadok SET Indfpl = 1 WHERE Indfpl NOT IN (SELECT Indfpl FROM swfpl)"));
        t.commit();
    });
}

} // namespace lumo
