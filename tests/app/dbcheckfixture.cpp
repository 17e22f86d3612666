#include "dbcheckfixture.h"

#include "common/testregistry.h"
#include "core/reg.h"
#include "core/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace dbchecktest {

void writeFakeZendor(const QString &folder, const QString &mode)
{
    // The script is named zendor inside the given folder; each value is put in single quotes so
    // folders with spaces survive, and "$@" passes the caller's own arguments through to the
    // helper.
    const QString path = folder + QStringLiteral("/zendor");
    QFile f(path);
    // QVERIFY returns from this void function on failure, so the test fails without a script being
    // written.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream s(&f);
    s << "#!/bin/sh\n"
      << "LUMO_DBCHECK_HELPER='" << mode << "' LUMO_DBCHECK_DIR='" << folder << "' LUMO_DBCHECK_HOME='"
      << lumo::UserDataFolder() << "' exec '" << QCoreApplication::applicationFilePath()
      << "' -class DbCheckHelper \"$@\"\n";
    s.flush();
    f.close();
    // Replaces all permissions with owner read, write and execute, so the script can be started
    // directly.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

struct ExclusiveHolder::Impl {
    QProcess p;
};

ExclusiveHolder::ExclusiveHolder(const QString &dbPath) : d(new Impl)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMO_DBCHECK_HELPER"), QStringLiteral("lock"));
    env.insert(QStringLiteral("LUMO_DBCHECK_HOME"), lumo::UserDataFolder());
    d->p.setProcessEnvironment(env);
    // The database path follows the "-class DbCheckHelper" pair, which run strips, so holdLock
    // receives it as the first argument.
    d->p.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("-class"), QStringLiteral("DbCheckHelper"), dbPath});
    // The helper says "locked" once it holds the file (or ends without):
    // no clock, a loaded machine only makes it slower.
    if (d->p.waitForReadyRead(-1))
        m_holding = d->p.readLine().trimmed() == "locked";
}

ExclusiveHolder::~ExclusiveHolder()
{
    // Closing stdin gives the helper's fgets loop end of input, so it closes the database,
    // releasing the lock, and exits; it is killed if that takes over ten seconds, and the second
    // wait reaps it.
    d->p.closeWriteChannel();
    if (!d->p.waitForFinished(10000))
        d->p.kill();
    d->p.waitForFinished(2000);
    delete d;
}

// Returns whatever setBaseCheckSteps returns for the installed steps. askPassword logs every name
// asked for and hands out passwordAnswers in order, refusing once they run out; login counts each
// call and fills in loginUser only when loginResult is true.
lumo::BaseCheckSteps StepsRecorder::install()
{
    lumo::BaseCheckSteps s;
    s.askPassword = [this](const QString &name, QString &password) {
        promptedNames << name;
        if (passwordAnswers.isEmpty())
            return false;
        password = passwordAnswers.takeFirst();
        return true;
    };
    s.login = [this](lumo::Database *, QString &user, bool) {
        ++logins;
        if (loginResult)
            user = loginUser;
        return loginResult;
    };
    s.setUser = [this](lumo::Database *, const QString &user) { usersSet << user; };
    return lumo::setBaseCheckSteps(s);
}

ReportRecorder::ReportRecorder()
{
    // Keeps the reporter that was in place and puts it back in the destructor, so nested recorders
    // must end in reverse order.
    previous = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
        reports.append({label, e.number});
    });
}

ReportRecorder::~ReportRecorder() { lumo::setErrorReporter(previous); }

} // namespace dbchecktest

