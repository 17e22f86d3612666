/*
 * Creates or upgrades a database file's structure and returns the outcome as a Result for the
 * console or the window. Update opens an existing file exclusively and runs upgrade on it. For a
 * missing file, it builds the database under a temporary name in the same folder, upgrades it
 * there, syncs it and only then publishes it under the requested name. upgrade fills the details
 * with what the schema step added, and each failure path clears those details, so a failure
 * message never comes with a list of changes. Database errors thrown on either path are caught in
 * one place.
 */
#include "tools/zendor.h"

#include "core/database.h"
#include "core/dbcopy.h"
#include "core/schema.h"

#include <QFile>
#include <QFileInfo>

namespace zendor {

namespace {

// Brings the structure of the open file up to date in one transaction.
void upgrade(lumo::Database &db, Result &r)
{
    // The schema upgrade, the program registration and the administrator step share one
    // transaction. Details are appended only after commit, so a throw from any step leaves
    // r.details untouched by this call.
    lumo::Transaction t(db);
    lumo::SchemaUpgradeReport rep = lumo::SchemaUpgrade(db);
    lumo::SchemaRegisterPrograms(db);
    lumo::SchemaEnsureAdministrator(db);
    t.commit();
    if (!rep.addedTables.isEmpty())
        r.details << QStringLiteral("Dodane tabele: ") + rep.addedTables.join(QStringLiteral(", "));
    if (!rep.addedColumns.isEmpty())
        r.details << QStringLiteral("Dodane pola: ") + rep.addedColumns.join(QStringLiteral(", "));
    if (!rep.addedIndexes.isEmpty())
        r.details << QStringLiteral("Dodane indeksy: ") + rep.addedIndexes.join(QStringLiteral(", "));
    if (!rep.stampedTables.isEmpty())
        r.details << QStringLiteral("Liczniki zmian dodane dla tabel: ") + rep.stampedTables.join(QStringLiteral(", "));
    r.details << rep.warnings;
}

QString failed(const QString &path, const QString &why)
{
    return QStringLiteral("Aktualizacja bazy %1 nie powiodła się: %2").arg(path, why);
}

} // namespace

Result Update(const QString &path, const QString &password, bool mustCreate)
{
    Result r;
    // Read once: it picks the branch below and the wording of the success message, even if the
    // file appears meanwhile.
    const bool existed = QFileInfo::exists(path);
    const QString exists = QStringLiteral("Plik %1 już istnieje. Nowa baza nie zostanie utworzona.").arg(path);
    if (mustCreate && existed) {
        r.message = exists;
        return r;
    }
    lumo::OpenOptions o;
    o.password = password;
    // Exclusive for both branches, so no other connection works on the file while its structure
    // changes.
    o.exclusive = true;
    try {
        if (existed) {
            auto db = lumo::Database::open(path, o);
            upgrade(*db, r);
        } else {
            // A new file is built under a temporary name beside it and
            // published whole, so a killed run never leaves an empty or half
            // made database under the name; leftovers of killed runs go first.
            const QString folder = QFileInfo(path).absolutePath();
            const QString prefix = QStringLiteral(".zendor-new-");
            // Leftovers from earlier killed runs are found by this prefix and removed before a new
            // temporary file is made.
            lumo::RemoveStaleFiles(folder, prefix);
            lumo::PendingFile tmp;
            QString why;
            if (!tmp.create(folder, prefix, &why)) {
                r.message = failed(path, why);
                return r;
            }
            {
                o.create = true;
                auto db = lumo::Database::open(tmp.path(), o);
                upgrade(*db, r);
            }
            // The database from the inner scope is already closed here, so its lock file beside
            // the temporary name is removed before the file is shared and published.
            QFile::remove(tmp.path() + QStringLiteral(".lock"));
            tmp.shareAsNewFile(); // other stations open the new file as before
            bool there = false;
            // When the target appeared meanwhile, "there" selects the same "already exists" text
            // as the mustCreate check. Otherwise the reason is shown, or "błąd zapisu" when sync
            // failed and no reason was set.
            if (!tmp.sync() || !lumo::PublishNewFile(tmp.path(), path, &there, &why)) {
                r.details.clear();
                r.message = there ? exists : failed(path, why.isEmpty() ? QStringLiteral("błąd zapisu") : why);
                return r;
            }
            // Reached only after a successful publish.
            tmp.release();
        }
        r.ok = true;
        r.message = existed ? QStringLiteral("Struktura bazy %1 została zaktualizowana do wersji %2.%3.")
                                  .arg(path)
                                  .arg(lumo::SchemaVersionMajor)
                                  .arg(lumo::SchemaVersionMinor)
                            : QStringLiteral("Baza %1 została utworzona (struktura w wersji %2.%3).")
                                  .arg(path)
                                  .arg(lumo::SchemaVersionMajor)
                                  .arg(lumo::SchemaVersionMinor);
    } catch (const lumo::Error &e) {
        r.ok = false;
        r.details.clear();
        // For example: "Aktualizacja bazy C:/a.mdb nie powiodła się: <description> (błąd 3044)",
        // with the error's own description and number.
        r.message = QStringLiteral("Aktualizacja bazy %1 nie powiodła się: %2 (błąd %3)")
                        .arg(path, e.error().description)
                        .arg(e.number());
    }
    return r;
}

} // namespace zendor
