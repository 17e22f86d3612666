// A printout's set taken in short reads inside one click, while another
// station holds the file (BEGIN EXCLUSIVE: not even a read goes through)
// between two reads: each read waits for it on a budget of its own, so
// waits that together pass one click's budget still give the whole set;
// a read that cannot get the file within its budget is refused plainly,
// while the file is still held, and nothing of the set is printed.
#include "common/exclusiveholder.h"
#include "common/hookguard.h"
#include "common/testregistry.h"
#include "core/apperror.h"
#include "core/database.h"
#include "reportengine/reporttestutil.h"
#include "reportengine/rowset.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumo::report;

class TstCzekanieZbioru : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    std::unique_ptr<lumo::Database> documents(const QString &name)
    {
        lumo::OpenOptions o;
        o.create = true;
        auto db = lumo::Database::open(m_dir.filePath(name), o);
        db->executeScript(
            QStringLiteral("CREATE TABLE docs (id INTEGER PRIMARY KEY, Numer TEXT, Ma INTEGER);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                           "INSERT INTO docs (Numer, Ma) SELECT printf('KP/%05d', i), i * 100 FROM n;"));
        return db;
    }

    // The waits told to the wait hook (each a wait of over a moment).
    struct Waits {
        int begun = 0;
        lumo::DatabaseWaitHook before;
        Waits()
        {
            before = lumo::setDatabaseWaitHook([this](lumo::DatabaseWait w) {
                if (w == lumo::DatabaseWait::Begins)
                    ++begun;
            });
        }
        ~Waits() { lumo::setDatabaseWaitHook(before); }
    };

private slots:
    // Four holds of 3 s between reads: 12 s of waiting in one click, past
    // its 8 s budget; every read waited (the holder held the file when the
    // read began) and the set is whole.
    void waitsOfManyReadsDoNotAddUp()
    {
        auto db = documents(QStringLiteral("waits.db"));
        const QString file = m_dir.filePath(QStringLiteral("waits.db"));
        std::vector<std::unique_ptr<lumotest::ExclusiveHolder>> holders;
        int heldAtRead = 0;
        const RowSetReads reads{100, [&](int) {
                                    if (holders.size() >= 4)
                                        return;
                                    holders.push_back(std::make_unique<lumotest::ExclusiveHolder>(file, 3000));
                                    if (holders.back()->holding())
                                        ++heldAtRead;
                                }};
        Waits waits;
        std::shared_ptr<RowSet> set;
        QString said;
        {
            lumo::DatabaseAction click(lumo::BusyVerb::Read);
            try {
                set = RowSet::take(*db, reporttest::docsQuery(*db, QStringLiteral("docs.rowid")),
                                   {QStringLiteral("Numer"), QStringLiteral("Ma")}, QString(), -1, reads);
                set->count();
            } catch (const lumo::Error &e) {
                said = e.error().description;
            }
            QVERIFY(!lumo::DatabaseAction::spent());
        }
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QCOMPARE(heldAtRead, 4);
        QCOMPARE(waits.begun, 4);
        QCOMPARE(set->count(), 600);
        QCOMPARE(set->generation(), 0);
    }

    // A hold longer than one read's budget: that read is refused plainly
    // (another station busy), while the file is still held, and the set
    // fails every later use; the click's action is spent.
    void aReadThatCannotGetTheFileIsRefused()
    {
        auto db = documents(QStringLiteral("held.db"));
        const QString file = m_dir.filePath(QStringLiteral("held.db"));
        std::unique_ptr<lumotest::ExclusiveHolder> holder;
        const RowSetReads reads{100, [&](int made) {
                                    if (made == 2)
                                        holder = std::make_unique<lumotest::ExclusiveHolder>(file, 120000);
                                }};
        std::shared_ptr<RowSet> set;
        bool stillHeld = false;
        lumo::AppError error;
        {
            lumo::DatabaseAction click(lumo::BusyVerb::Read);
            try {
                set = RowSet::take(*db, reporttest::docsQuery(*db, QStringLiteral("docs.rowid")),
                                   {QStringLiteral("Numer"), QStringLiteral("Ma")}, QString(), -1, reads);
                set->count();
            } catch (const lumo::Error &e) {
                stillHeld = holder && holder->holding();
                error = e.error();
            }
            QVERIFY(lumo::DatabaseAction::spent());
        }
        QVERIFY(holder);
        holder->letGo();
        QVERIFY(stillHeld);
        QCOMPARE(error.kind, lumo::ErrorKind::Busy);
        QCOMPARE(error.description, lumo::DatabaseBusyText(lumo::BusyVerb::Read));
    }

    // The reads of one click wait together at most the click's one bound:
    // a read waits for a hold until its wait is shown, then the bound is
    // set to what that wait has already passed and the holder lets go (the
    // read under way keeps the budget it began with); the next read meets a
    // hold it may no longer wait for at all and is refused at once,
    // plainly, while the file is still held; the click is spent. And the user stops a read's wait (Escape in the wait
    // line): refused at once, the file still held.
    void aClickWaitsWithinOneBound_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the bound spent") << false;
        QTest::newRow("the wait stopped") << true;
    }
    void aClickWaitsWithinOneBound()
    {
        QFETCH(bool, cancel);
        const QString name = cancel ? QStringLiteral("stopped.db") : QStringLiteral("bound.db");
        auto db = documents(name);
        const QString file = m_dir.filePath(name);
        lumotest::HookGuard bound(lumo::setDatabaseStepsWaitLimit, lumo::DatabaseStepsWaitLimitMs);
        std::vector<std::unique_ptr<lumotest::ExclusiveHolder>> holders;
        const RowSetReads reads{100, [&](int) {
                                    if (holders.size() < 2)
                                        holders.push_back(std::make_unique<lumotest::ExclusiveHolder>(file, 120000));
                                }};
        int begun = 0;
        lumotest::HookGuard hook(lumo::setDatabaseWaitHook, [&](lumo::DatabaseWait w) {
            if (w != lumo::DatabaseWait::Begins)
                return;
            ++begun;
            if (cancel) {
                lumo::DatabaseAction::cancel();
            } else if (holders.size() == 1) {
                // The bound from here on: what this wait has already passed.
                lumo::setDatabaseStepsWaitLimit(lumo::DatabaseWaitShownAfterMs);
                holders.front()->letGo();
            }
        });
        bool stillHeld = false;
        lumo::AppError error;
        {
            lumo::DatabaseAction click(lumo::BusyVerb::Read);
            try {
                std::shared_ptr<RowSet> set =
                    RowSet::take(*db, reporttest::docsQuery(*db, QStringLiteral("docs.rowid")),
                                 {QStringLiteral("Numer"), QStringLiteral("Ma")}, QString(), -1, reads);
                set->count();
            } catch (const lumo::Error &e) {
                stillHeld = !holders.empty() && holders.back()->holding();
                error = e.error();
            }
            QVERIFY(lumo::DatabaseAction::spent());
        }
        for (auto &h : holders)
            h->letGo();
        QVERIFY(stillHeld);
        QCOMPARE(holders.size(), cancel ? size_t(1) : size_t(2));
        QCOMPARE(begun, 1); // (the bound spent: the second read never waited)
        QCOMPARE(error.kind, lumo::ErrorKind::Busy);
        QCOMPARE(error.description, lumo::DatabaseBusyText(lumo::BusyVerb::Read));
    }
};

LUMO_TEST(TstCzekanieZbioru)
#include "tst_czekaniezbioru.moc"
