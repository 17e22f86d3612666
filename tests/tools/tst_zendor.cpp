// The database creator run as the program starts it: "A|<path>" creates or
// updates a file, --demo makes a demo database whose cash data hold together.
#include "common/testregistry.h"

#include "core/database.h"
#include "core/reg.h"
#include "core/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include <utime.h>

using namespace lumo;

namespace {

// Absolute path of the built tool, taken from the build directory the build passes in;
// initTestCase stops the suite at once if it is not there.
const QString kZendor = QStringLiteral(LUMO_BUILD_DIR "/zendor");

// Outcome of one run of the tool. The code stays -1 when the process could not start or did not
// end by a normal exit, so a crash never passes as success or as a numbered error.
struct Run {
    int code = -1;
    QString out, err;
};

// Runs the tool once and waits with no time limit. Optional arguments set the standard input, the
// working directory (relative paths resolve against it) and ORBANA_HOME. Standard output and error
// are decoded as UTF-8 after the process ends.
Run zendor(const QStringList &args, const QByteArray &input = QByteArray(), const QString &workDir = QString(),
           const QString &home = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    if (!home.isEmpty()) {
        // Starts from the full system environment so that only ORBANA_HOME differs. Setting a bare
        // environment would drop PATH and every other variable the child inherits.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORBANA_HOME"), home);
        p.setProcessEnvironment(env);
    }
    p.start(kZendor, args);
    // A process that never starts returns the default Run, whose code is -1 and whose outputs are
    // empty.
    if (!p.waitForStarted())
        return {};
    if (!input.isEmpty())
        p.write(input);
    // The channel is closed even when nothing was written. A tool reading its password from
    // standard input then sees end of input instead of waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    // Qt's exit code carries no meaning after a crash, so a crash is reported as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// SHA-256 of the whole file, or an empty array if it cannot be opened. Tests take it before and
// after a failing run to show the run left every byte as it was.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs one query with positional parameters and returns each row as a map. Keys are lowercased
// column names, so "VerMajor" is read as "vermajor" whatever case the schema or the SELECT used.
QVector<QVariantMap> rows(Database &db, const QString &sql, const QVariantList &params = {})
{
    QVector<QVariantMap> out;
    Statement st(db, sql);
    st.bindAll(params);
    while (st.step()) {
        QVariantMap m;
        for (int i = 0; i < st.columnCount(); ++i)
            m.insert(st.columnName(i).toLower(), st.value(i));
        out << m;
    }
    return out;
}

// Value of the digits at the start of a document number, used as a numeric sort key so that "10/…"
// sorts after "9/…". For example, "12/03/2025" gives 12. A string that starts with no digit gives
// 0, because converting the empty left part yields 0.
qint64 leadingNumber(const QString &s)
{
    int i = 0;
    while (i < s.size() && s[i].isDigit())
        ++i;
    return s.left(i).toLongLong();
}

// The register template as the numbering applies it.
QString formatted(qint64 n, const QDate &d, QString t)
{
    // The number goes in first, then the month padded to two digits, then the four-digit year,
    // then the two-digit year. With n = 7, 20 March 2025 and "Numer/Miesiąc/Rok[4]", the result is
    // "7/03/2025". Rok[2] of 2005 gives "05".
    t.replace("Numer", QString::number(n));
    t.replace("Miesiąc", QString("%1").arg(d.month(), 2, 10, QChar('0')));
    t.replace("Rok[4]", QString::number(d.year()));
    t.replace("Rok[2]", QString("%1").arg(d.year() % 100, 2, 10, QChar('0')));
    return t;
}

// A NULL amount counts as 0, so sums and balance equations can add Ma and Wn without caring which
// one a document leaves empty.
qint64 raw(const QVariant &v) { return v.isNull() ? 0 : v.toLongLong(); }

// The value the main program waits for; it sets "?" before starting the tool.
const QString kStatusKey = lumo::SuiteKey() + QStringLiteral("\\Zendor");
// Writing "?" before a run means a later "Ok" or "Error" read by status() can only have come from
// the run in between.
void resetStatus() { lumo::RegValueSave(kStatusKey, "Aktualizacja status", "?"); }
// An absent value reads as an empty string, which never equals "Ok" or "Error".
QString status() { return lumo::RegKeyValueGet(kStatusKey, "Aktualizacja status").value_or(QString()); }

} // namespace

// Each slot runs the tool as a separate process, then judges the result through its exit code and
// output, the settings value, the file system, and the database opened afterwards.
class TstZendor : public QObject {
    Q_OBJECT

private slots:
    // Fails the whole suite up front, naming the expected path, when the tool has not been built.
    void initTestCase() { QVERIFY2(QFile::exists(kZendor), qPrintable(kZendor)); }

