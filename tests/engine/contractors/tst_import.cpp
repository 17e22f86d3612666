// The contractor import without its window: the simulation reads the file
// line by line and keeps only the first rows; the import reads the file
// again and stores every row of it in one transaction, the same rows the
// whole file held in memory gave; a failure in the middle stores nothing and
// names the row; a file changed after the simulation stores nothing.
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "common/importfixture.h"

#include "core/apperror.h"
#include "core/database.h"
#include "engine/contractors/importkon.h"

#include <QFile>
#include <QTest>

using namespace lumo;
using importtest::kFile;
using importtest::kStary;

namespace {

// n lines "Kontrahent i;K<padding>" (i from 1), each of about width bytes.
QByteArray numbered(int n, int width = 0)
{
    QByteArray f;
    for (int i = 1; i <= n; ++i) {
        QByteArray line = "Kontrahent " + QByteArray::number(i) + ";K";
        if (line.size() < width)
            line += ";" + QByteArray(width - line.size() - 1, 'u');
        f += line + "\r\n";
    }
    return f;
}

ImportParametry params(bool usun = false)
{
    ImportParametry p;
    p.indgko = 2;
    p.symIde = QStringLiteral("NIP");
    p.usunPrzed = usun;
    p.user = QStringLiteral("AD");
    p.now = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    return p;
}

} // namespace

class TstImport : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::SchemaDatabase> m_base;

    Database &db() { return *m_base->db; }

    QString writeFile(const QByteArray &bytes, const char *name = "import.csv")
    {
        return importtest::WriteFile(m_base->dir.path(), bytes, name);
    }
    QStringList contractors() { return importtest::Contractors(db()); }
    int stored() { return db().scalar(QStringLiteral("SELECT count(*) FROM swkon")).toInt(); }

