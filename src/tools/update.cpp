#include "tools/zendor.h"

#include "core/database.h"
#include "core/schema.h"

#include <QFileInfo>

namespace zendor {

Result Update(const QString &path, const QString &password, bool mustCreate)
{
    Result r;
    const bool existed = QFileInfo::exists(path);
    if (mustCreate && existed) {
        r.message = QStringLiteral("Plik %1 już istnieje. Nowa baza nie zostanie utworzona.").arg(path);
        return r;
    }
    try {
        lumo::OpenOptions o;
        o.password = password;
        o.exclusive = true;
        o.create = true;
        auto db = lumo::Database::open(path, o);
        {
            lumo::Transaction t(*db);
            lumo::SchemaUpgradeReport rep = lumo::SchemaUpgrade(*db);
            lumo::SchemaRegisterPrograms(*db);
            lumo::SchemaEnsureAdministrator(*db);
            t.commit();
            if (!rep.addedTables.isEmpty())
                r.details << QStringLiteral("Dodane tabele: ") + rep.addedTables.join(QStringLiteral(", "));
            if (!rep.addedColumns.isEmpty())
                r.details << QStringLiteral("Dodane pola: ") + rep.addedColumns.join(QStringLiteral(", "));
            if (!rep.addedIndexes.isEmpty())
                r.details << QStringLiteral("Dodane indeksy: ") + rep.addedIndexes.join(QStringLiteral(", "));
            r.details << rep.warnings;
        }
        r.ok = true;
        r.message = existed ? QStringLiteral("Struktura bazy %1 została zaktualizowana do wersji %2.%3.")
                                  .arg(path).arg(lumo::SchemaVersionMajor).arg(lumo::SchemaVersionMinor)
                            : QStringLiteral("Baza %1 została utworzona (struktura w wersji %2.%3).")
                                  .arg(path).arg(lumo::SchemaVersionMajor).arg(lumo::SchemaVersionMinor);
    } catch (const lumo::Error &e) {
        r.ok = false;
        r.message = QStringLiteral("Aktualizacja bazy %1 nie powiodła się: %2 (błąd %3)")
                        .arg(path, e.error().description).arg(e.number());
    }
    return r;
}

} // namespace zendor