    void updateCreatesMissingFile()
    {
        QTemporaryDir dir;
        // The blank in the file name checks that the path reaches the tool as one argument after
        // the "A|" prefix.
        const QString path = dir.filePath("nowa baza.mdb"); // a blank in the path
        resetStatus();
        Run r = zendor({"A|" + path});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(status(), QString("Ok"));
        auto db = Database::open(path);
        // Every table that Schema() defines must exist in the new file, not only the ones checked
        // by name below.
        for (const TableDef &t : Schema())
            QVERIFY2(db->tableExists(t.name), qPrintable(t.name));
        auto lu = rows(*db, "SELECT VerMajor, VerMinor FROM dbprg WHERE Indprg = 'LU'");
        QCOMPARE(lu.size(), 1);
        // The major version is fixed at 2, while the minor version must match the schema the test
        // was built with.
        QCOMPARE(lu[0]["vermajor"].toInt(), 2);
        QCOMPARE(lu[0]["verminor"].toInt(), lumo::SchemaVersionMinor);
        // Together with LU these five codes make the six dbprg rows that the second run must leave
        // at six.
        for (const char *code : {"QB", "VT", "WN", "XD", "YC"})
            QVERIFY2(db->scalar("SELECT count(*) FROM dbprg WHERE Indprg = ?", {QString(code)}).toInt() == 1, code);
        // A new file gets exactly one user, "AD", marked both administrator and active.
        auto ad = rows(*db, "SELECT * FROM dboso");
        QCOMPARE(ad.size(), 1);
        QCOMPARE(ad[0]["indoso"].toString(), QString("AD"));
        QCOMPARE(ad[0]["admin"].toInt(), 1);
        QCOMPARE(ad[0]["aktywny"].toInt(), 1);
        // Releases this handle before the second run opens the same file.
        db.reset();

        // Run again: nothing is added twice.
        r = zendor({"A|" + path});
        QCOMPARE(r.code, 0);
        // A second run adds no change counters and no rows, which the unchanged counts of six and
        // one confirm.
        QVERIFY2(!r.out.contains("Liczniki zmian"), qPrintable(r.out));
        db = Database::open(path);
        QCOMPARE(db->scalar("SELECT count(*) FROM dbprg").toInt(), 6);
        QCOMPARE(db->scalar("SELECT count(*) FROM dboso").toInt(), 1);
    }

