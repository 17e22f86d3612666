#include "app/basecheck.h"

#include "app/basecheckdefaults.h"
#include "controls/formhelpers.h"
#include "core/database.h"
#include "core/files.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

namespace lumo {

namespace {

const QString kOpenTitle = QStringLiteral("Błąd otwarcia bazy");
int g_updateTimeout = 30000;

BaseCheckSteps &steps()
{
    static BaseCheckSteps s = DefaultBaseCheckSteps();
    return s;
}

StatusSink &statusSink()
{
    static StatusSink s;
    return s;
}


int versionPart(int i)
{
    const QStringList parts = ProgramVersion().split(QLatin1Char('.'));
    return i < parts.size() ? parts[i].toInt() : 0;
}

QString versionText(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The system tables the check needs; false after telling the user why not.
bool systemTableReadable(Database &db, const QString &table, const QString &lockedEnd)
{
    try {
        Statement st(db, QStringLiteral("SELECT * FROM ") + table);
        st.step();
        return true;
    } catch (const Error &e) {
        if (e.number() == ErrNo::RecordLocked)
            MsgBox(QStringLiteral("Baza: ") + db.path()
                       + QStringLiteral(" lub tabela została otwarta w trybie wyłączności przez innego "
                                        "użytkownika. Program nie może zidentyfikować struktury bazy.")
                       + lockedEnd,
                   MsgButtons::Ok, MsgIcon::Information, kOpenTitle);
        else
            MsgBox(QStringLiteral("Baza: ") + db.path()
                       + QStringLiteral(" nie posiada struktury danych dla programu: ") + ProgramTitle()
                       + QStringLiteral(". Baza nie może zostać otwarta. Program może otworzyć tylko bazy "
                                        "utworzone przez program Zendor."),
                   MsgButtons::Ok, MsgIcon::Exclamation, kOpenTitle);
        return false;
    }
}

struct ProgramRow {
    bool exists = false;
    QVariant major, minor;
};

ProgramRow readProgramRow(Database &db)
{
    ProgramRow r;
    Statement st(db, QStringLiteral("SELECT VerMajor, VerMinor FROM dbprg WHERE Indprg = ? COLLATE NOCASE"));
    st.bind(1, QStringLiteral("LU"));
    if (st.step()) {
        r.exists = true;
        r.major = st.value(0);
        r.minor = st.value(1);
    }
    return r;
}

} // namespace

int ProgramVersionMajor() { return versionPart(0); }
int ProgramVersionMinor() { return versionPart(1); }

bool StructureOlder(const QVariant &major, const QVariant &minor)
{
    // The version is a pair: 3.0 is newer than 2.7.
    if (major.isNull())
        return false;
    const qint64 ma = major.toLongLong();
    if (ma != ProgramVersionMajor())
        return ma < ProgramVersionMajor();
    return !minor.isNull() && minor.toLongLong() < ProgramVersionMinor();
}

BaseCheckSteps setBaseCheckSteps(BaseCheckSteps s)
{
    BaseCheckSteps old = steps();
    steps() = s.askPassword && s.login && s.setUser ? std::move(s) : DefaultBaseCheckSteps();
    return old;
}

StatusSink setDbStatusSink(StatusSink sink)
{
    StatusSink old = std::move(statusSink());
    statusSink() = std::move(sink);
    return old;
}

void DbStatusText(const QString &text)
{
    if (statusSink())
        statusSink()(text);
    else
        StatusText(text);
}

bool BaseCheck(const QString &path, QString &password, bool &readOnly, QString &userKey, bool closeWindows,
               bool missingMessage, bool strict)
{
    password.clear();
    readOnly = false;
    if (!path.contains(QLatin1String(".mdb")) || path == QLatin1String("*.mdb"))
        return false;
    QString folder, fileName;
    PathSplit(path, folder, fileName);
    const QString shortName = fileName.left(std::max<qsizetype>(0, fileName.size() - 4));

    BusyCursor busy;
    std::unique_ptr<Database> db;
    QString tried;
    // Ask until the file opens, the prompt is left empty or something else fails.
    for (;;) {
        try {
            OpenOptions o;
            o.password = tried;
            db = Database::open(path, o);
            break;
        } catch (const Error &e) {
            if (e.number() == ErrNo::WrongPassword) {
                busy.restore();
                QString typed;
                if (!steps().askPassword(shortName, typed))
                    typed.clear();
                QCoreApplication::processEvents();
                if (typed.isEmpty())
                    return false;
                tried = typed;
                continue;
            }
            if (e.number() == ErrNo::FileInUse) {
                busy.restore();
                MsgBox(QStringLiteral("Baza: ") + fileName
                           + QStringLiteral(" została otwarta w trybie wyłączności przez innego użytkownika. W "
                                            "tej sesji baza nie zostanie dołączona do listy podręcznej. Możesz "
                                            "otworzyć bazę później wybierając z menu Baza polecenie Otwórz."),
                       MsgButtons::Ok, MsgIcon::Exclamation);
                return false;
            }
            busy.restore();
            ErrorReport(QStringLiteral("BaseCheck"), e);
            return false;
        }
    }
    // Only a password the file really opened with becomes the session's.
    if (!tried.isEmpty())
        SetSessionPassword(tried);

    if (!systemTableReadable(*db, QStringLiteral("dbprg"), QStringLiteral(" Baza nie może zostac otwarta."))
        || !systemTableReadable(*db, QStringLiteral("dboso"),
                                QStringLiteral(" Baza nie zostanie dołączona do listy podręcznej.")))
        return false;

    try {
        ProgramRow row = readProgramRow(*db);
        if (!row.exists) {
            if (missingMessage) {
                busy.restore();
                MsgBox(QStringLiteral("Baza: ") + db->path()
                           + QStringLiteral(" nie posiada struktury danych programu: ") + ProgramTitle()
                           + QStringLiteral(". Baza nie może zostać otwarta. Jeżeli chcesz dodać bazę do "
                                            "podręcznej listy baz użyj polecenia Podręczna lista baz z menu Baza."),
                       MsgButtons::Ok, MsgIcon::Exclamation, kOpenTitle);
            }
            password = tried;
            return !strict;
        }
        if (strict && StructureOlder(row.major, row.minor)) {
            busy.restore();
            const QString question =
                QStringLiteral("Baza: ") + fileName + QStringLiteral(" posiada strukturę danych w wersji: ")
                + versionText(row.major) + QLatin1Char('.') + versionText(row.minor)
                + QStringLiteral(". Wymagana jest struktura bazy w wersji: ") + QString::number(ProgramVersionMajor())
                + QLatin1Char('.') + QString::number(ProgramVersionMinor())
                + QStringLiteral(". Aktualizacja struktury może trwać od kilku sekund do kilkunastu minut. Nie "
                                 "należy jej przerywać. Chcesz aktualizować strukture bazy teraz?");
            if (MsgBox(question, MsgButtons::YesNo, MsgIcon::Exclamation,
                       QStringLiteral("Błąd weryfikacji struktury bazy"), 1)
                != MsgAnswer::Yes)
                return false;   // refused: no login, the file stays out
            const QString dbName = db->path();
            db.reset();
            if (!BaseStructUpdate(dbName, fileName, tried))
                return false;
            OpenOptions o;
            o.password = tried;
            db = Database::open(path, o);
            row = readProgramRow(*db);
            if (!row.exists || StructureOlder(row.major, row.minor)) {
                MsgBox(QStringLiteral("Struktura bazy: ") + fileName
                           + QStringLiteral("  nie została zaktualizowana. Sprawdź wersję pliku: ") + ProductName()
                           + QStringLiteral(".stb"),
                       MsgButtons::Ok, MsgIcon::Critical);
                return false;
            }
        }
        busy.restore();
        QString user = RegProgKeyRead(QStringLiteral("Uzytkownik"), QString());
        if (!steps().login(db.get(), user, closeWindows))
            return false;
        userKey = user;
        steps().setUser(db.get(), user);
        readOnly = BaseParRead(db.get(), QStringLiteral("BaseReadOnly"), QStringLiteral("0")) == QLatin1String("1");
        password = tried;
        return true;
    } catch (const Error &e) {
        busy.restore();
        ErrorReport(QStringLiteral("BaseCheck"), e);
    }
    return false;
}

QString ZendorKey() { return SuiteKey() + QStringLiteral("\\Zendor"); }

QString ZendorPath()
{
    const QString name = QStringLiteral("zendor");
    const QString pakiet = Program().folderPakiet;
    if (!pakiet.isEmpty()) {
        const QFileInfo fi(pakiet + QLatin1Char('/') + name);
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    const QFileInfo own(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    return own.isFile() && own.isExecutable() ? own.absoluteFilePath() : QString();
}

int setStructUpdateTimeout(int ms)
{
    const int old = g_updateTimeout;
    g_updateTimeout = ms;
    return old;
}

bool BaseStructUpdate(const QString &dbPath, const QString &fileName, const QString &password)
{
    const QString tool = ZendorPath();
    if (tool.isEmpty()) {
        MsgBox(QStringLiteral("Nie można zlokalizować programu Zendor (Zendor.exe). Plik ten powinien znajdować "
                              "się w katalogu programów pakietu ORB: ")
                   + Program().folderPakiet,
               MsgButtons::Ok, MsgIcon::Information);
        return false;
    }
    DbStatusText(QStringLiteral("Aktualizacja struktury bazy: ") + fileName
                 + QStringLiteral("... (proszę nie przerywać działania programu)"));
    BusyCursor busy;
    qint64 pid = 0;
    try {
        RegValueSave(ZendorKey(), ZendorStatusValue(), QStringLiteral("?"));
        auto status = [] {
            return RegKeyValueGet(ZendorKey(), ZendorStatusValue()).value_or(QString());
        };
        auto answered = [](const QString &s) { return s == QLatin1String("Ok") || s == QLatin1String("Error"); };

        QProcess p;
        p.setProgram(tool);
        QStringList args;
        // The password goes on the tool's standard input, never on its command line.
        if (!password.isEmpty())
            args << QStringLiteral("--password") << QStringLiteral("-");
        args << QStringLiteral("A|") + dbPath;
        p.setArguments(args);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start();
        if (!p.waitForStarted(10000))
            Raise(ErrNo::General,
                  QStringLiteral("Nie można uruchomić programu %1 (%2).").arg(tool, p.errorString()));
        pid = p.processId();
        if (!password.isEmpty())
            p.write(password.toUtf8() + '\n');
        p.closeWriteChannel();

        // Wait with the event loop running: read the answer a few times a
        // second, stop early when the tool ends, give up at the time limit.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (answered(status()))
                loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        poll.start(100);
        limit.start(g_updateTimeout);
        if (p.state() != QProcess::NotRunning && !answered(status()))
            loop.exec();
        poll.stop();
        limit.stop();

        const QString answer = status();
        if (p.state() != QProcess::NotRunning) {
            // An answered tool is given a moment to end; one that did not answer is stopped.
            if (!answered(answer) || !p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished(3000);
            }
        }
        if (answer == QLatin1String("Ok")) {
            DbStatusText(QString());
            return true;
        }
        busy.restore();
        MsgBox(QStringLiteral("Aktualizacja bazy: ") + fileName
                   + QStringLiteral(" nie powiodła się. Aby sprawdzić przyczynę błędu uruchom program Zendor, wybierz "
                                    "opcję: Aktualizuj, napraw bazę."),
               MsgButtons::Ok, MsgIcon::Critical);
        DbStatusText(QString());
        return false;
    } catch (const Error &e) {
        DbStatusText(QString());
        busy.restore();
        ErrorReport(QStringLiteral("BaseStructUpdate:") + QString::number(pid), e);
    }
    return false;
}

} // namespace lumo
