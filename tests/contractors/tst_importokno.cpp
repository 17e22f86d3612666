// The contractor import dialog as the user drives it: the simulation shows
// in the grid what would be imported and writes nothing; the import asks,
// writes in one transaction and reports the count and the rejected lines;
// "Przerwij" stops the simulation and then nothing can be imported; a change
// of the file or of what is read from it ends the simulation, and the import
// refuses a simulation of another file or other parameters; the grid shows
// the first rows of a long file, the import stores them all; the refusals
// (no file, no separator, a UTF-8 file) change nothing.
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "common/importfixture.h"
#include "common/schemadb.h"

#include "contractors/dlgImport.h"
#include "controls/kvlcombo.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/session.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lumo;
using importtest::kFile;
using importtest::kStary;
using lumotest::ScriptedDesktop;

namespace {

Database &db() { return *DaoDatabase(); }

QStringList contractors() { return importtest::Contractors(db()); }

// Another file: one contractor, ";" and "," both separate its fields.
const QByteArray kFileB = "Nowy;N,1\r\n";

const QString kStale = QStringLiteral("Tablica symulacji nie odpowiada wskazanemu plikowi lub parametrom importu. "
                                      "Przeprowadź symulację ponownie.");
const QString kAsk = QStringLiteral("Dane z tablicy symulacji zostaną wczytane do słownika: Kontrahenci. "
                                    "Wczytać dane?");

} // namespace