    void updateOlderFileKeepsRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("stara.mdb");
        {
            // Builds the older layout by hand: version 2.6, a dboso user and two swkon rows. The
            // tool must raise the version and add what is missing around these rows.
            auto db = Database::open(path, OpenOptions{{}, false, false, true});
            db->executeScript(
                "CREATE TABLE dbprg (Indprg TEXT, Nazwa TEXT, VerMajor INTEGER, VerMinor INTEGER);"
                "INSERT INTO dbprg VALUES ('LU', 'Lumo', 2, 6);"
                "CREATE TABLE dboso (Indoso TEXT, nazwisko TEXT, Imie TEXT, Aktywny INTEGER, Admin INTEGER,"
                " Telefon TEXT, Email TEXT, haslo TEXT);"
                "INSERT INTO dboso VALUES ('MK', 'Kowal', 'Maria', 1, 1, NULL, NULL, 'x');"
                "CREATE TABLE swkon (Indkon INTEGER PRIMARY KEY AUTOINCREMENT, nazwa TEXT, Indgko INTEGER);"
                "INSERT INTO swkon (nazwa, Indgko) VALUES ('Firma A', 1);"
                "INSERT INTO swkon (nazwa, Indgko) VALUES ('Firma B', 1);");
        }
        Run r = zendor({"A|" + path});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The output names each column it added, here the new swkon.Email.
        QVERIFY(r.out.contains("swkon.Email"));
        QVERIFY2(r.out.contains("Liczniki zmian dodane dla tabel: dbprg, dbpar, dboso"), qPrintable(r.out));
        auto db = Database::open(path);
        // The version is joined as text, so 2.10 is compared as the string "2.10" and cannot be
        // mistaken for the decimal 2.1.
        QCOMPARE(db->scalar("SELECT VerMajor || '.' || VerMinor FROM dbprg WHERE Indprg = 'LU'").toString(),
                 QString("2.10"));
        // Both old rows survive, in their original order, with their names untouched.
        QCOMPARE(db->scalar("SELECT group_concat(nazwa) FROM swkon").toString(), QString("Firma A,Firma B"));
        // The older rows are counted from the first change on (their
        // counter made at 0), and each change is logged with the row's key.
        QCOMPARE(db->scalar("SELECT group_concat(licznik) FROM dbzmi WHERE tabela = 'swkon'").toString(), QString("0"));
        // The highest log number before the update, or 0 when the log is empty. Only entries above
        // it are compared, so entries the upgrade itself made do not count.
        const qint64 logged = db->scalar("SELECT ifnull(max(nr), 0) FROM dbzmw").toLongLong();
        // One update must raise the swkon counter from 0 to 1.
        db->execute("UPDATE swkon SET nazwa = 'Firma C' WHERE nazwa = 'Firma B'");
        QCOMPARE(db->scalar("SELECT licznik FROM dbzmi WHERE tabela = 'swkon' AND rejestr = -1").toInt(), 1);
        // Exactly one entry must be logged: table swkon, register -1, key 2. Key 2 is the Indkon
        // that autoincrement gave "Firma B", the second row inserted.
        QCOMPARE(db->scalar("SELECT group_concat(tabela || ' ' || rejestr || ' ' || klucz) FROM dbzmw WHERE nr > ?",
                            {logged})
                     .toString(),
                 QString("swkon -1 2"));
        QVERIFY(db->columnNames("swkon").contains("Email", Qt::CaseInsensitive));
        // An administrator exists already: no "AD" is added.
        QCOMPARE(db->scalar("SELECT count(*) FROM dboso").toInt(), 1);
        // The existing user's password survives the update.
        QCOMPARE(db->scalar("SELECT haslo FROM dboso").toString(), QString("x"));
    }

    void updateRefusesWhatIsNotADatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tekst.mdb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // About nine kilobytes of plain text: a file that exists but is no database. The tool must
        // fail with code 1 and status "Error", write a message to standard error, and leave the
        // bytes unchanged.
        f.write(QByteArray("To nie jest baza danych, tylko zwykły tekst.\n").repeated(200));
        f.close();
        const QByteArray before = digest(path);
        resetStatus();
        Run r = zendor({"A|" + path});
        QCOMPARE(r.code, 1);
        QCOMPARE(status(), QString("Error"));
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(digest(path), before);
    }

    void passwordProtectedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("haslo.mdb");
        // The password comes on standard input, never on the command line.
        Run r = zendor({"--password", "-", "A|" + path}, "Tajne!1\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        bool refused = false;
        // Opening without the password counts as refused whether the open itself or the first
        // query throws.
        try {
            auto plain = Database::open(path);
            plain->scalar("SELECT count(*) FROM dbprg");
        } catch (const Error &) {
            refused = true;
        }
        QVERIFY(refused);
        OpenOptions o;
        o.password = "Tajne!1";
        auto db = Database::open(path, o);
        QCOMPARE(db->scalar("SELECT VerMinor FROM dbprg WHERE Indprg = 'LU'").toInt(), lumo::SchemaVersionMinor);
        db.reset();
        // Updating it again without the password fails and leaves it as it was.
        const QByteArray before = digest(path);
        // The second run gets no password, so it must end with code 1 and leave the encrypted file
        // byte for byte as it was.
        r = zendor({"A|" + path});
        QCOMPARE(r.code, 1);
        QCOMPARE(digest(path), before);
    }

    // "A|" with nothing usable after it creates nothing and says so.
    void emptyPathIsRefused_data()
    {
        // Each row pairs a bad argument with a fragment that the error message must contain.
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << QStringLiteral("A|") << QStringLiteral("brakuje ścieżki");
        QTest::newRow("blanks") << QStringLiteral("A|   ") << QStringLiteral("z samych odstępów");
        QTest::newRow("tab") << QStringLiteral("A|\t") << QStringLiteral("z samych odstępów");
    }
    void emptyPathIsRefused()
    {
        QFETCH(QString, arg);
        QFETCH(QString, says);
        QTemporaryDir dir;
        resetStatus();
        // The empty temporary directory serves as working directory, so any file the tool made
        // from a relative name would show up in the check below.
        Run r = zendor({arg}, QByteArray(), dir.path());
        QCOMPARE(r.code, 1);
        QCOMPARE(status(), QString("Error"));
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY2(!(r.out + r.err).contains(QStringLiteral("została utworzona")), qPrintable(r.out + r.err));
        // Hidden entries are listed too, so not even a temporary file may be left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Blanks at either end belong to the name: that very file is created.
    void pathIsTakenAsGiven()
    {
        QTemporaryDir dir;
        resetStatus();
        // The name is relative and has a blank at each end. It resolves against the working
        // directory and must be created exactly as written.
        Run r = zendor({QStringLiteral("A| baza.mdb ")}, QByteArray(), dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(status(), QString("Ok"));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(files.contains(QStringLiteral(" baza.mdb ")), qPrintable(files.join(QLatin1Char('|'))));
        // Among files that contain "baza.mdb" and end in "mdb" or "mdb ", only the exact name may
        // appear. This rules out a trimmed "baza.mdb" or a half-trimmed variant created beside it.
        QCOMPARE(files.filter(QStringLiteral("baza.mdb")).filter(QRegularExpression(QStringLiteral("mdb ?$"))),
                 QStringList{QStringLiteral(" baza.mdb ")});
        auto db = Database::open(dir.filePath(QStringLiteral(" baza.mdb ")));
        QCOMPARE(db->scalar("SELECT VerMinor FROM dbprg WHERE Indprg = 'LU'").toInt(), lumo::SchemaVersionMinor);
    }

    // Settings that cannot be read or written are named on the error output
    // and the run ends with an error, since its answer cannot be delivered.
    void unusableSettingsAreReported_data()
    {
        // Three ways the settings under ORBANA_HOME can be unusable. Each must give code 1 and
        // both messages, while the database path lies outside home.
        QTest::addColumn<QString>("shape");
        QTest::newRow("damaged file") << QStringLiteral("damaged");
        QTest::newRow("folder in its place") << QStringLiteral("folder");
        QTest::newRow("home is a file") << QStringLiteral("homefile");
    }
    void unusableSettingsAreReported()
    {
        QFETCH(QString, shape);
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        const QByteArray garbage = QByteArray("to nie są ustawienia\n").repeated(300);
        // A directory stands where the settings file would be.
        if (shape == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(home + QStringLiteral("/settings.db")));
        } else {
            // "homefile" makes home itself a plain file, so nothing can be created under it.
            // "damaged" fills settings.db with text.
            const QString target = shape == QLatin1String("homefile") ? home : home + QStringLiteral("/settings.db");
            QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        Run r =
            zendor({QStringLiteral("A|") + dir.filePath(QStringLiteral("baza.mdb"))}, QByteArray(), QString(), home);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Nie można odczytać ani zapisać ustawień programu")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("nie zostanie przekazany")), qPrintable(r.err));
        // For both file shapes, the tool must not overwrite the unreadable content. The directory
        // shape has no bytes to compare.
        if (shape != QLatin1String("folder")) {
            QFile f(shape == QLatin1String("homefile") ? home : home + QStringLiteral("/settings.db"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), garbage);
        }
    }

    void argumentsAreChecked_data()
    {
        // Usage errors end with code 2 and the usage text. This keeps them apart from code 1,
        // which the other tests expect for failed runs.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown option") << QStringList{"--wrong"};
        QTest::newRow("both modes") << QStringList{"--demo", "a.mdb", "A|b.mdb"};
        QTest::newRow("demo without path") << QStringList{"--demo"};
        // The day is in dd.mm.yyyy form, while the ISO form used in
        // demoOfAGivenDayIsTheSameEveryRun is accepted.
        QTest::newRow("day not a date") << QStringList{"--today", "20.03.2025", "--demo", "a.mdb"};
    }
    void argumentsAreChecked()
    {
        QFETCH(QStringList, args);
        Run r = zendor(args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains("Użycie"));
    }

    void demoDatabaseHoldsTogether()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Demo.mdb");
        Run r = zendor({"--demo", path});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Only the demo file may be in the directory after a successful run.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
        auto db = Database::open(path);
        // Without --today the demo is built for the current year, so the expected year comes from
        // the clock.
        const int year = QDate::currentDate().year();

        QCOMPARE(db->scalar("SELECT VerMinor FROM dbprg WHERE Indprg = 'LU'").toInt(), lumo::SchemaVersionMinor);
        QCOMPARE(db->scalar("SELECT count(*) FROM dboko WHERE rok = ?", {year}).toInt(), 12);
        QCOMPARE(db->scalar("SELECT count(*) FROM swrka").toInt(), 2);
        QVERIFY(db->scalar("SELECT count(*) FROM swkon").toInt() >= 45);
        QVERIFY(db->scalar("SELECT count(*) FROM swfpl WHERE Indfpl = 1 AND nazwa = 'Gotówka'").toInt() == 1);
        QVERIFY(db->scalar("SELECT count(*) FROM kadok").toInt() >= 200);

        // Every register: numbers by its template, the balance chain, its reports.
        for (const QVariantMap &reg : rows(*db, "SELECT * FROM swrka")) {
            const qint64 id = reg["indrka"].toLongLong();
            const QString tmpl = reg["numszablon"].toString();
            // Chooses the period in which numbering restarts: each month when set, otherwise each
            // year.
            const bool monthly = reg["nummiesieczna"].toInt();
            auto docs = rows(*db, "SELECT * FROM kadok WHERE indrka = ?", {id});
            QVERIFY(docs.size() >= 20);
            // Sorts by year, month and leading number, so the list follows numbering order rather
            // than string order of the numbers.
            std::sort(docs.begin(), docs.end(), [](const QVariantMap &a, const QVariantMap &b) {
                auto key = [](const QVariantMap &m) {
                    return std::tuple(m["rok"].toInt(), m["miesiac"].toInt(), leadingNumber(m["numer"].toString()));
                };
                return key(a) < key(b);
            });
            // The last number seen in each period. value() gives 0 for a period not yet seen, so
            // the first document of each period must be number 1.
            QMap<int, qint64> lastInPeriod;
            for (int i = 0; i < docs.size(); ++i) {
                const QVariantMap &d = docs[i];
                const QString where = QString("rejestr %1 dokument %2").arg(id).arg(d["numer"].toString());
                const QDate date = QDate::fromString(d["data"].toString(), Qt::ISODate);
                QVERIFY2(date.isValid() && date.year() == d["rok"].toInt() && date.month() == d["miesiac"].toInt(),
                         qPrintable(where));
                // ISO date strings compare like dates, so in numbering order dates never go
                // backwards.
                QVERIFY2(i == 0 || docs[i - 1]["data"].toString() <= d["data"].toString(), qPrintable(where));
                // Numbers run 1, 2, 3 ... per month or year, formatted by the template.
                const int period = monthly ? date.year() * 100 + date.month() : date.year();
                const qint64 n = leadingNumber(d["numer"].toString());
                QVERIFY2(n == lastInPeriod.value(period) + 1, qPrintable(where));
                lastInPeriod[period] = n;
                QCOMPARE(d["numer"].toString(), formatted(n, date, tmpl));
                // Kinds and amounts.
                const bool kp = d["inddok"].toString() == "KP";
                // KP documents carry only Ma and KW documents only Wn. The other amount is NULL
                // and the one present is positive.
                QVERIFY2(kp || d["inddok"].toString() == "KW", qPrintable(where));
                QVERIFY2((kp ? d["wn"] : d["ma"]).isNull(), qPrintable(where));
                QVERIFY2(raw(kp ? d["ma"] : d["wn"]) > 0, qPrintable(where));
                // The balance chain.
                QVERIFY2(raw(d["saldokonc"]) == raw(d["saldopocz"]) + raw(d["ma"]) - raw(d["wn"]), qPrintable(where));
                if (i > 0)
                    QVERIFY2(raw(d["saldopocz"]) == raw(docs[i - 1]["saldokonc"]), qPrintable(where));
                // The cash balance may never fall below zero.
                QVERIFY2(raw(d["saldokonc"]) >= 0, qPrintable(where));
                // Each document's month and year must have exactly one dboko row.
                QVERIFY2(
                    db->scalar("SELECT count(*) FROM dboko WHERE miesiac = ? AND rok = ?", {d["miesiac"], d["rok"]})
                            .toInt()
                        == 1,
                    qPrintable(where));
            }

            // Reports are sorted with the same key as documents so the two sequences can be walked
            // side by side.
            auto reports = rows(*db, "SELECT * FROM karap WHERE indrka = ?", {id});
            QVERIFY(!reports.isEmpty());
            std::sort(reports.begin(), reports.end(), [](const QVariantMap &a, const QVariantMap &b) {
                return std::tuple(a["rok"].toInt(), a["miesiac"].toInt(), leadingNumber(a["numer"].toString()))
                       < std::tuple(b["rok"].toInt(), b["miesiac"].toInt(), leadingNumber(b["numer"].toString()));
            });
            int next = 0; // the report's documents follow on from the previous report's
            for (int k = 0; k < reports.size(); ++k) {
                const QVariantMap &rep = reports[k];
                const QString where = QString("rejestr %1 raport %2").arg(id).arg(rep["numer"].toString());
                // Positions, in numbering order, of the documents that name this report in numrap.
                QVector<int> idx;
                for (int i = 0; i < docs.size(); ++i)
                    if (docs[i]["numrap"].toString() == rep["numer"].toString())
                        idx << i;
                QVERIFY2(!idx.isEmpty(), qPrintable(where));
                // The report's documents must form one unbroken block that starts right after the
                // previous report's. With next = 5 and three documents, they must be 5, 6 and 7,
                // and next becomes 8.
                QVERIFY2(idx.first() == next && idx.last() == next + idx.size() - 1, qPrintable(where));
                next = idx.last() + 1;
                qint64 ma = 0, wn = 0;
                for (int i : idx) {
                    ma += raw(docs[i]["ma"]);
                    wn += raw(docs[i]["wn"]);
                }
                // A report's number range, date range and opening and closing balances come from
                // its first and last documents.
                QCOMPARE(rep["numerod"].toString(), docs[idx.first()]["numer"].toString());
                QCOMPARE(rep["numerdo"].toString(), docs[idx.last()]["numer"].toString());
                QCOMPARE(rep["dataod"].toString(), docs[idx.first()]["data"].toString());
                QCOMPARE(rep["datado"].toString(), docs[idx.last()]["data"].toString());
                QCOMPARE(raw(rep["saldopocz"]), raw(docs[idx.first()]["saldopocz"]));
                QCOMPARE(raw(rep["saldokonc"]), raw(docs[idx.last()]["saldokonc"]));
                // Sums stored as Null instead of zero.
                QCOMPARE(rep["sumama"].isNull(), ma == 0);
                QCOMPARE(rep["sumawn"].isNull(), wn == 0);
                QCOMPARE(raw(rep["sumama"]), ma);
                QCOMPARE(raw(rep["sumawn"]), wn);
                // The report balances over its own totals and continues the previous report's
                // closing balance.
                QCOMPARE(raw(rep["saldokonc"]), raw(rep["saldopocz"]) + ma - wn);
                if (k > 0)
                    QCOMPARE(raw(rep["saldopocz"]), raw(reports[k - 1]["saldokonc"]));
                // With autoraport set, each report covers one day and is dated that day.
                if (reg["autoraport"].toInt())
                    QVERIFY2(rep["dataod"] == rep["datado"] && rep["data"] == rep["datado"], qPrintable(where));
            }
            // With daily reports on, every document is in a report.
            if (reg["autoraport"].toInt())
                QCOMPARE(next, docs.size());
        }

        // Settled documents: the paid amount is the total of their cash documents;
        // some stay unpaid.
        struct Sibling {
            // Table to check, its register column, the kind code that kadok.ZRodzaj uses for it,
            // the kadok amount column that pays it, and the column holding the amount due.
            const char *table, *regCol, *kind, *amountCol, *dueCol;
        };
        for (const Sibling &s : {Sibling{"fadok", "Indrsp", "SPR", "Ma", "WartBrutto"},
                                 Sibling{"zadok", "Indrza", "ZAK", "Wn", "WartBrutto"},
                                 Sibling{"umrch", "Indrum", "RUM", "Wn", "WartNetto"}}) {
            int unpaid = 0;
            // Register and due columns are aliased, so each row reads as reg, numer, zaplacono and
            // due whatever table it comes from.
            for (const QVariantMap &d : rows(*db, QString("SELECT %1 AS reg, Numer, Zaplacono, %2 AS due FROM %3")
                                                      .arg(s.regCol, s.dueCol, s.table))) {
                // SQL sum over no rows is NULL. A document with no linked cash documents must
                // therefore have Zaplacono NULL, not 0.
                QVariant linked =
                    db->scalar(QString("SELECT sum(%1) FROM kadok WHERE ZRodzaj = ? AND ZRejestr = ? AND ZNumer = ?")
                                   .arg(s.amountCol),
                               {QString(s.kind), d["reg"], d["numer"]});
                QCOMPARE(d["zaplacono"].isNull(), linked.isNull());
                QCOMPARE(raw(d["zaplacono"]), raw(linked));
                // The comparison gives 1 for a document paid less than it is due, so unpaid counts
                // those documents.
                unpaid += raw(d["zaplacono"]) < raw(d["due"]);
            }
            // Each of the three tables must keep at least one document not fully paid.
            QVERIFY2(unpaid > 0, s.table);
        }
    }

    // A demo made as on a given day holds that day's year up to that day, and
    // two made as on the same day hold the same documents, reports and settlements.
    void demoOfAGivenDayIsTheSameEveryRun()
    {
        QTemporaryDir dir;
        const QDate day(2025, 3, 20);
        QByteArrayList contents;
        for (const char *name : {"a.mdb", "b.mdb"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            // --today takes the day in ISO form, here "2025-03-20". Both runs get the same day.
            Run r = zendor({"--today", day.toString(Qt::ISODate), "--demo", path});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            auto db = Database::open(path);
            // Documents start on 1 January of that day's year and none is dated after the day
            // itself.
            QCOMPARE(db->scalar("SELECT min(data) FROM kadok").toDate(), QDate(2025, 1, 1));
            QVERIFY(db->scalar("SELECT max(data) FROM kadok").toDate() <= day);
            QCOMPARE(db->scalar("SELECT count(*) FROM dboko WHERE rok = 2025").toInt(), 12);
            QByteArray all;
            // Dumps chosen columns of four tables in a fixed order, each value followed by '|' and
            // each row by a newline. The two runs' dumps must then be equal byte for byte.
            for (const char *sql :
                 {"SELECT indrka, Numer, data, Inddok, Indopk, Dotyczy, Indkon, Nazkon, SaldoPocz, Ma, "
                  "Wn, SaldoKonc, Numrap, Indfpl, Uwagi, wskzam, Indoso FROM kadok ORDER BY 1, 2",
                  "SELECT indrka, Numer, data, SaldoPocz, SumaMa, SumaWn, SaldoKonc, wskzam FROM karap "
                  "ORDER BY 1, 2",
                  "SELECT Indrsp, Numer, Datawyst, Nazkon, WartBrutto, Zaplacono FROM fadok ORDER BY 1, 2",
                  "SELECT Indkon, nazwa, NumIde, Miejscowosc FROM swkon ORDER BY 1"})
                for (const QVariantMap &row : rows(*db, QString::fromLatin1(sql))) {
                    for (const QVariant &v : row)
                        all += v.toString().toUtf8() + '|';
                    all += '\n';
                }
            // Requires more than 200 rows, so two empty or near-empty dumps cannot pass as equal.
            QVERIFY(all.count('\n') > 200);
            contents << all;
        }
        QCOMPARE(contents.at(0), contents.at(1));
    }

    void demoWithPassword()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("DemoHaslo.mdb");
        Run r = zendor({"--password", "-", "--demo", path}, "demo123\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        bool refused = false;
        try {
            // Without the password the failure must be specifically ErrNo::WrongPassword, not some
            // other error.
            Database::open(path)->scalar("SELECT count(*) FROM kadok");
        } catch (const Error &e) {
            refused = true;
            QCOMPARE(e.number(), ErrNo::WrongPassword);
        }
        QVERIFY(refused);
        OpenOptions o;
        o.password = "demo123";
        QVERIFY(Database::open(path, o)->scalar("SELECT count(*) FROM kadok").toInt() > 0);
    }

    void demoRefusesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Demo.mdb");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The existing content must still read "moje dane" after the refused run.
        f.write("moje dane");
        f.close();
        Run r = zendor({"--demo", path});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("już istnieje"));
        QFile g(path);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), QByteArray("moje dane"));
    }
    // Several demo runs at once on one name: exactly one makes the file, the
    // others refuse, and the file is a whole database; nothing is left beside it.
    void concurrentDemoRunsNeverReplace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Demo.mdb");
        // QProcess is a QObject and cannot be copied, so each run is held by pointer. All five
        // start before any is awaited, so they overlap.
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 5; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(kZendor, {"--demo", path});
        }
        int ok = 0, refused = 0;
        for (auto &p : runs) {
            // A normal exit with code 0 counts as made. A message containing "już istnieje" counts
            // as refused. Anything else counts as neither, so the totals 1 and 4 leave no room for
            // another outcome.
            QVERIFY(p->waitForFinished(-1));
            if (p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0)
                ++ok;
            else if (QString::fromUtf8(p->readAllStandardError()).contains("już istnieje"))
                ++refused;
        }
        QCOMPARE(ok, 1);
        QCOMPARE(refused, 4);
        // No temporary or second file may remain beside the one made.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Demo.mdb"});
        auto db = Database::open(path);
        // SQLite's integrity check returns the single row "ok" for a sound file, showing the
        // winner's file was not overwritten half-way.
        QCOMPARE(db->scalar("PRAGMA integrity_check").toString(), QString("ok"));
        QVERIFY(db->scalar("SELECT count(*) FROM kadok").toInt() > 0);
    }

    // A run killed half-way leaves nothing under the name it was to create;
    // its temporary file goes when a later run finds it stale, a demo run's
    // leftovers likewise.
    void killedRunsLeaveNothingBehind()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("nowa.mdb");
        QProcess killed;
        // Writing past the file size limit stops the tool half-way.
        killed.start("bash", {"-c", "ulimit -f 8; exec \"$0\" \"$1\"", kZendor, "A|" + path});
        QVERIFY(killed.waitForFinished(-1));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        // The killed run must leave nothing under the target name, only its temporary beside it.
        QVERIFY(!QFile::exists(path));
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(!left.isEmpty());
        // Leftovers an hour old, of both kinds of run.
        QFile demo(dir.filePath(".zendor-demo-AbC123"));
        QVERIFY(demo.open(QIODevice::WriteOnly));
        demo.close();
        left << demo.fileName().section('/', -1);
        for (const QString &n : left) {
            // Sets both access and modification times two hours (7200 s) back, so every leftover
            // is older than the hour after which the comment says it counts as stale.
            struct utimbuf u = {time(nullptr) - 7200, time(nullptr) - 7200};
            QVERIFY(utime(QFile::encodeName(dir.filePath(n)).constData(), &u) == 0);
        }
        Run r = zendor({"A|" + path});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = zendor({"--demo", dir.filePath("Demo.mdb")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Only the two finished databases remain, so both the update run and the demo run removed
        // the stale temporaries.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"Demo.mdb", "nowa.mdb"}));
        QCOMPARE(Database::open(path)->scalar("SELECT count(*) FROM dboso").toInt(), 1);
    }

    // A name that is taken only by a link to nowhere is still taken: the demo
    // refuses it and writes nothing through it.
    void demoNeverWritesThroughATakenName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Demo.mdb");
        const QString elsewhere = dir.filePath("gdzie indziej.mdb");
        // Makes Demo.mdb a link to a file that does not exist, so the name is taken while its
        // target is free.
        QVERIFY(QFile::link(elsewhere, path));
        Run r = zendor({"--demo", path});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("już istnieje"), qPrintable(r.err));
        // The link's target must still not exist, proving nothing was written through the link.
        QVERIFY(!QFile::exists(elsewhere));
        QCOMPARE(QFileInfo(path).symLinkTarget(), elsewhere);
        // QDir lists a broken link only with the System filter, so this confirms the link itself
        // is the only entry.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Demo.mdb"});
    }
};

LUMO_TEST(TstZendor)
#include "tst_zendor.moc"
