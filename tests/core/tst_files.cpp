/*
 * Exercises the core file helpers: splitting paths, creating nested folders, the logo's stored
 * form, and reading and writing the logo through a database. It also covers the file-association
 * check's message and folder browsing. The work folder is pointed into a temporary directory for
 * the whole class and put back afterwards. ErrorCapture collects error reports raised during its
 * lifetime, and ScriptedDesktop answers dialogs with the responses queued on it beforehand.
 */
#include "common/errorcapture.h"
#include "common/scripteddesktop.h"
#include "common/systemdb.h"
#include "common/testregistry.h"
#include "core/database.h"
#include "core/files.h"
#include "core/programsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using lumo::MsgAnswer;
using lumotest::ErrorCapture;
using lumotest::makeDb;
using lumotest::ScriptedDesktop;

namespace {

// Deterministic test bytes: byte i is seed + 7·i, truncated to char. With seed 3 and size 3 that
// gives 3, 10, 17, so different sizes and seeds give different contents.
QByteArray picture(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

// A missing file yields a marker text instead of an empty array, so it can never compare equal to
// an empty or stored picture.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak pliku>");
}

} // namespace

class TstFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The work folder setting as it was before this class ran; cleanupTestCase writes it back.
    QString m_previousRoboczy;

private slots:
    void initTestCase()
    {
        // Saved before being redirected, so the temporary folder is used only by this class. The
        // work folder itself is not created here; the logo test makes it.
        m_previousRoboczy = lumo::Program().folderRoboczy;
        lumo::Program().folderRoboczy = m_dir.filePath(QStringLiteral("roboczy"));
    }
    // The classes after this one find the program's folders as they were.
    void cleanupTestCase() { lumo::Program().folderRoboczy = m_previousRoboczy; }

    void pathSplit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("bare name") << "baza.mdb"
                                   << ""
                                   << "baza.mdb";
        QTest::newRow("full path") << "/home/kasa/bazy/Firma.mdb"
                                   << "/home/kasa/bazy"
                                   << "Firma.mdb";
        // Backslashes split the path too, and the drive prefix stays in the folder part.
        QTest::newRow("old separators") << "C:\\Bazy\\Firma.mdb"
                                        << "C:\\Bazy"
                                        << "Firma.mdb";
        QTest::newRow("trailing separator") << "/home/kasa/"
                                            << "/home/kasa"
                                            << "";
        QTest::newRow("blanks kept") << "/a b/Kopia Firma.mdb"
                                     << "/a b"
                                     << "Kopia Firma.mdb";
    }
    void pathSplit()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        // Both outputs start non-empty, so the comparisons prove PathSplit overwrites them, even
        // with an empty result as in the bare-name and trailing-separator rows.
        QString f = QStringLiteral("x"), n = QStringLiteral("y");
        lumo::PathSplit(path, f, n);
        QCOMPARE(f, folder);
        QCOMPARE(n, file);
    }

    void createFolderAll()
    {
        const QString existing = m_dir.filePath(QStringLiteral("jest"));
        QVERIFY(QDir().mkpath(existing));
        // A folder that already exists counts as success, not as an error.
        QVERIFY(lumo::CreateFolderAll(existing));
        const QString deep = existing + QStringLiteral("/raporty/2024");
        QVERIFY(lumo::CreateFolderAll(deep));
        QVERIFY(QFileInfo(deep).isDir());
        // Under a file nothing can be made: reported, False.
        QFile blocker(m_dir.filePath(QStringLiteral("plik")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The capture must exist before the failing call so that the report lands in it; the first
        // report's label names the helper that failed.
        ErrorCapture r;
        QVERIFY(!lumo::CreateFolderAll(blocker.fileName() + QStringLiteral("/pod")));
        QCOMPARE(r.reports.value(0).label, QStringLiteral("CreateFolderAll"));
    }

    void logoStoredFormRoundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("1 byte") << 1;
        QTest::newRow("1000 bytes") << 1000;
        // These sizes sit on either side of the 16384-byte piece boundary. Every stored form must
        // still be exactly one byte longer than its picture.
        QTest::newRow("one piece less one") << 16383;
        QTest::newRow("one piece") << 16384;
        QTest::newRow("three pieces and a bit") << 3 * 16384 + 5;
    }
    void logoStoredFormRoundTrip()
    {
        QFETCH(int, size);
        const QByteArray p = picture(size, 3);
        const QByteArray stored = lumo::LogoStoredForm(p);
        QCOMPARE(stored.size(), size + 1); // the picture and one pad byte
        QCOMPARE(lumo::LogoPicture(stored), p);
    }

    // The logo comes back as the picture's bytes, with no file written
    // anywhere (a link planted under a name the logo's temporary file once
    // had in the work folder leaves its target as it was).
    void logoReadGivesExactlyThePicture()
    {
        const QString path = m_dir.filePath(QStringLiteral("logo.mdb"));
        makeDb(path);
        lumo::OpenOptions o;
        auto db = lumo::Database::open(path, o);
        QByteArray logo;
        // With no company row, or with a row whose logo is empty, the read leaves an empty array.
        lumo::LogoRead(db.get(), logo); // no company row
        QVERIFY(logo.isEmpty());
        db->execute(QStringLiteral("INSERT INTO dbfir (nazwa) VALUES ('Firma')"));
        lumo::LogoRead(db.get(), logo); // a row without a logo
        QVERIFY(logo.isEmpty());

        const QString work = lumo::Program().folderRoboczy;
        QVERIFY(QDir().mkpath(work));
        const QString victim = m_dir.filePath(QStringLiteral("cudzy.txt"));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("nie ruszać");
        }
        // Links to the victim file are planted under both temporary names, with and without the
        // process id. After saving, the victim must be unchanged and the work folder must hold
        // only these links, so the logo is never staged through a file there.
        const QStringList planted{QStringLiteral("~logo-%1.tmp").arg(QCoreApplication::applicationPid()),
                                  QStringLiteral("~logo.tmp")};
        for (const QString &name : planted)
            QVERIFY(QFile::link(victim, QDir(work).filePath(name)));

        const QString big = m_dir.filePath(QStringLiteral("duze.png"));
        const QString small = m_dir.filePath(QStringLiteral("male.png"));
        // The large picture spans three pieces (40000 = 2·16384 + 7232). The smaller one then
        // replaces it, showing that no tail of the old logo survives.
        for (const auto &[name, size] : {std::pair{big, 40000}, std::pair{small, 1000}}) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(picture(size, char(size)));
        }
        QVERIFY(lumo::ZapiszLogo(db.get(), big));
        lumo::LogoRead(db.get(), logo);
        QCOMPARE(logo, readAll(big));
        QVERIFY(lumo::ZapiszLogo(db.get(), small));
        lumo::LogoRead(db.get(), logo);
        QCOMPARE(logo, readAll(small));
        QCOMPARE(readAll(victim), QByteArray("nie ruszać"));
        QStringList left = QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        QStringList want = planted;
        want.sort();
        QCOMPARE(left, want);

        // An empty picture file keeps the logo; no picture clears it.
        const QString empty = m_dir.filePath(QStringLiteral("pusty.png"));
        QFile(empty).open(QIODevice::WriteOnly);
        // An empty picture file is refused with False, and the stored 1000-byte logo remains.
        QVERIFY(!lumo::ZapiszLogo(db.get(), empty));
        QCOMPARE(lumo::LogoPicture(db->scalar(QStringLiteral("SELECT Logo FROM dbfir")).toByteArray()).size(), 1000);
        // An empty path clears the column to NULL and returns True.
        QVERIFY(lumo::ZapiszLogo(db.get(), QString()));
        QVERIFY(db->scalar(QStringLiteral("SELECT Logo FROM dbfir")).isNull());
        QByteArray kept = "poprzedni";
        // A NULL logo leaves the caller's array untouched instead of emptying it.
        lumo::LogoRead(db.get(), kept);
        QCOMPARE(kept, QByteArray("poprzedni"));

        // A failure empties the picture and is reported.
        db->executeScript(QStringLiteral("DROP TABLE dbfir"));
        ErrorCapture r;
        lumo::LogoRead(db.get(), kept);
        QVERIFY(kept.isEmpty());
        QCOMPARE(r.reports.value(0).label, QStringLiteral("LogoRead"));
    }

    void fileAssocCheckMissingFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("pomoc"));
        ScriptedDesktop d;
        // The expected message is built from the folder and the file name, and it is answered with
        // Ok; a missing file makes the check return False with an information icon.
        d.expectMessage(QStringLiteral("Sprawdź czy plik: ") + folder
                            + QStringLiteral("/Lumo.chm jest dostępny. Sprawdź foldery programu - menu Narzędzia, "
                                             "polecenie Parametry programu."),
                        QStringLiteral("Błąd otwarcia pliku"), MsgAnswer::Ok);
        QVERIFY(!lumo::FileAssocCheck(QStringLiteral("Lumo.chm"), folder, QStringLiteral("Zainstaluj przeglądarkę.")));
        QCOMPARE(d.messages.value(0).icon, lumo::MsgIcon::Information);
    }

    void browseFolder()
    {
        ScriptedDesktop d;
        QString start = QStringLiteral("/start");
        // An empty answer (a cancelled dialog) returns the start folder unchanged. A chosen folder
        // is both returned and written back into start.
        d.expectFolder(QString());
        QCOMPARE(lumo::BrowseFolder(nullptr, QStringLiteral("Wybierz folder"), start), QStringLiteral("/start"));
        QCOMPARE(start, QStringLiteral("/start"));
        d.expectFolder(QStringLiteral("/wybrany"));
        QCOMPARE(lumo::BrowseFolder(nullptr, QStringLiteral("Wybierz folder"), start), QStringLiteral("/wybrany"));
        QCOMPARE(start, QStringLiteral("/wybrany"));
    }
};

LUMO_TEST(TstFiles)

#include "tst_files.moc"
