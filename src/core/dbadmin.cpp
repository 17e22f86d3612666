#include "core/dbadmin.h"

#include "core/baselist.h"
#include "core/database.h"
#include "core/dbcopy.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "platform/desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

namespace lumo {

namespace {

struct KindNames {
    QString on, confirm, interval, date;
};

KindNames names(MaintenanceKind kind)
{
    if (kind == MaintenanceKind::Defrag)
        return {QStringLiteral("Defragmentacja"), QStringLiteral("Defragmentacja potwierdz"),
                QStringLiteral("Defragmentacja co dni"), QStringLiteral("Defragmentacja data")};
    return {QStringLiteral("Kopia"), QStringLiteral("Kopia potwierdz"), QStringLiteral("Kopia co dni"),
            QStringLiteral("Kopia data")};
}

QString entryKey(const QString &entry) { return BasesKey() + QLatin1Char('\\') + entry; }

// The number at the start of a text, as the old Val read it; 0 without one.
int leadingNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).left(9).toInt() : 0;
}

const QString kBackupError = QStringLiteral("Błąd kopiowania bazy");
const QString kSuccess = QStringLiteral("Sukces");

DatabaseMaintenance &builtInMaintenance()
{
    static DatabaseMaintenance m;
    return m;
}
DatabaseMaintenance *g_maintenance = nullptr;

DatabaseCommands &builtInCommands()
{
    static DatabaseCommands c;
    return c;
}
DatabaseCommands *g_commands = nullptr;

void notAvailable()
{
    MsgBox(QStringLiteral("Polecenie nie jest dostępne w tej wersji programu."), MsgButtons::Ok, MsgIcon::Information,
           QStringLiteral("Komunikat"));
}

} // namespace

QString MaintenanceDateText(const QDateTime &t)
{
    // The short date and time that the suite's other programs read from the
    // same entry; the ISO form of earlier versions is still read.
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QDateTime ParseMaintenanceDate(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy HH:mm", "yyyy-MM-dd HH:mm:ss",
                          "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    for (const char *f : {"dd.MM.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return QDateTime();
}

MaintenanceSchedule ReadMaintenanceSchedule(MaintenanceKind kind, const QString &dbPath, bool force,
                                            const QDateTime &now)
{
    const KindNames n = names(kind);
    MaintenanceSchedule s;
    s.entry = BaseEntryName(dbPath);
    if (s.entry.isEmpty())
        return s;
    const QString key = entryKey(s.entry);
    s.enabled = force || RegValueRead(key, n.on, QString()) == QLatin1String("1");
    s.confirmText = RegValueRead(key, n.confirm, QString());
    s.confirm = force || s.confirmText == QLatin1String("1");
    if (!s.enabled)
        return s;
    s.intervalDays = leadingNumber(RegValueRead(key, n.interval, QString()));
    s.lastText = RegValueRead(key, n.date, QString());
    // Only the day of the last run counts: a run of yesterday evening with the
    // interval 1 is due this morning.
    const QDateTime stored = ParseMaintenanceDate(s.lastText);
    if (stored.isValid())
        s.last = QDateTime(stored.date(), QTime(0, 0));
    else // unreadable or empty: due
        s.last = QDateTime(now.date().addDays(-s.intervalDays - 1), now.time());
    s.due = force || s.last.addDays(s.intervalDays) < now;
    return s;
}

bool DatabaseMaintenance::compact(const QString &dbPath, const QString &password, const QString &)
{
    try {
        OpenOptions o;
        o.password = password;
        o.exclusive = true;
        auto db = Database::open(dbPath, o);
        db->executeScript(QStringLiteral("VACUUM"));
        return true;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("BaseDefrag"), e);
    }
    return false;
}

bool DatabaseMaintenance::backup(const QString &dbPath, const QString &password, const QString &folder,
                                 const QString &entry, bool daily, const QDate &today)
{
    const QDir dir(folder);
    QStringList targets{dir.filePath(QStringLiteral("Kopia ") + entry + QStringLiteral(".mdb"))};
    if (daily)
        targets << dir.filePath(QStringLiteral("Kopia ") + entry + QStringLiteral(" z dnia ")
                                + today.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".mdb"));
    for (const QString &target : std::as_const(targets)) {
        // Each copy replaces its previous one only once it is whole and checked.
        QString why;
        if (!CopyDatabase(dbPath, password, target, &why)) {
            MsgBox(QStringLiteral("Błąd kopiowania pliku bazy: ") + dbPath + QStringLiteral(" do: ") + target
                       + QStringLiteral("\n") + why,
                   MsgButtons::Ok, MsgIcon::Exclamation, kBackupError);
            return false;
        }
    }
    return true;
}

DatabaseMaintenance &databaseMaintenance() { return g_maintenance ? *g_maintenance : builtInMaintenance(); }

DatabaseMaintenance *setDatabaseMaintenance(DatabaseMaintenance *m)
{
    DatabaseMaintenance *old = g_maintenance;
    g_maintenance = m;
    return old;
}