// The stand-in programs: this test program started again with
// LUMO_DBCHECK_HELPER set does one job and ends before any test runs.
class DbCheckHelper : public QObject {
    Q_OBJECT
public:
    DbCheckHelper()
    {
        const QString mode = qEnvironmentVariable("LUMO_DBCHECK_HELPER");
        if (!mode.isEmpty()) {
            // The runner gave this process a fresh home of its own; the
            // answer belongs in the settings of the test that started it.
            const QString ownHome = qEnvironmentVariable("ORBANA_HOME");
            const QString home = qEnvironmentVariable("LUMO_DBCHECK_HOME");
            // When the test's home differs from this process's own, settings are opened in the
            // test's home so the saved status reaches the test, and the unused own home is
            // deleted.
            if (!home.isEmpty() && home != ownHome) {
                lumo::OpenSettingsStore(home + QStringLiteral("/settings.db"));
                QDir(ownHome).removeRecursively();
            }
            const int rc = run(mode);
            std::fflush(stdout);
            // _Exit skips destructors and exit handlers, so stdout is flushed first to keep
            // anything printed.
            std::_Exit(rc);
        }
    }

private:
    static int run(const QString &mode)
    {
        QStringList args = QCoreApplication::arguments().mid(1);
        const int i = args.indexOf(QStringLiteral("-class"));
        // Removes "-class" and the name after it; the min keeps the removal inside the list when
        // "-class" is last.
        if (i >= 0)
            args.remove(i, std::min<qsizetype>(2, args.size() - i));
        if (mode == QLatin1String("lock"))
            return holdLock(args.value(0));
        const QString dir = qEnvironmentVariable("LUMO_DBCHECK_DIR");
        QString password, dbPath;
        bool passwordOnInput = false;
        // "--password -" means the password comes on stdin, any other value turns that off; an
        // "A|" argument carries the path, so "--password - A|/tmp/a.db" reads stdin and opens
        // /tmp/a.db.
        for (int i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--password") && i + 1 < args.size())
                passwordOnInput = args[++i] == QLatin1String("-");
            else if (args[i].startsWith(QLatin1String("A|")))
                dbPath = args[i].mid(2);
        }
        QString input;
        if (passwordOnInput) {
            QTextStream in(stdin);
            input = in.readLine();
            password = input;
        }
        {
            // Truncated on every run and lists each argument plus the stdin line, so a test can
            // check exactly what it was given.
            QFile log(dir + QStringLiteral("/zendor.log"));
            if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                QTextStream s(&log);
                for (const QString &a : std::as_const(args))
                    s << a << '\n';
                s << "stdin:" << input << '\n';
            }
        }
        // Read once before the mode is chosen; every branch that saves uses it as the value name
        // under ZendorKey.
        const QString status = lumo::ZendorStatusValue();
        if (mode == QLatin1String("ok")) {
            try {
                lumo::OpenOptions o;
                o.password = password;
                auto db = lumo::Database::open(dbPath, o);
                // Stands in for the tool's work by setting program LU to structure version 2.7.
                db->execute(QStringLiteral("UPDATE dbprg SET VerMajor = 2, VerMinor = 7 WHERE Indprg = 'LU'"));
            } catch (const lumo::Error &e) {
                QFile log(dir + QStringLiteral("/zendor.log"));
                if (log.open(QIODevice::Append))
                    log.write(e.error().description.toUtf8() + '\n');
                lumo::RegValueSave(lumo::ZendorKey(), status, QStringLiteral("Error"));
                return 1;
            }
            lumo::RegValueSave(lumo::ZendorKey(), status, QStringLiteral("Ok"));
            return 0;
        }
        if (mode == QLatin1String("slow")) {
            // Holds the file as the real tool does, and needs longer than the
            // program waits.
            try {
                lumo::OpenOptions o;
                o.password = password;
                o.exclusive = true;
                auto db = lumo::Database::open(dbPath, o);
                QFile held(dir + QStringLiteral("/zendor.held"));
                if (held.open(QIODevice::WriteOnly))
                    held.write(QByteArray::number(QCoreApplication::applicationPid()));
                held.close();
                // Needs longer than the program waits: it holds the file
                // until the test lets it go (folder/"zendor.go"; no clock,
                // a loaded machine cannot end the hold first), two minutes
                // at most against a test that never does.
                for (int i = 0; i < 6000 && !QFileInfo::exists(dir + QStringLiteral("/zendor.go")); ++i)
                    QThread::msleep(20);
                db->execute(QStringLiteral("UPDATE dbprg SET VerMajor = 2, VerMinor = 7 WHERE Indprg = 'LU'"));
            } catch (const lumo::Error &) {
                lumo::RegValueSave(lumo::ZendorKey(), status, QStringLiteral("Error"));
                return 1;
            }
            lumo::RegValueSave(lumo::ZendorKey(), status, QStringLiteral("Ok"));
            return 0;
        }
        if (mode == QLatin1String("error")) {
            lumo::RegValueSave(lumo::ZendorKey(), status, QStringLiteral("Error"));
            return 1;
        }
        if (mode == QLatin1String("silent")) {
            // The pid lets the test stop this process, which then sleeps 600 × 100 ms, one minute,
            // without saving any status.
            QFile pid(dir + QStringLiteral("/zendor.pid"));
            if (pid.open(QIODevice::WriteOnly))
                pid.write(QByteArray::number(QCoreApplication::applicationPid()));
            pid.close();
            for (int i = 0; i < 600; ++i)
                QThread::msleep(100);
            return 0;
        }
        return 0; // "exit": ends without an answer
    }

    static int holdLock(const QString &path)
    {
        try {
            lumo::OpenOptions o;
            o.exclusive = true;
            auto db = lumo::Database::open(path, o);
            // Printed only after the exclusive open succeeds; the constructor in the test process
            // waits for this line.
            std::printf("locked\n");
            std::fflush(stdout);
            char buf[64];
            // Reading until end of input keeps db, and so the lock, alive until the holder closes
            // the channel.
            while (std::fgets(buf, sizeof buf, stdin)) {
            }
        } catch (const lumo::Error &) {
            std::printf("failed\n");
            return 1;
        }
        return 0;
    }
};

LUMO_HELPER(DbCheckHelper)

#include "dbcheckfixture.moc"
