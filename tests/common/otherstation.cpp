#include "otherstation.h"
#include "testregistry.h"

#include "core/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>

namespace lumotest {

namespace {
const char *const kJob = "LUMO_OTHER_STATION";
const char *const kReady = "station holds the lock";
} // namespace

OtherStation::OtherStation(const QString &path, const QString &script, int holdMs, const QString &password, Hold hold)
    : m_process(std::make_unique<QProcess>())
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kJob), path);
    e.insert(QStringLiteral("LUMO_OTHER_STATION_SQL"), script);
    e.insert(QStringLiteral("LUMO_OTHER_STATION_HOLD"), QString::number(holdMs));
    e.insert(QStringLiteral("LUMO_OTHER_STATION_KEY"), password);
    e.insert(QStringLiteral("LUMO_OTHER_STATION_MODE"), QString::number(int(hold)));
    m_process->setProcessEnvironment(e);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("-class"), QStringLiteral("TstOtherStation")});
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < 30000 && !out.contains(kReady)) {
        if (!m_process->waitForReadyRead(200) && m_process->state() == QProcess::NotRunning)
            break;
        out += m_process->readAll();
    }
    m_output = QString::fromUtf8(out);
    m_started = out.contains(kReady);
}

OtherStation::~OtherStation()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool OtherStation::finish()
{
    // A station that ended while the test waited for its own work is over
    // already: only one still running is waited for.
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(60000))
        return false;
    m_output += QString::fromUtf8(m_process->readAll());
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0
           && m_output.contains(QStringLiteral("0 failed"));
}

} // namespace lumotest

// The station itself, run only as the child of an OtherStation.
class TstOtherStation : public QObject {
    Q_OBJECT
private slots:
    void hold()
    {
        const QString path = qEnvironmentVariable(lumotest::kJob);
        if (path.isEmpty())
            QSKIP("runs only as another station started by lumotest::OtherStation");
        lumo::OpenOptions o;
        o.password = qEnvironmentVariable("LUMO_OTHER_STATION_KEY");
        auto db = lumo::Database::open(path, o);
        const QString script = qEnvironmentVariable("LUMO_OTHER_STATION_SQL");
        const auto hold = lumotest::OtherStation::Hold(qEnvironmentVariableIntValue("LUMO_OTHER_STATION_MODE"));
        const auto holding = [] {
            std::printf("%s\n", lumotest::kReady);
            std::fflush(stdout);
            QThread::msleep(qEnvironmentVariableIntValue("LUMO_OTHER_STATION_HOLD"));
        };
        if (hold == lumotest::OtherStation::Hold::Read) {
            lumo::Statement st(*db, script);
            QVERIFY(st.step()); // left on its first row: the read stays open
            holding();
            return;
        }
        if (hold == lumotest::OtherStation::Hold::Exclusive) {
            db->executeScript(QStringLiteral("BEGIN EXCLUSIVE"));
            db->executeScript(script);
            holding();
            db->executeScript(QStringLiteral("COMMIT"));
            return;
        }
        lumo::Transaction t(*db);
        db->executeScript(script);
        holding();
        t.commit();
    }
};

LUMO_HELPER(TstOtherStation)

#include "otherstation.moc"