private slots:
    void init()
    {
        m_base = std::make_unique<lumotest::SchemaDatabase>(
            QStringLiteral("import.mdb"),
            QStringLiteral("INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Hurt'), (2, 'Detal');"
                           "INSERT INTO swkon (Indgko, nazwa, NumZew, Aktywny) VALUES (1, 'Stary', 'EXT9', 1);"));
    }
    void cleanup() { m_base.reset(); }

    // The fixture file read from disk and from memory stores the rows it
    // stored when the whole file was held: the differences option leaves out
    // the stored external number, "delete first" replaces every contractor.
    void storesTheSameRows_data()
    {
        QTest::addColumn<bool>("fromDisk");
        QTest::addColumn<bool>("roznice");
        QTest::addColumn<QStringList>("after");
        const QStringList differences{kStary, "Hurtownia Złota|2|NIP|EXT1", "Żabka|2|NIP|"};
        const QStringList replaced{"Hurtownia Złota|2|NIP|EXT1", "Żabka|2|NIP|", "Stary|2|NIP|EXT9"};
        QTest::newRow("file, differences") << true << true << differences;
        QTest::newRow("bytes, differences") << false << true << differences;
        QTest::newRow("file, delete first") << true << false << replaced;
        QTest::newRow("bytes, delete first") << false << false << replaced;
    }
    void storesTheSameRows()
    {
        QFETCH(bool, fromDisk);
        QFETCH(bool, roznice);
        QFETCH(QStringList, after);
        const ImportOdczyt o = fromDisk ? ImportSymulacjaPliku(db(), writeFile(kFile), QStringLiteral(";"), roznice)
                                        : ImportSymulacja(db(), kFile, QStringLiteral(";"), roznice);
        QVERIFY(o.blad.isEmpty());
        QCOMPARE(o.liczba, roznice ? 3 : 4);
        QCOMPARE(o.wiersze.size(), o.liczba);
        QCOMPARE(o.nieczytelne, QList<int>{3});
        QCOMPARE(o.liczbaNieczytelnych, 1);
        QCOMPARE(o.istniejace, roznice ? 1 : 0);
        QCOMPARE(o.rozmiar, qint64(kFile.size()));
        QCOMPARE(contractors(), QStringList{kStary}); // the simulation writes nothing
        const ImportWynik w = ImportKontrahenci(db(), o, params(!roznice));
        QVERIFY(!w.zmienionyPlik);
        QCOMPARE(contractors(), after);
        QCOMPARE(ImportRaport(w), QStringLiteral("Zaimportowano: %1 kontrahentów.\nOdrzucono: 2 wiersze (wiersze "
                                                 "pliku: 2, 3).")
                                      .arg(after.size() - (roznice ? 1 : 0)));
    }

    // A file of many read buffers: the simulation keeps the first rows for
    // the preview and counts them all; the import stores every line, in
    // file order. A line end split between two buffers ("\r" ending one,
    // "\n" opening the next) is one line end.
    void largerThanThePreviewImportsEveryLine()
    {
        const int n = 5000;
        QByteArray file = numbered(n, 200); // about 1 MB
        // Line 1 made as long as to put its "\r" last in the first 256 kB.
        const QByteArray first = "Kontrahent 1;K;" + QByteArray(256 * 1024 - 1 - 15, 'x');
        file.replace(0, file.indexOf('\r'), first);
        QCOMPARE(file.indexOf('\r'), 256 * 1024 - 1);
        const QString path = writeFile(file);
        int steps = 0;
        qint64 lastAt = 0;
        const ImportOdczyt o = ImportSymulacjaPliku(db(), path, QStringLiteral(";"), false, [&](int count, qint64 at) {
            ++steps;
            lastAt = at;
            return count > 0;
        });
        QVERIFY(o.blad.isEmpty());
        QVERIFY(!o.przerwano);
        QCOMPARE(o.liczba, n);
        QCOMPARE(o.pominiete, 0); // no empty line between "\r" and "\n"
        QCOMPARE(steps, n);
        QCOMPARE(lastAt, qint64(file.size()));
        QCOMPARE(o.wiersze.size(), ImportPodgladMax);
        QCOMPARE(o.wiersze.first().pola.first(), QStringLiteral("Kontrahent 1"));
        QCOMPARE(o.wiersze.last().linia, ImportPodgladMax);
        QCOMPARE(o.wiersze.last().pola.first(), QStringLiteral("Kontrahent %1").arg(ImportPodgladMax));
        // A smaller preview keeps fewer rows and counts the same.
        const ImportOdczyt small = ImportSymulacjaPliku(db(), path, QStringLiteral(";"), false, {}, 10);
        QCOMPARE(small.wiersze.size(), 10);
        QCOMPARE(small.liczba, n);
        QCOMPARE(small.skrot, o.skrot);

        int rekord = -1;
        const ImportWynik w = ImportKontrahenci(db(), small, params(), &rekord);
        QCOMPARE(w.zaimportowane, n);
        QCOMPARE(w.liczbaOdrzuconych, 0);
        QCOMPARE(rekord, n);
        QCOMPARE(stored(), n + 1);
        Statement st(db(), QStringLiteral("SELECT nazwa, Skrot FROM swkon WHERE indkon > 1 ORDER BY indkon"));
        for (int i = 1; i <= n; ++i) {
            QVERIFY(st.step());
            QCOMPARE(st.value(0).toString(), QStringLiteral("Kontrahent %1").arg(i));
            QCOMPARE(st.value(1).toString(), QStringLiteral("K"));
        }
        QVERIFY(!st.step());
    }

    // The database refusing a row in the middle of a long file: the error
    // comes out naming that row, and nothing is stored nor deleted.
    void aFailureInTheMiddleStoresNothing()
    {
        const QString path = writeFile(numbered(3000));
        const ImportOdczyt o = ImportSymulacjaPliku(db(), path, QStringLiteral(";"), false);
        QCOMPARE(o.liczba, 3000);
        db().execute(QStringLiteral("CREATE TRIGGER swkon_refuse BEFORE INSERT ON swkon WHEN NEW.nazwa = "
                                    "'Kontrahent 1700' BEGIN SELECT RAISE(ABORT, 'odmowa'); END"));
        int rekord = 0;
        QString message;
        try {
            ImportKontrahenci(db(), o, params(true), &rekord);
        } catch (const Error &e) {
            message = e.error().description;
        }
        QVERIFY2(message.contains(QStringLiteral("odmowa")), qPrintable(message));
        QCOMPARE(rekord, 1700);
        QCOMPARE(contractors(), QStringList{kStary});
    }

    // The file changed after the simulation: rewritten with as many bytes,
    // grown, cut or removed. The import stores nothing (nor deletes) and
    // says so; the same file unchanged then imports.
    void aChangedFileStoresNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("same size, other bytes") << "bytes";
        QTest::newRow("a line added") << "grown";
        QTest::newRow("the last line cut") << "cut";
        QTest::newRow("removed") << "removed";
    }
    void aChangedFileStoresNothing()
    {
        QFETCH(QString, change);
        const QByteArray file = numbered(1500);
        const QString path = writeFile(file);
        const ImportOdczyt o = ImportSymulacjaPliku(db(), path, QStringLiteral(";"), false);
        QCOMPARE(o.liczba, 1500);
        if (change == QLatin1String("bytes")) {
            QByteArray other = file;
            other.replace("Kontrahent 1499", "Kontrahent 9499");
            QCOMPARE(other.size(), file.size());
            writeFile(other);
        } else if (change == QLatin1String("grown"))
            writeFile(file + "Nowy;N\r\n");
        else if (change == QLatin1String("cut"))
            writeFile(file.left(file.size() - 10));
        else
            QVERIFY(QFile::remove(path));
        const ImportWynik w = ImportKontrahenci(db(), o, params(true));
        QVERIFY(w.zmienionyPlik);
        QCOMPARE(w.zaimportowane, 0);
        QCOMPARE(contractors(), QStringList{kStary});
        writeFile(file);
        const ImportWynik again = ImportKontrahenci(db(), o, params());
        QVERIFY(!again.zmienionyPlik);
        QCOMPARE(again.zaimportowane, 1500);
    }

    // Only a whole simulation is imported: a stopped or refused one throws
    // and stores nothing. A UTF-8 file is refused whole, also when its first
    // character beyond ASCII comes after many read buffers.
    void onlyAWholeSimulationImports()
    {
        const QString path = writeFile(numbered(10));
        const ImportOdczyt stopped =
            ImportSymulacjaPliku(db(), path, QStringLiteral(";"), false, [](int n, qint64) { return n < 3; });
        QVERIFY(stopped.przerwano);
        QCOMPARE(stopped.liczba, 3);
        QByteArray utf8 = numbered(5000, 200);
        utf8 += QStringLiteral("Złota;Z\r\n").toUtf8();
        const ImportOdczyt refused =
            ImportSymulacjaPliku(db(), writeFile(utf8, "utf8.csv"), QStringLiteral(";"), false);
        QVERIFY2(refused.blad.contains(QStringLiteral("UTF-8")), qPrintable(refused.blad));
        QVERIFY(refused.wiersze.isEmpty());
        QCOMPARE(refused.liczba, 0);
        for (const ImportOdczyt *o : {&stopped, &refused}) {
            bool thrown = false;
            try {
                ImportKontrahenci(db(), *o, params(true));
            } catch (const Error &) {
                thrown = true;
            }
            QVERIFY(thrown);
            QCOMPARE(contractors(), QStringList{kStary});
        }
    }

    // A line of more than a megabyte is no record: it is named unreadable
    // and not held, in the middle of the file or last without a line end.
    void anOverlongLineIsNamedUnreadable()
    {
        const QByteArray overlong = "Dluga;" + QByteArray(3 * 1024 * 1024, 'x');
        const QByteArray file = numbered(5) + overlong + "\r\nPo;P\r\n" + overlong;
        const ImportOdczyt o = ImportSymulacjaPliku(db(), writeFile(file), QStringLiteral(";"), false);
        QVERIFY(o.blad.isEmpty());
        QCOMPARE(o.liczba, 6);
        QCOMPARE(o.nieczytelne, (QList<int>{6, 8}));
        QCOMPARE(o.wiersze.last().pola.first(), QStringLiteral("Po"));
        const ImportWynik w = ImportKontrahenci(db(), o, params());
        QCOMPARE(w.zaimportowane, 6);
        QCOMPARE(w.odrzucone, (QList<int>{6, 8}));
    }

    // Many rejected lines: all are counted, the first ten are named.
    void rejectedLinesAreCountedAndTheFirstNamed()
    {
        QByteArray file;
        for (int i = 1; i <= 25; ++i)
            file += i % 2 ? ";bez nazwy\r\n" : "Nazwa " + QByteArray::number(i) + ";N\r\n";
        file += "Zak\xb3"
                "ad \x98le;A\r\n"; // line 26: unreadable
        const ImportOdczyt o = ImportSymulacja(db(), file, QStringLiteral(";"), false);
        QCOMPARE(o.liczba, 25);
        QCOMPARE(o.liczbaNieczytelnych, 1);
        const ImportWynik w = ImportKontrahenci(db(), o, params());
        QCOMPARE(w.zaimportowane, 12);
        QCOMPARE(w.liczbaOdrzuconych, 14);
        QCOMPARE(w.odrzucone, (QList<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
        QCOMPARE(ImportRaport(w), QStringLiteral("Zaimportowano: 12 kontrahentów.\nOdrzucono: 14 wierszy (wiersze "
                                                 "pliku: 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, ...)."));
    }
};

LUMO_TEST(TstImport)
#include "tst_import.moc"
