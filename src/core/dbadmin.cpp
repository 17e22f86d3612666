/*
 * Reads the per-database maintenance settings for compaction or backup from the database's
 * handy-list entry and decides whether a run is due now. MaintenanceDue reads the schedule through
 * ReadMaintenanceSchedule and then checks the confirmation. Until the caller's answers hold a
 * reply, it returns a question instead of running. MaintenanceDone then writes the run date back
 * in the same text form that ParseMaintenanceDate reads.
 */
#include "core/dbadmin.h"

#include "core/baselist.h"
#include "core/programsettings.h"
#include "core/reg.h"

#include <QRegularExpression>

namespace lumo {

namespace {

// The four setting names of one maintenance kind, under the database's entry key.
struct KindNames {
    QString on, confirm, interval, date;
};

// Any kind other than Defrag gets the backup names.
KindNames names(MaintenanceKind kind)
{
    if (kind == MaintenanceKind::Defrag)
        return {QStringLiteral("Defragmentacja"), QStringLiteral("Defragmentacja potwierdz"),
                QStringLiteral("Defragmentacja co dni"), QStringLiteral("Defragmentacja data")};
    return {QStringLiteral("Kopia"), QStringLiteral("Kopia potwierdz"), QStringLiteral("Kopia co dni"),
            QStringLiteral("Kopia data")};
}

// Every setting of one database lives under the bases key plus a backslash and the entry name.
QString entryKey(const QString &entry) { return BasesKey() + QLatin1Char('\\') + entry; }

// The number at the start of a text, as the old Val read it; 0 without one.
int leadingNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)"));
    const auto m = re.match(text);
    // Leading whitespace is allowed, and at most nine digits are kept so toInt cannot overflow: "7
    // dni" gives 7, and "1234567890" gives 123456789.
    return m.hasMatch() ? m.captured(1).left(9).toInt() : 0;
}

const QString kWykonac = QStringLiteral("wykonac");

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
    // The stored form is tried first, then a one-digit hour, a form without seconds, and the two
    // ISO forms.
    for (const char *f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy HH:mm", "yyyy-MM-dd HH:mm:ss",
                          "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    // A bare date stands for midnight of that day.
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
    // Forcing switches on both enabled and confirm, whatever is stored.
    s.enabled = force || RegValueRead(key, n.on, QString()) == QLatin1String("1");
    s.confirmText = RegValueRead(key, n.confirm, QString());
    s.confirm = force || s.confirmText == QLatin1String("1");
    // A disabled schedule returns with intervalDays 0, an invalid last and due false.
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
    // The comparison is strict, so a run stored for the 9th with interval 1 is not yet due at
    // exactly the 10th 00:00.
    s.due = force || s.last.addDays(s.intervalDays) < now;
    return s;
}

QString BackupFolder(const QString &entry)
{
    const QString folder = RegValueRead(entryKey(entry), QStringLiteral("Kopia folder"), QString());
    // An empty or missing folder setting falls back to the program's archive folder.
    return folder.isEmpty() ? Program().folderArchiwum : folder;
}

MaintenanceStart MaintenanceDue(MaintenanceKind kind, const QString &dbPath, bool force, const QDateTime &now,
                                const Answers &answers)
{
    MaintenanceStart m;
    m.schedule = ReadMaintenanceSchedule(kind, dbPath, force, now);
    const MaintenanceSchedule &s = m.schedule;
    if (!s.due)
        return m;
    if (s.confirm) {
        const std::optional<MsgAnswer> a = answers.of(kWykonac);
        // With no answer yet, the question is returned and run stays false.
        if (!a) {
            const bool defrag = kind == MaintenanceKind::Defrag;
            const QString noun = defrag ? QStringLiteral("defragmentacja") : QStringLiteral("kopia");
            m.question = MakeQuestion(
                kWykonac,
                QStringLiteral("Wykonana zostanie ") + noun + QStringLiteral(" bazy: ") + s.entry
                    + QStringLiteral(". Ostatni raz ") + noun + QStringLiteral(" została wykonana: ")
                    + (s.lastText.isEmpty() ? QStringLiteral("?") : s.lastText) + QStringLiteral(". Wykonać ")
                    + (defrag ? QStringLiteral("defragmentację") : QStringLiteral("kopię")) + QStringLiteral(" teraz?"),
                MsgButtons::YesNo, MsgIcon::Question, 2,
                defrag ? QStringLiteral("Defragmentacja bazy") : QStringLiteral("Archiwizacja bazy"));
            return m;
        }
        // Any answer other than Yes leaves run false.
        if (*a != MsgAnswer::Yes)
            return m;
    }
    m.run = true;
    return m;
}

void MaintenanceDone(MaintenanceKind kind, const QString &entry, const QDateTime &now)
{
    RegValueSave(entryKey(entry), names(kind).date, MaintenanceDateText(now));
}

bool MaintenanceSuccessShown(MaintenanceKind kind, const MaintenanceSchedule &s)
{
    // When confirmation is on, success is always shown; a backup without confirmation never shows
    // it.
    if (s.confirm || kind == MaintenanceKind::Backup)
        return s.confirm;
    // Only a numeric zero such as "0", " -00.0 " or "0." hides a compaction's success, so an empty
    // confirmation text still shows it.
    static const QRegularExpression zero(QStringLiteral("^\\s*[+-]?0+(\\.0*)?\\s*$"));
    return !zero.match(s.confirmText).hasMatch();
}

} // namespace lumo
