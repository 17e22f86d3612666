// The maintenance schedule's question is an outcome: the schedule returns it
// and never asks; once the answers hold it, the run goes ahead or not. The
// window's frame asks it (admin/maintenance.h; tests/app/tst_bazalista.cpp).
#include "common/testregistry.h"

#include "core/dbadmin.h"
#include "core/reg.h"

#include <QTest>

using namespace lumo;

namespace {
const QString kPath = QStringLiteral("/dane/Plan.mdb");
QString entryKey() { return BasesKey() + QStringLiteral("\\Plan"); }
} // namespace

class TstDbAdmin : public QObject {
    Q_OBJECT

private slots:
    // Each row starts with the base registered under "Plan" at kPath; cleanup deletes its whole
    // subtree, so values saved by one row (dates, confirmation flags) never reach the next.
    void init() { RegBaseKeySave(QStringLiteral("Plan"), kPath); }
    void cleanup() { RegKeyDeleteTree(BasesKey(), QStringLiteral("Plan")); }

    void questionIsAnOutcome_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // The compaction row saves no "Defragmentacja data" value, so its expected question shows
        // "?" where the last date goes; the backup row saves "Kopia data" and expects that text
        // verbatim.
        QTest::newRow("compaction") << int(MaintenanceKind::Defrag) << "Defragmentacja"
                                    << "Wykonana zostanie defragmentacja bazy: Plan. Ostatni raz defragmentacja "
                                       "została wykonana: ?. Wykonać defragmentację teraz?"
                                    << "Defragmentacja bazy";
        QTest::newRow("backup copy") << int(MaintenanceKind::Backup) << "Kopia"
                                     << "Wykonana zostanie kopia bazy: Plan. Ostatni raz kopia została wykonana: "
                                        "01.03.2024 08:00:00. Wykonać kopię teraz?"
                                     << "Archiwizacja bazy";
    }
    void questionIsAnOutcome()
    {
        QFETCH(int, kind);
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(QString, title);
        const auto k = MaintenanceKind(kind);
        const QDateTime now(QDate(2024, 3, 20), QTime(12, 0));
        // Setting the kind's prefix value and its " potwierdz" value to "1" makes the run due and
        // needing confirmation, so the first call returns a pending question instead of running.
        RegValueSave(entryKey(), prefix, QStringLiteral("1"));
        RegValueSave(entryKey(), prefix + QStringLiteral(" potwierdz"), QStringLiteral("1"));
        if (k == MaintenanceKind::Backup)
            RegValueSave(entryKey(), QStringLiteral("Kopia data"), QStringLiteral("01.03.2024 08:00:00"));

        // Without answers the call only reports the question; run stays false until an answer
        // stored under question.key is passed back in.
        const MaintenanceStart asking = MaintenanceDue(k, kPath, false, now);
        QVERIFY(!asking.run);
        QVERIFY(asking.question.pending());
        QCOMPARE(asking.question.request.text, text);
        QCOMPARE(asking.question.request.title, title);
        QCOMPARE(asking.question.request.buttons, MsgButtons::YesNo);
        QCOMPARE(asking.question.request.icon, MsgIcon::Question);
        QCOMPARE(asking.question.request.defaultButton, 2);

        // Feeding each answer back under the same key settles the question: Yes gives run true, No
        // gives run false, and the schedule names the "Plan" entry either way.
        for (const MsgAnswer a : {MsgAnswer::Yes, MsgAnswer::No}) {
            Answers answers;
            answers.set(asking.question.key, a);
            const MaintenanceStart m = MaintenanceDue(k, kPath, false, now, answers);
            QVERIFY(!m.question.pending());
            QCOMPARE(m.run, a == MsgAnswer::Yes);
            QCOMPARE(m.schedule.entry, QStringLiteral("Plan"));
        }

        // Without the confirmation it runs unasked; once done, it is not due.
        RegValueSave(entryKey(), prefix + QStringLiteral(" potwierdz"), QStringLiteral("0"));
        // With " potwierdz" at "0" the same due run needs no question, so run is true at once.
        const MaintenanceStart unasked = MaintenanceDue(k, kPath, false, now);
        QVERIFY(unasked.run);
        QVERIFY(!unasked.question.pending());
        // MaintenanceDone stamps the prefix's " data" value with now, here 20.03.2024 12:00:00;
        // with that date equal to now, the next check at the same moment finds nothing due and
        // asks nothing.
        MaintenanceDone(k, QStringLiteral("Plan"), now);
        QCOMPARE(RegValueRead(entryKey(), prefix + QStringLiteral(" data"), QString()),
                 QStringLiteral("20.03.2024 12:00:00"));
        const MaintenanceStart done = MaintenanceDue(k, kPath, false, now);
        QVERIFY(!done.run);
        QVERIFY(!done.question.pending());
    }
};

LUMO_TEST(TstDbAdmin)
#include "tst_dbadmin.moc"