class TstImportOkno : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    QStringList m_errors;
    ErrorReporterFn m_oldReporter;

    QString writeFile(const QByteArray &bytes, const char *name = "import.csv")
    {
        return importtest::WriteFile(m_dir.path(), bytes, name);
    }
    // The dialog with the file chosen, ";" as separator, group 2 and NIP.
    static void prepare(dlgImport &d, const QString &path)
    {
        d.txtPlik->setText(path);
        d.rbSrednik->setChecked(true);
        d.cmbGrupa->setValue(2);
        d.cmbIdent->setValue(QStringLiteral("NIP"));
    }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("import.mdb"));
        lumotest::MakeSchemaDatabase(path);
        QVERIFY(BaseConnect(path, QString(), false, false));
    }
    void cleanupTestCase() { BaseDisconnect(); }
    void init()
    {
        for (const char *t : {"swkon", "swgko"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        db().execute(QStringLiteral("INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Hurt'), (2, 'Detal')"));
        db().execute(
            QStringLiteral("INSERT INTO swkon (Indgko, nazwa, NumZew, Aktywny) VALUES (1, 'Stary', 'EXT9', 1)"));
        m_errors.clear();
        m_desktop = std::make_unique<ScriptedDesktop>();
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
    }
    void cleanup()
    {
        setErrorReporter(m_oldReporter);
        m_desktop.reset();
    }

    void simulationShowsAndWritesNothing()
    {
        dlgImport d;
        QCOMPARE(d.objectName(), QStringLiteral("dlgImport"));
        QVERIFY(!d.cmdImport->isEnabled());
        prepare(d, writeFile(kFile));
        d.cmdSymulacja->click();
        QCOMPARE(contractors(), QStringList{kStary});
        QCOMPARE(d.gridSym->rowCount(), 3);
        QCOMPARE(d.gridSym->columnCount(), 17);
        auto cell = [&](int r, int c) { return d.gridSym->item(r, c) ? d.gridSym->item(r, c)->text() : QString(); };
        QCOMPARE(cell(0, 0), QStringLiteral("Hurtownia Złota"));
        QCOMPARE(cell(0, 4), QStringLiteral("Kraków"));
        QCOMPARE(cell(0, 16), QStringLiteral("EXT1"));
        QCOMPARE(cell(1, 0), QString()); // shown; the import rejects it
        QCOMPARE(cell(1, 1), QStringLiteral("bez nazwy"));
        QCOMPARE(cell(2, 0), QStringLiteral("Żabka"));
        QCOMPARE(cell(2, 1), QStringLiteral("Łąka"));
        QCOMPARE(d.labLicznik->text(), QStringLiteral("Wiersze do importu: 3; nieczytelne wiersze pliku: 3"));
        QVERIFY(d.cmdImport->isEnabled());
        QVERIFY(!d.cmdStop->isEnabled());
        QVERIFY(!d.cbUsun->isEnabled()); // only with every line, not the differences
        // Without the differences option the stored external number is shown too.
        d.cbRoznice->setChecked(false);
        QVERIFY(d.cbUsun->isEnabled());
        d.cmdSymulacja->click();
        QCOMPARE(d.gridSym->rowCount(), 4);
        QCOMPARE(cell(3, 0), QStringLiteral("Stary"));
        QCOMPARE(contractors(), QStringList{kStary});
        QCOMPARE(m_desktop->messages.size(), 0);
        QVERIFY(m_errors.isEmpty());
    }

    // Columns: the differences option, "delete first" ticked, a group
    // chosen, the answers to the questions in order ("" none asked), the
    // report shown ("" none) and the contractors afterwards.
    void import_data()
    {
        QTest::addColumn<bool>("roznice");
        QTest::addColumn<bool>("usun");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("after");
        const QString twoRejected = QStringLiteral("\nOdrzucono: 2 wiersze (wiersze pliku: 2, 3).");
        QTest::newRow("imported") << true << false << true << false << "Y"
                                  << "Zaimportowano: 2 kontrahentów." + twoRejected
                                  << QStringList{kStary, "Hurtownia Złota|2|NIP|EXT1", "Żabka|2|NIP|"};
        QTest::newRow("not confirmed") << true << false << true << false << "N"
                                       << "" << QStringList{kStary};
        QTest::newRow("no group") << true << false << false << false << "Y"
                                  << "" << QStringList{kStary};
        QTest::newRow("delete first") << false << true << true << false << "YY"
                                      << "Zaimportowano: 3 kontrahentów." + twoRejected
                                      << QStringList{"Hurtownia Złota|2|NIP|EXT1", "Żabka|2|NIP|", "Stary|2|NIP|EXT9"};
        QTest::newRow("delete refused") << false << true << true << false << "YN"
                                        << "" << QStringList{kStary};
        QTest::newRow("database refuses the last row: nothing stays") << false << true << true << true << "YY"
                                                                      << "" << QStringList{kStary};
    }
    void import()
    {
        QFETCH(bool, roznice);
        QFETCH(bool, usun);
        QFETCH(bool, group);
        QFETCH(bool, refuse);
        QFETCH(QString, answers);
        QFETCH(QString, report);
        QFETCH(QStringList, after);
        dlgImport d;
        prepare(d, writeFile(kFile));
        if (!group) {
            d.cmbGrupa->setCurrentIndex(-1); // nothing chosen
            QVERIFY(d.cmbGrupa->Value().isNull() || !d.cmbGrupa->Value().isValid());
        }
        d.cbRoznice->setChecked(roznice);
        d.cmdSymulacja->click();
        d.cbUsun->setChecked(usun);
        QVERIFY(d.cmdImport->isEnabled());
        if (refuse)
            db().execute(QStringLiteral("CREATE TRIGGER swkon_refuse BEFORE INSERT ON swkon WHEN NEW.nazwa = "
                                        "'Stary' BEGIN SELECT RAISE(ABORT, 'odmowa'); END"));
        auto answer = [](QChar c) { return c == QLatin1Char('Y') ? MsgAnswer::Yes : MsgAnswer::No; };
        m_desktop->expectMessage(QStringLiteral("Dane z tablicy symulacji zostaną wczytane do słownika: Kontrahenci. "
                                                "Wczytać dane?"),
                                 QString(), answer(answers.at(0)));
        if (!group)
            m_desktop->expectMessage(QStringLiteral("Ustaw parametry importu i spróbuj ponownie. Jeżeli pole jest "
                                                    "puste zdefiniuj parametry w odpowiednim słowniku."),
                                     QString(), MsgAnswer::Ok);
        else if (answers.size() > 1)
            m_desktop->expectMessage(QStringLiteral("Usunąć przed importem dane ze słownika: Kontrahenci?"), QString(),
                                     answer(answers.at(1)));
        if (!report.isEmpty())
            m_desktop->expectMessage(report, QString(), MsgAnswer::Ok);
        d.cmdImport->click();
        if (refuse)
            db().execute(QStringLiteral("DROP TRIGGER swkon_refuse"));
        m_desktop->verifyDone();
        QCOMPARE(contractors(), after);
        if (!report.isEmpty()) {
            QCOMPARE(m_desktop->messages.last().icon, MsgIcon::Exclamation); // lines were rejected
            QVERIFY(!d.cmdImport->isEnabled());                              // once is enough
        }
        QCOMPARE(m_errors.size(), refuse ? 1 : 0);
        if (refuse)
            QVERIFY2(
                m_errors[0].startsWith(
                    QStringLiteral("Błąd importu danych, rekord: %1 ").arg(d.gridSym->rowCount())) // the refused row
                    && m_errors[0].contains("odmowa"),
                qPrintable(m_errors[0]));
    }

    // "Przerwij" during the simulation: the reading stops, the grid shows
    // what was read so far, and nothing can be imported, not even by name.
    void stopLeavesNothingToImport()
    {
        QByteArray file;
        for (int i = 1; i <= 450; ++i)
            file += "Kontrahent " + QByteArray::number(i) + ";K\r\n";
        dlgImport d;
        prepare(d, writeFile(file, "duzy.csv"));
        d.cbRoznice->setChecked(false);
        // Pressed while the simulation runs: it lets events through every 200 lines.
        QString counter;
        QTimer::singleShot(0, d.cmdStop, [&d, &counter] {
            QVERIFY(d.cmdStop->isEnabled());
            counter = d.labLicznik->text();
            d.cmdStop->click();
        });
        d.cmdSymulacja->click();
        QCOMPARE(counter, QStringLiteral("Symulacja importu, wiersz: 200, kolumna: 16"));
        QCOMPARE(d.gridSym->rowCount(), 200);
        QCOMPARE(d.labLicznik->text(), QStringLiteral("Wiersze do importu: 200 (przerwano)"));
        QVERIFY(!d.cmdImport->isEnabled());
        QVERIFY(!d.cmdStop->isEnabled());
        QVERIFY(d.cmdSymulacja->isEnabled());
        d.cmdImport->click();
        d.cmdImport_Click(); // by name: asks nothing, writes nothing
        QCOMPARE(m_desktop->messages.size(), 0);
        QCOMPARE(contractors(), QStringList{kStary});
        // A new simulation runs to the end and may be imported.
        d.cmdSymulacja->click();
        QCOMPARE(d.gridSym->rowCount(), 450);
        QCOMPARE(d.labLicznik->text(), QStringLiteral("Wiersze do importu: 450"));
        QVERIFY(d.cmdImport->isEnabled());
        m_desktop->expectMessage(QStringLiteral("Dane z tablicy symulacji zostaną wczytane do słownika: Kontrahenci. "
                                                "Wczytać dane?"),
                                 QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(QStringLiteral("Zaimportowano: 450 kontrahentów."), QString(), MsgAnswer::Ok);
        d.cmdImport->click();
        QCOMPARE(contractors().size(), 451);
        QVERIFY(m_errors.isEmpty());
    }

    // A file of more lines than the grid shows: the grid holds the first
    // ones, the counter says how many will be imported, and the import
    // stores every line.
    void previewShowsTheFirstRows()
    {
        QByteArray file;
        for (int i = 1; i <= 1500; ++i)
            file += "Kontrahent " + QByteArray::number(i) + ";K\r\n";
        dlgImport d;
        prepare(d, writeFile(file, "duzy.csv"));
        d.cmdSymulacja->click();
        QCOMPARE(d.gridSym->rowCount(), ImportPodgladMax);
        QCOMPARE(d.gridSym->item(ImportPodgladMax - 1, 0)->text(),
                 QStringLiteral("Kontrahent %1").arg(ImportPodgladMax));
        QCOMPARE(d.labLicznik->text(), QStringLiteral("Wiersze do importu: 1500 (w tablicy pierwsze 1000)"));
        QVERIFY(d.cmdImport->isEnabled());
        m_desktop->expectMessage(kAsk, QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(QStringLiteral("Zaimportowano: 1500 kontrahentów."), QString(), MsgAnswer::Ok);
        d.cmdImport->click();
        m_desktop->verifyDone();
        QCOMPARE(contractors().size(), 1501);
        QCOMPARE(contractors().last(), QStringLiteral("Kontrahent 1500|2|NIP|"));
        QVERIFY(m_errors.isEmpty());
    }

    // The file rewritten unseen with as many bytes and its old time: the
    // size and time the dialog checks first match the simulation's, the
    // bytes read again do not. Nothing is stored and the simulation ends.
    void sameSizeRewriteStoresNothing()
    {
        const QString path = writeFile(kFile);
        dlgImport d;
        prepare(d, path);
        d.cmdSymulacja->click();
        QVERIFY(d.cmdImport->isEnabled());
        const QDateTime time = QFileInfo(path).lastModified();
        QByteArray other = kFile;
        other.replace("Hurtownia", "Magazynek");
        QCOMPARE(other.size(), kFile.size());
        writeFile(other);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        }
        m_desktop->expectMessage(kAsk, QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(kStale, QString(), MsgAnswer::Ok);
        d.cmdImport->click();
        m_desktop->verifyDone();
        QCOMPARE(contractors(), QStringList{kStary});
        QVERIFY(!d.cmdImport->isEnabled());
        QCOMPARE(d.gridSym->rowCount(), 0);
        QVERIFY(m_errors.isEmpty());
    }

    // After a simulation, a change of the file or of what is read from it
    // ends the simulation: the grid is emptied and nothing of it can be
    // imported, not even by name. Choosing a typed separator that is not in
    // use changes nothing.
    void changeEndsTheSimulation_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ends");
        QTest::newRow("another file") << "file" << true;
        QTest::newRow("another separator") << "separator" << true;
        QTest::newRow("a typed separator") << "typed" << true;
        QTest::newRow("the differences option") << "roznice" << true;
        QTest::newRow("typed text while Średnik is chosen") << "unused" << false;
        QTest::newRow("the group (applied at the import)") << "group" << false;
    }
    void changeEndsTheSimulation()
    {
        QFETCH(QString, change);
        QFETCH(bool, ends);
        const QString b = writeFile(kFileB, "b.csv");
        dlgImport d;
        prepare(d, writeFile(kFile));
        d.cmdSymulacja->click();
        QCOMPARE(d.gridSym->rowCount(), 3);
        QVERIFY(d.cmdImport->isEnabled());
        if (change == QLatin1String("file"))
            d.txtPlik->setText(b);
        else if (change == QLatin1String("separator"))
            d.rbPrzecinek->setChecked(true);
        else if (change == QLatin1String("typed")) {
            d.rbInny->setChecked(true);
            d.txtSeparator->setText(QStringLiteral("|"));
        } else if (change == QLatin1String("roznice"))
            d.cbRoznice->setChecked(false);
        else if (change == QLatin1String("unused"))
            d.txtSeparator->setText(QStringLiteral(","));
        else if (change == QLatin1String("group"))
            d.cmbGrupa->setValue(1);
        QCOMPARE(d.cmdImport->isEnabled(), !ends);
        QCOMPARE(d.gridSym->rowCount(), ends ? 0 : 3);
        if (!ends)
            return;
        QCOMPARE(d.labLicznik->text(), QStringLiteral("Zmieniono plik lub parametry importu. Przeprowadź symulację "
                                                      "ponownie."));
        d.cmdImport->click();
        d.cmdImport_Click(); // by name: asks nothing, writes nothing
        QCOMPARE(m_desktop->messages.size(), 0);
        QCOMPARE(contractors(), QStringList{kStary});
        if (change != QLatin1String("file"))
            return;
        // The new file's simulation imports the new file's rows, and only them.
        d.cmdSymulacja->click();
        QCOMPARE(d.gridSym->rowCount(), 1);
        m_desktop->expectMessage(kAsk, QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(QStringLiteral("Zaimportowano: 1 kontrahent."), QString(), MsgAnswer::Ok);
        d.cmdImport_Click();
        m_desktop->verifyDone();
        QCOMPARE(contractors(), (QStringList{kStary, "Nowy|2|NIP|"}));
    }

    // The file changed while the simulation reads it: the reading stops and
    // none of its rows is kept.
    void changeDuringTheSimulation()
    {
        QByteArray file;
        for (int i = 1; i <= 450; ++i)
            file += "Kontrahent " + QByteArray::number(i) + ";K\r\n";
        const QString b = writeFile(kFileB, "b.csv");
        dlgImport d;
        prepare(d, writeFile(file, "duzy.csv"));
        QTimer::singleShot(0, d.txtPlik, [&d, b] { d.txtPlik->setText(b); });
        d.cmdSymulacja->click();
        QCOMPARE(d.gridSym->rowCount(), 0);
        QVERIFY(!d.cmdImport->isEnabled());
        QVERIFY(d.cmdSymulacja->isEnabled());
        d.cmdImport_Click();
        QCOMPARE(m_desktop->messages.size(), 0);
        QCOMPARE(contractors(), QStringList{kStary});
    }

    // The import itself checks that the simulation belongs to the file (its
    // name and its bytes) and the parameters now chosen, also when the dialog
    // was not told of a change: it refuses, writes nothing and ends the simulation.
    void importRefusesAnotherFilesSimulation_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("file named unseen") << "name";
        QTest::newRow("separator chosen unseen") << "separator";
        QTest::newRow("file rewritten on disk") << "bytes";
        QTest::newRow("file removed") << "removed";
    }
    void importRefusesAnotherFilesSimulation()
    {
        QFETCH(QString, change);
        const QString a = writeFile(kFile);
        const QString b = writeFile(kFileB, "b.csv");
        dlgImport d;
        prepare(d, a);
        d.cmdSymulacja->click();
        QVERIFY(d.cmdImport->isEnabled());
        if (change == QLatin1String("name")) {
            const QSignalBlocker quiet(d.txtPlik);
            d.txtPlik->setText(b);
        } else if (change == QLatin1String("separator")) {
            const QSignalBlocker q1(d.rbSrednik), q2(d.rbPrzecinek);
            d.rbPrzecinek->setChecked(true);
        } else if (change == QLatin1String("bytes"))
            QCOMPARE(writeFile(kFileB), a);
        else
            QVERIFY(QFile::remove(a));
        QVERIFY(d.cmdImport->isEnabled()); // the dialog did not notice
        m_desktop->expectMessage(kStale, QString(), MsgAnswer::Ok);
        d.cmdImport_Click();
        m_desktop->verifyDone();
        QCOMPARE(m_desktop->messages.size(), 1);
        QCOMPARE(contractors(), QStringList{kStary});
        QVERIFY(!d.cmdImport->isEnabled());
        QCOMPARE(d.gridSym->rowCount(), 0);
        QVERIFY(m_errors.isEmpty());
    }

    // A refused simulation says why, leaves the grid empty and writes nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("other");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << "" << false
                                 << "Brak pliku importu. Wskaż plik z danymi do importu i spróbuj ponownie";
        QTest::newRow("a folder") << "." << false
                                  << "Brak pliku importu. Wskaż plik z danymi do importu i spróbuj ponownie";
        QTest::newRow("no separator") << "cp1250" << true
                                      << "Nieokreślany separator danych pliku importu. Wskaż separator i spróbuj "
                                         "ponownie";
        QTest::newRow("UTF-8") << "utf8" << false
                               << "Plik nie jest zapisany w kodowaniu Windows-1250 (wygląda na UTF-8). Zapisz go w "
                                  "kodowaniu Windows-1250 i spróbuj ponownie.";
    }
    void refusals()
    {
        QFETCH(QString, file);
        QFETCH(bool, other);
        QFETCH(QString, message);
        dlgImport d;
        QString path;
        if (file == QLatin1String("cp1250"))
            path = writeFile(kFile);
        else if (file == QLatin1String("utf8"))
            path = writeFile(QStringLiteral("Hurtownia Złota;Złota\r\n").toUtf8(), "utf8.csv");
        else if (file == QLatin1String("."))
            path = m_dir.path();
        prepare(d, path);
        if (other) {
            d.rbInny->setChecked(true);
            d.txtSeparator->clear();
        }
        m_desktop->expectMessage(message, QString(), MsgAnswer::Ok);
        d.cmdSymulacja->click();
        QCOMPARE(d.gridSym->rowCount(), 0);
        QVERIFY(!d.cmdImport->isEnabled());
        QVERIFY(d.cmdSymulacja->isEnabled());
        QCOMPARE(contractors(), QStringList{kStary});
    }
};

LUMO_TEST(TstImportOkno)
#include "tst_importokno.moc"