namespace {

// The closing box: a backup copy reports only when asked to confirm; a
// compaction unless its confirmation flag reads as a zero number.
bool successShown(MaintenanceKind kind, const MaintenanceSchedule &s)
{
    if (s.confirm || kind == MaintenanceKind::Backup)
        return s.confirm;
    static const QRegularExpression zero(QStringLiteral("^\\s*[+-]?0+(\\.0*)?\\s*$"));
    return !zero.match(s.confirmText).hasMatch();
}

// One scheduled maintenance: when due, asks (with the confirmation on), does
// the work, stores the date of the run and reports the success. The work
// gives the success text, or an empty text when it failed or did nothing.
void runScheduled(MaintenanceKind kind, const QString &dbPath, bool force, const QString &label, const QString &noun,
                  const QString &nounAccusative, const QString &title,
                  const std::function<QString(const MaintenanceSchedule &)> &work)
{
    try {
        const MaintenanceSchedule s = ReadMaintenanceSchedule(kind, dbPath, force, QDateTime::currentDateTime());
        if (!s.due)
            return;
        if (s.confirm
            && MsgBox(QStringLiteral("Wykonana zostanie ") + noun + QStringLiteral(" bazy: ") + s.entry
                          + QStringLiteral(". Ostatni raz ") + noun + QStringLiteral(" została wykonana: ")
                          + (s.lastText.isEmpty() ? QStringLiteral("?") : s.lastText) + QStringLiteral(". Wykonać ")
                          + nounAccusative + QStringLiteral(" teraz?"),
                      MsgButtons::YesNo, MsgIcon::Question, title, 2)
                   != MsgAnswer::Yes)
            return;
        const QString success = work(s);
        if (success.isEmpty())
            return;
        RegValueSave(entryKey(s.entry), names(kind).date, MaintenanceDateText(QDateTime::currentDateTime()));
        if (successShown(kind, s))
            MsgBox(success, MsgButtons::Ok, MsgIcon::Information, kSuccess);
    } catch (const Error &e) {
        ErrorReport(label, e);
    }
}

} // namespace

void BaseDefrag(const QString &dbPath, const QString &password, bool &force)
{
    runScheduled(
        MaintenanceKind::Defrag, dbPath, force, QStringLiteral("BaseDefrag"), QStringLiteral("defragmentacja"),
        QStringLiteral("defragmentację"), QStringLiteral("Defragmentacja bazy"), [&](const MaintenanceSchedule &s) {
            if (!databaseMaintenance().compact(dbPath, password, s.entry))
                return QString();
            return QStringLiteral("Defragmentacja bazy: ") + s.entry + QStringLiteral(" została wykonana pomyślnie.");
        });
}

QString BackupFolder(const QString &entry)
{
    const QString folder = RegValueRead(entryKey(entry), QStringLiteral("Kopia folder"), QString());
    return folder.isEmpty() ? Program().folderArchiwum : folder;
}

void BaseToArchiw(const QString &dbPath, const QString &password, bool &force, const std::optional<QString> &chosen)
{
    runScheduled(MaintenanceKind::Backup, dbPath, force, QStringLiteral("BaseToArchiw"), QStringLiteral("kopia"),
                 QStringLiteral("kopię"), QStringLiteral("Archiwizacja bazy"), [&](const MaintenanceSchedule &s) {
                     const QString key = entryKey(s.entry);
                     const QString folder = chosen ? chosen->trimmed() : BackupFolder(s.entry);
                     if (folder.isEmpty()) {
                         MsgBox(QStringLiteral("Ustaw folder kopiowania. Menu Baza, polecenie Właściwości, zakładka "
                                               "Kopia bazy."),
                                MsgButtons::Ok, MsgIcon::Exclamation, kBackupError);
                         return QString();
                     }
                     const bool daily =
                         RegValueRead(key, QStringLiteral("Kopia dzienna"), QString()) == QLatin1String("1");
                     if (!databaseMaintenance().backup(dbPath, password, folder, s.entry, daily, QDate::currentDate()))
                         return QString();
                     return QStringLiteral("Kopia bazy: ") + s.entry
                            + QStringLiteral(" została wykonana poprawnie. Kopia znajduje się w katalogu: ") + folder;
                 });
}

void DatabaseCommands::BaseSaveAs(const QString &, QWidget *) { notAvailable(); }
void DatabaseCommands::BaseReapir(const QString &) { notAvailable(); }
void DatabaseCommands::BaseFromArchiw(const QString &, QWidget *) { notAvailable(); }
void DatabaseCommands::BaseRename() { notAvailable(); }

DatabaseCommands &databaseCommands() { return g_commands ? *g_commands : builtInCommands(); }

DatabaseCommands *setDatabaseCommands(DatabaseCommands *c)
{
    DatabaseCommands *old = g_commands;
    g_commands = c;
    return old;
}

} // namespace lumo
