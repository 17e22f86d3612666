// The company data dialog and the program options dialog: what they store,
// what they refuse and what the running program does with the options (the
// company data procedures alone: engine/admin/tst_firma.cpp).
#include "admin/dlgBazaFirma.h"
#include "admin/dlgParPakiet.h"
#include "engine/admin/firma.h"
#include "admin/opcje.h"
#include "app/apptestutil.h"
#include "app/mdiMenu.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/files.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "app/startup.h"
#include "core/login.h"
#include "core/schema.h"
#include "core/session.h"
#include "core/settingsstore.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A real 2:1 PNG picture followed by filler bytes up to size (picture
// readers stop at the picture's end).
QByteArray pngLike(int size, char fill)
{
    // Worked example: for size 100 the result is the PNG encoding of a 2x1 picture, then fill
    // bytes up to 100 bytes in all. The picture's red channel is the fill byte, so different sizes
    // give different pictures.
    QImage image(2, 1, QImage::Format_RGB32);
    image.fill(QColor(uchar(fill), 40, 90));
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Pads with the fill byte after the picture's own bytes; callers pass sizes larger than the
    // encoded picture.
    b += QByteArray(size - b.size(), fill);
    return b;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, which a comparison then reports as a
    // mismatch.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every value of the program key and the suite key, name = value.
QStringList settingsSnapshot()
{
    QStringList out;
    for (const QString &key : {lumo::ProgramKey(), lumo::SuiteKey()}) {
        const auto names = lumo::Settings().valueNames(key);
        // A key with no readable list of names adds no lines.
        if (!names)
            continue;
        for (const QString &n : *names)
            out << key + QLatin1Char('|') + n + QLatin1Char('=')
                       + lumo::RegKeyValueGet(key, n).value_or(QStringLiteral("<none>"));
    }
    // Sorted, so two snapshots compare equal whatever order the store lists names in.
    out.sort();
    return out;
}

// Records what the options apply to the running program.
class RecordingOkno : public lumo::OpcjeOkno {
public:
    // Installs itself and keeps the previous target, which the destructor puts back. Instances
    // must therefore end in reverse order of creation, as scoped locals do.
    RecordingOkno() { m_previous = lumo::setOpcjeOkno(this); }
    ~RecordingOkno() override { lumo::setOpcjeOkno(m_previous); }
    void UstawPlikPomocy() override { calls << QStringLiteral("UstawPlikPomocy"); }
    // Each override only records the call as text, for example "TimerSet 5", so a test can check
    // what the options applied or that nothing was applied.
    void TimerSet(int m) override { calls << QStringLiteral("TimerSet %1").arg(m); }
    void ResolutionSet(const QString &s) override { calls << QStringLiteral("ResolutionSet ") + s; }
    void GridRefreshAll() override { calls << QStringLiteral("GridRefreshAll"); }
    QStringList calls;

private:
    lumo::OpcjeOkno *m_previous = nullptr;
};

struct Reports {
    Reports()
    {
        // Replaces the error reporter for the object's lifetime, recording each report's label and
        // description in parallel lists. The destructor restores the previous reporter.
        previous = lumo::setErrorReporter([this](const QString &label, const lumo::AppError &e) {
            labels << label;
            texts << e.description;
        });
    }
    ~Reports() { lumo::setErrorReporter(previous); }
    QStringList labels, texts;
    lumo::ErrorReporterFn previous;
};

} // namespace

class TstFirmaOkna : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;

    // The connection opened by BaseConnect in init.
    lumo::Database *db() { return lumo::DaoDatabase(); }

private slots:
    void init()
    {
        // A millisecond timestamp in the name gives each test function its own database file in
        // the shared temporary folder.
        m_db = m_dir.filePath(QStringLiteral("firma-%1.mdb").arg(QDateTime::currentMSecsSinceEpoch()));
        apptest::makeDb(m_db);
        QVERIFY(lumo::BaseConnect(m_db, QString(), false, false));
        lumo::RegPakietKeyCreate();
        lumo::RegPakietKeyOpen();
        // The work folder points into the temporary folder, so anything the dialogs write there
        // stays under it.
        lumo::Program().folderRoboczy = m_dir.path();
    }
    // Runs after each test function, so the next init connects to a fresh file.
    void cleanup() { lumo::BaseDisconnect(); }

    // ---- company data ----------------------------------------------------

    // Another station (a second connection) changes the company's data while
    // the dialog is open: the save writes nothing, the dialog keeps what was
    // typed and says so plainly; saved twice without that, both go through.
    void companyChangedElsewhere()
    {
        // One company row already exists, so the dialog loads it and edits it rather than
        // inserting a new one.
        db()->execute(QStringLiteral("INSERT INTO dbfir (OsobaFizyczna, nazwa) VALUES (0, 'Lumo sp. z o.o.')"));
        lumotest::ScriptedDesktop desk;
        Reports reports;
        lumo::dlgBazaFirma d;
        d.pole(QStringLiteral("Telefon"))->setText(QStringLiteral("12 345 67 89"));
        QVERIFY(d.Zapisz());
        d.pole(QStringLiteral("Telefon"))->setText(QStringLiteral("12 000 00 00"));
        // A second save from the same dialog must pass: the dialog's own earlier write must not
        // count as a change from elsewhere.
        QVERIFY(d.Zapisz()); // the dialog's own save is no change of another station
        QVERIFY(reports.texts.isEmpty());

        // A second connection to the same file plays the other station. Its UPDATE is the change
        // the dialog did not see.
        auto other = lumo::Database::open(m_db);
        other->execute(QStringLiteral("UPDATE dbfir SET nazwa = 'Lumo S.A.'"));
        d.pole(QStringLiteral("Telefon"))->setText(QStringLiteral("22 999 88 77"));
        // The refused save must leave the form as typed. The stored row keeps the other station's
        // name with the phone from the second successful save, "12 000 00 00", proving that
        // nothing from this save was written.
        QVERIFY(!d.Zapisz());
        QCOMPARE(reports.texts, QStringList{QStringLiteral(
                                    "Nie można zapisać: na innym stanowisku zmieniono dane firmy, odkąd otwarto "
                                    "to okno. Nic nie zostało zapisane. Zamknij okno i otwórz dane firmy "
                                    "ponownie, aby zobaczyć zmianę.")});
        QCOMPARE(d.pole(QStringLiteral("Telefon"))->text(), QStringLiteral("22 999 88 77"));
        QCOMPARE(d.txtNazwa()->toPlainText(), QStringLiteral("Lumo sp. z o.o."));
        QCOMPARE(other->scalar(QStringLiteral("SELECT nazwa || '/' || Telefon FROM dbfir")).toString(),
                 QStringLiteral("Lumo S.A./12 000 00 00"));
    }

    // Each row pairs the size of the picture file with the stored length the test expects for it;
    // in both rows the stored length is one byte more.
    void companyRoundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("stored");
        QTest::newRow("100 bytes") << 100 << 101;
        QTest::newRow("two whole pieces") << 32768 << 32769;
    }
    void companyRoundTrip()
    {
        QFETCH(int, size);
        QFETCH(int, stored);
        // Tax office 7 must exist so that cmbUrzad can select it below.
        db()->execute(QStringLiteral("INSERT INTO swusk (indusk, nazwa) VALUES (7, 'US Kraków')"));
        const QString picture = m_dir.filePath(QStringLiteral("logo%1.png").arg(size));
        {
            QFile f(picture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The fill byte is size modulo 251. For example, 100 gives byte 100, and 32768 gives
            // 32768 - 130*251 = 138.
            f.write(pngLike(size, char(size % 251)));
        }
        lumotest::ScriptedDesktop desk;
        {
            // With no company row, the dialog opens in company mode with Apply off and the birth
            // date disabled.
            lumo::dlgBazaFirma d; // an empty dbfir: the company option, no logo
            QVERIFY(d.optFirma()->isChecked());
            QVERIFY(!d.cmdZastosuj()->isEnabled());
            QVERIFY(!d.txtDataur()->isEnabled());
            // Switching to a natural person relabels the name field and the address tab.
            d.optOsobaFizyczna()->click();
            QCOMPARE(d.lblNazwa()->text(), QStringLiteral("Nazwisko, pierwsze &imię"));
            QCOMPARE(d.tabs()->tabText(1), QStringLiteral("A&dres zamieszkania"));
            d.txtNazwa()->setPlainText(QStringLiteral("Kowalski Jan"));
            d.pole(QStringLiteral("NIP"))->setText(QStringLiteral("123-456-32-18"));
            d.pole(QStringLiteral("PESEL"))->setText(QStringLiteral("80010112345"));
            d.txtDataur()->setValue(QDate(1980, 1, 1));
            d.cmbDokRodzaj()->setValue(QStringLiteral("Paszport"));
            d.cmbUrzad()->setValue(7);
            d.pole(QStringLiteral("Telefon"))->setText(QStringLiteral("12 345 67 89"));
            d.pole(QStringLiteral("Naglowek1"))->setText(QStringLiteral("Kowalski Jan"));
            d.txtSygnatura()->setPlainText(QStringLiteral("Opłata pobrana\nUmowa 12"));
            // The scripted desktop answers the next file picker with this picture's path.
            desk.expectOpenFile(picture);
            d.WczytajLogo();
            QVERIFY(!d.imgLogo()->pixmap().isNull());
            QVERIFY(d.Zapisz());
            QVERIFY(!d.cmdZastosuj()->isEnabled());
        }
        QCOMPARE(db()->scalar(QStringLiteral("SELECT length(Logo) FROM dbfir")).toInt(), stored);
        QCOMPARE(db()->scalar(QStringLiteral("SELECT count(*) FROM dbfir")).toInt(), 1);
        QByteArray logo;
        lumo::LogoRead(db(), logo);
        // Reading the logo back yields exactly the bytes of the file, filler included.
        QCOMPARE(logo, readAll(picture));

        // The stored logo is shown from its bytes: nothing is written to the
        // work folder, and a link planted there under a name the logo's
        // temporary file once had leaves its target as it was.
        const QString work = m_dir.filePath(QStringLiteral("roboczy-%1").arg(size));
        QVERIFY(QDir().mkpath(work));
        lumo::Program().folderRoboczy = work;
        const QString victim = m_dir.filePath(QStringLiteral("cudzy-%1.txt").arg(size));
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("nie ruszać");
        }
        // Both names are planted as links to the victim file and sorted, to match the sorted
        // listing taken after the dialog opens.
        QStringList planted{QStringLiteral("~logo.tmp"),
                            QStringLiteral("~logo-%1.tmp").arg(QCoreApplication::applicationPid())};
        planted.sort();
        for (const QString &name : planted)
            QVERIFY(QFile::link(victim, QDir(work).filePath(name)));

        // Reading back shows every value; company fields that are off stay saved.
        lumo::dlgBazaFirma d;
        // Opening the dialog shows the stored logo without writing through either link: the victim
        // keeps its text, and the folder holds only the planted links.
        QCOMPARE(readAll(victim), QByteArray("nie ruszać"));
        QStringList left = QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        QCOMPARE(left, planted);
        QVERIFY(d.optOsobaFizyczna()->isChecked());
        QCOMPARE(d.txtNazwa()->toPlainText(), QStringLiteral("Kowalski Jan"));
        QCOMPARE(d.pole(QStringLiteral("PESEL"))->text(), QStringLiteral("80010112345"));
        QCOMPARE(d.txtDataur()->Value().toDate(), QDate(1980, 1, 1));
        QCOMPARE(d.cmbDokRodzaj()->Value().toString(), QStringLiteral("Paszport"));
        QCOMPARE(d.cmbUrzad()->Value().toLongLong(), 7);
        QCOMPARE(d.txtSygnatura()->toPlainText(), QStringLiteral("Opłata pobrana\nUmowa 12"));
        QVERIFY(!d.cmdZastosuj()->isEnabled());
        QVERIFY(!d.imgLogo()->pixmap().isNull());
        // Back in company mode the birth date is disabled, yet saving keeps the PESEL already
        // stored and sets OsobaFizyczna to 0.
        d.optFirma()->click();
        QVERIFY(!d.txtDataur()->isEnabled());
        QVERIFY(d.Zapisz());
        QCOMPARE(db()->scalar(QStringLiteral("SELECT PESEL FROM dbfir")).toString(), QStringLiteral("80010112345"));
        QCOMPARE(db()->scalar(QStringLiteral("SELECT OsobaFizyczna FROM dbfir")).toInt(), 0);
        // Empty texts are Null, "(brak)" as document kind is the empty text.
        QVERIFY(db()->scalar(QStringLiteral("SELECT Skrot FROM dbfir")).isNull());
        d.cmbDokRodzaj()->setValue(QString());
        QVERIFY(d.Zapisz());
        // An empty document kind is stored as an empty string, not as NULL; the query checks both
        // conditions.
        QCOMPARE(db()->scalar(QStringLiteral("SELECT DokRodzaj IS NOT NULL AND DokRodzaj = '' FROM dbfir")).toInt(), 1);
        // The logo was not chosen again: it stays as stored.
        QCOMPARE(db()->scalar(QStringLiteral("SELECT length(Logo) FROM dbfir")).toInt(), stored);
    }

    void phoneAloneLeavesApplyOff()
    {
        lumotest::ScriptedDesktop desk;
        lumo::dlgBazaFirma d;
        // Typing the phone alone leaves Apply off, yet OK still stores it. Typing into Regon
        // afterwards turns Apply on.
        QTest::keyClicks(d.pole(QStringLiteral("Telefon")), QStringLiteral("601"));
        QVERIFY(!d.cmdZastosuj()->isEnabled());
        d.cmdOK()->click();
        QCOMPARE(db()->scalar(QStringLiteral("SELECT Telefon FROM dbfir")).toString(), QStringLiteral("601"));
        QTest::keyClicks(d.pole(QStringLiteral("Regon")), QStringLiteral("1"));
        QVERIFY(d.cmdZastosuj()->isEnabled());
    }

    void unreadablePictureRefused()
    {
        // A stored 120-byte logo, which later reads back with length 121, just as the round trip
        // expects one byte more.
        db()->execute(QStringLiteral("INSERT INTO dbfir (nazwa, Logo) VALUES ('Firma', ?)"),
                      {lumo::LogoStoredForm(pngLike(120, 'a'))});
        const QString wmf = m_dir.filePath(QStringLiteral("stary.wmf"));
        {
            QFile f(wmf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Bytes that no picture reader accepts.
            f.write(QByteArray("\xd7\xcd\xc6\x9a\x00\x00", 6) + QByteArray(200, '\x01'));
        }
        lumotest::ScriptedDesktop desk;
        lumo::dlgBazaFirma d;
        QVERIFY(!d.imgLogo()->pixmap().isNull()); // the stored logo is shown
        desk.expectOpenFile(wmf);
        // The expected refusal names the chosen file's path in full.
        desk.expectMessage(QStringLiteral("Błąd wczytywania grafiki. Plik '%1' nie jest obrazem w formacie, "
                                          "który program umie pokazać (BMP, PNG, JPEG, GIF, ICO i podobne).")
                               .arg(wmf),
                           QString(), lumo::MsgAnswer::Ok);
        d.WczytajLogo();
        // After the refusal the form counts as unchanged, and the save below keeps the stored
        // logo.
        QVERIFY(!d.cmdZastosuj()->isEnabled());
        // Cancelling the picker changes nothing either.
        desk.expectOpenFile(QString());
        d.WczytajLogo();
        QVERIFY(!d.cmdZastosuj()->isEnabled());
        QVERIFY(d.Zapisz());
        QCOMPARE(db()->scalar(QStringLiteral("SELECT length(Logo) FROM dbfir")).toInt(), 121);
        // "&Usuń" clears the stored logo at the save.
        d.UsunLogo();
        QVERIFY(d.cmdZastosuj()->isEnabled());
        QVERIFY(d.Zapisz());
        QVERIFY(db()->scalar(QStringLiteral("SELECT Logo FROM dbfir")).isNull());
    }

    void failedLogoWritesNothing()
    {
        db()->execute(QStringLiteral("INSERT INTO dbfir (nazwa, Logo) VALUES ('Stara', ?)"),
                      {lumo::LogoStoredForm(pngLike(120, 'a'))});
        const QString picture = m_dir.filePath(QStringLiteral("znika.png"));
        {
            QFile f(picture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pngLike(300, 'z'));
        }
        lumotest::ScriptedDesktop desk;
        lumo::dlgBazaFirma d;
        desk.expectOpenFile(picture);
        d.WczytajLogo();
        d.txtNazwa()->setPlainText(QStringLiteral("Nowa"));
        d.txtSygnatura()->setPlainText(QStringLiteral("Nowy nadruk"));
        // The chosen picture is deleted after it was loaded, so only the save fails on it.
        QVERIFY(QFile::remove(picture)); // gone before the save
        // Created after WczytajLogo, so only the save's report is collected.
        Reports r;
        QVERIFY(!d.Zapisz());
        QCOMPARE(r.labels, QStringList{QStringLiteral("Dane firmy:Zapisz")});
        // All-or-nothing: neither the name in dbfir, the logo, nor the SYGOPLATY parameter in
        // dbpar takes the new values.
        QCOMPARE(db()->scalar(QStringLiteral("SELECT nazwa FROM dbfir")).toString(), QStringLiteral("Stara"));
        QCOMPARE(db()->scalar(QStringLiteral("SELECT length(Logo) FROM dbfir")).toInt(), 121);
        QVERIFY(!db()->scalar(QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = 'SYGOPLATY'"))
                     .toString()
                     .startsWith(QStringLiteral("Nowy")));
        // Apply stays on, so the user can retry the unsaved changes.
        QVERIFY(d.cmdZastosuj()->isEnabled());
    }

    void viewOnlyUserCannotSave()
    {
        db()->execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                     "VALUES ('JK', 'Kowal', 'Jan', 1, 0)"));
        // JK gets level 'P' for 'LU'. With it the dialog disables OK, picture loading and logo
        // removal.
        db()->execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('JK', 'LU', 'P')"));
        lumo::BaseSetUser(db(), QStringLiteral("JK"));
        lumotest::ScriptedDesktop desk;
        lumo::dlgBazaFirma d;
        QVERIFY(!d.cmdOK()->isEnabled());
        QVERIFY(!d.cmdWczytaj()->isEnabled());
        QVERIFY(!d.cmdUsun()->isEnabled());
        // Switching the kind still relabels the form, but Apply stays off.
        d.optOsobaFizyczna()->click();
        QCOMPARE(d.lblNazwa()->text(), QStringLiteral("Nazwisko, pierwsze &imię"));
        QVERIFY(!d.cmdZastosuj()->isEnabled());
        // Switches back to AD before the test ends.
        lumo::BaseSetUser(db(), QStringLiteral("AD"));
    }

    // ---- program options ---------------------------------------------------

    void everyOptionWrittenAndApplied()
    {
        const QString folder = m_dir.filePath(QStringLiteral("pomoc"));
        QVERIFY(QDir().mkpath(folder));
        db()->execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                     "VALUES ('JK', 'Kowal', 'Jan', 1, 0)"));
        db()->execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES ('JK', 'LU', 'E+W')"));
        lumotest::ScriptedDesktop desk;
        // The main window must exist for the options to be applied. The fake list window
        // "karKADOK" records the calls it receives, and the log is cleared so only calls from this
        // save count.
        lumo::mdiMenu w; // the main window applies the options
        apptest::FakeWindow list(QStringLiteral("karKADOK"), QStringLiteral("kartoteka"));
        apptest::calls().clear();
        {
            lumo::dlgParPakiet d;
            // The user combo starts at "(brak)" and offers JK, who was inserted above.
            QCOMPARE(d.cmbUzytkownik()->Text(), QStringLiteral("(brak)"));
            QVERIFY(d.cmbUzytkownik()->Exists(QStringLiteral("JK")));
            QVERIFY(!d.cmdZastosuj()->isEnabled());
            // Folder index 5 is the help files folder.
            d.folder(5)->setText(folder);
            d.setKolor(QStringLiteral("1"));
            d.chkZapisz()->setChecked(true);
            d.chkInstancje()->setChecked(false);
            d.cmbPoczta()->setValue(QStringLiteral("1"));
            d.chkPopraw2Click()->setChecked(false);
            d.chkNieZamykaj()->setChecked(true);
            d.chkRefresh()->setChecked(true);
            d.txtRefresh()->setValue(5);
            d.cmbCzcionkaKartoteki()->setValue(QStringLiteral("12"));
            d.cmbCzcionkaSlownika()->setValue(QStringLiteral("14"));
            d.cmbRozmiar()->setValue(QStringLiteral("800x600"));
            d.cmbUzytkownik()->setValue(QStringLiteral("JK"));
            d.cmbOknoStart()->setValue(QStringLiteral("Raport"));
            QVERIFY(d.cmdZastosuj()->isEnabled());
            QVERIFY(d.Zapisz());
            QVERIFY(!d.cmdZastosuj()->isEnabled());
        }
        const QString key = lumo::ProgramKey();
        // The settings name each control is stored under. For example, Poczta value "1" is stored
        // as "Bez MAPI" = "1".
        const QList<std::pair<QString, QString>> expected = {
            {QStringLiteral("Kolor tla"), QStringLiteral("1")},
            {QStringLiteral("Zapisz przy wyjsciu"), QStringLiteral("1")},
            {QStringLiteral("Instancje"), QStringLiteral("0")},
            {QStringLiteral("Bez MAPI"), QStringLiteral("1")},
            {QStringLiteral("Popraw2Click"), QStringLiteral("0")},
            {QStringLiteral("Nie zamykaj"), QStringLiteral("1")},
            {QStringLiteral("Auto Refresh"), QStringLiteral("5")},
            {QStringLiteral("Rozmiar czcionki kartoteki"), QStringLiteral("12")},
            {QStringLiteral("Rozmiar czcionki slownika"), QStringLiteral("14")},
            {QStringLiteral("Rozmiar MDI"), QStringLiteral("800x600")},
            {QStringLiteral("Uzytkownik"), QStringLiteral("JK")},
            {QStringLiteral("Okno start"), QStringLiteral("Raport")},
            {QStringLiteral("Folder pomoc"), folder},
        };
        for (const auto &[name, value] : expected)
            QCOMPARE(lumo::RegKeyValueGet(key, name).value_or(QStringLiteral("<none>")), value);
        // The help folder is also written under the suite key.
        QCOMPARE(lumo::RegKeyValueGet(lumo::SuiteKey(), QStringLiteral("Folder pomoc")).value_or(QString()), folder);
        // Held in memory and applied at once.
        QCOMPARE(lumo::Program().rozmiarCzcionkiKartoteki, QStringLiteral("12"));
        QCOMPARE(lumo::Program().rozmiarCzcionkiSlownika, QStringLiteral("14"));
        QCOMPARE(lumo::Program().autoRefresh, QStringLiteral("5"));
        QCOMPARE(lumo::Program().folderPomoc, folder);
        QVERIFY(!w.isMaximized());
        // The size 800x600 un-maximizes the main window. A refresh value of 5 starts its timer
        // with a 60000 ms interval and refreshes the open list.
        QCOMPARE(w.size(), QSize(800, 600));
        QVERIFY(w.mdiTimer()->isActive());
        QCOMPARE(w.mdiTimer()->interval(), 60000);
        QVERIFY(apptest::calls().contains(QStringLiteral("karKADOK.GridRefresh")));
        // cleanPath on both sides makes the comparison ignore separator differences.
        QCOMPARE(QDir::cleanPath(lumo::HelpFile()), QDir::cleanPath(folder + QStringLiteral("/Lumo.html")));

        // The next opening shows what was saved; unticking the refresh stops the timer.
        {
            lumo::dlgParPakiet d;
            QCOMPARE(d.cmbRozmiar()->Value().toString(), QStringLiteral("800x600"));
            // The stored value "Raport" is shown as the text "Raporty kasowe".
            QCOMPARE(d.cmbOknoStart()->Text(), QStringLiteral("Raporty kasowe"));
            QCOMPARE(d.cmbUzytkownik()->Value().toString(), QStringLiteral("JK"));
            QVERIFY(d.chkRefresh()->isChecked());
            QCOMPARE(d.txtRefresh()->value(), 5);
            d.chkRefresh()->setChecked(false);
            // Unticking the refresh zeroes the spin box, so "0" is stored.
            QCOMPARE(d.txtRefresh()->value(), 0);
            d.cmbRozmiar()->setValue(QString());
            QVERIFY(d.Zapisz());
        }
        QCOMPARE(lumo::RegKeyValueGet(key, QStringLiteral("Auto Refresh")).value_or(QString()), QStringLiteral("0"));
        // An empty size is stored as the empty text. The fallback "x" tells a missing value from
        // an empty one, and the main window maximizes again.
        QCOMPARE(lumo::RegKeyValueGet(key, QStringLiteral("Rozmiar MDI")).value_or(QStringLiteral("x")), QString());
        QVERIFY(!w.mdiTimer()->isActive());
        QVERIFY(w.isMaximized());
        // Restore the start values for the other tests.
        lumo::RegValueSave(key, QStringLiteral("Zapisz przy wyjsciu"), QStringLiteral("0"));
    }

    void missingFolderRefused_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");
        const QStringList messages = {
            QStringLiteral("Błędny folder programu. Wprowadź istniejący folder i spróbuj ponownie."),
            QStringLiteral("Błędny folder bazy. Wprowadź istniejący folder i spróbuj ponownie."),
            QStringLiteral("Błędny folder archiwum. Wprowadź istniejący folder i spróbuj ponownie."),
            QStringLiteral("Błędny folder roboczy. Wprowadź istniejący folder i spróbuj ponownie."),
            QStringLiteral("Błędny folder dokumentów. Wprowadź istniejący folder i spróbuj ponownie."),
            QStringLiteral("Błędny folder plików pomocy. Wprowadź istniejący folder i spróbuj ponownie."),
        };
        // Ties the rows to FolderyOpcji: the lists must have the same count, and row i expects
        // message i. Rows are named after the folders' captions.
        QCOMPARE(lumo::FolderyOpcji().size(), messages.size());
        for (int i = 0; i < lumo::FolderyOpcji().size(); ++i)
            QTest::newRow(qPrintable(lumo::FolderyOpcji()[i].caption)) << i << messages[i];
    }
    void missingFolderRefused()
    {
        QFETCH(int, index);
        QFETCH(QString, message);
        RecordingOkno okno;
        // A snapshot of both settings keys and a copy of the in-memory settings, compared after
        // the refused save.
        const QStringList before = settingsSnapshot();
        const lumo::ProgramSettings memory = lumo::Program();
        lumotest::ScriptedDesktop desk;
        lumo::dlgParPakiet d;
        // The dialog is shown and exposed, so the focus check below can see keyboard focus move.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.chkZapisz()->setChecked(true);
        d.setKolor(QStringLiteral("255"));
        d.chkRefresh()->setChecked(true);
        d.txtRefresh()->setValue(9);
        d.cmbCzcionkaKartoteki()->setValue(QStringLiteral("17"));
        // Only this folder is missing; the other changes above must not be saved either.
        d.folder(index)->setText(m_dir.filePath(QStringLiteral("nie-ma-takiego")));
        desk.expectMessage(message, QStringLiteral("Błąd zapisu folderu"), lumo::MsgAnswer::Ok);
        QVERIFY(!d.Zapisz());
        QCOMPARE(desk.messages.value(0).icon, lumo::MsgIcon::Exclamation);
        // The dialog switches to the Folders tab. QTRY_COMPARE retries until focus reaches the bad
        // field.
        QCOMPARE(d.tabs()->currentIndex(), 1);
        QCOMPARE(d.tabs()->tabText(1), QStringLiteral("&Foldery"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.folder(index)));
        QVERIFY(d.isVisible());
        // Nothing stored, nothing applied, memory as it was.
        QCOMPARE(settingsSnapshot(), before);
        QVERIFY(okno.calls.isEmpty());
        QCOMPARE(lumo::Program().rozmiarCzcionkiKartoteki, memory.rozmiarCzcionkiKartoteki);
        QCOMPARE(lumo::Program().autoRefresh, memory.autoRefresh);
    }

    void folderTest_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("exists");
        // An empty folder text counts as existing. "<tmp>" is replaced with a new temporary folder
        // in each row.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("root with a separator") << QStringLiteral("/") << true;
        QTest::newRow("existing empty folder") << QStringLiteral("<tmp>") << true;
        QTest::newRow("trailing separator") << QStringLiteral("<tmp>/") << true;
        QTest::newRow("missing") << QStringLiteral("<tmp>/brak") << false;
        QTest::newRow("a file") << QStringLiteral("<tmp>/plik.txt") << false;
    }
    void folderTest()
    {
        QFETCH(QString, folder);
        QFETCH(bool, exists);
        QTemporaryDir tmp;
        // Each row starts with plik.txt inside the temporary folder, so "a file" names a real
        // file.
        QFile(tmp.filePath(QStringLiteral("plik.txt"))).open(QIODevice::WriteOnly);
        folder.replace(QStringLiteral("<tmp>"), tmp.path());
        // Only the "existing empty folder" row removes the file, so that folder really is empty.
        if (folder == tmp.path())
            QFile::remove(tmp.filePath(QStringLiteral("plik.txt")));
        QCOMPARE(lumo::FolderIstnieje(folder), exists);
    }

    void saveAtExitRemembersRegisterAndMonth_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }
    void saveAtExitRemembersRegisterAndMonth()
    {
        QFETCH(bool, ticked);
        RecordingOkno okno;
        const QString key = lumo::ProgramKey();
        // Starts with register 1, month 3 and save-at-exit off. The cleared cache makes the read
        // below go to the settings store.
        lumo::RegValueSave(key, QStringLiteral("Rejestr kasowy"), QStringLiteral("1"));
        lumo::RegValueSave(key, QStringLiteral("Miesiac"), QStringLiteral("3"));
        lumo::RegValueSave(key, QStringLiteral("Zapisz przy wyjsciu"), QStringLiteral("0"));
        lumo::ParProgCache() = {};
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Rejestr kasowy"), QString()), QStringLiteral("1"));
        lumotest::ScriptedDesktop desk;
        {
            lumo::dlgParPakiet d;
            QVERIFY(!d.chkZapisz()->isChecked());
            d.chkZapisz()->setChecked(ticked);
            QVERIFY(d.Zapisz());
        }
        // The user works in register 2, December; the program ends as the main window does.
        lumo::RegParProgSave(QStringLiteral("Rejestr kasowy"), QStringLiteral("2"));
        lumo::RegParProgSave(QStringLiteral("Miesiac"), QStringLiteral("12"));
        lumo::RegParProgSaveAll();
        // The next start reads the remembered choices afresh.
        lumo::ParProgCache() = {};
        // After the cache is cleared, the new values survive only when save-at-exit was ticked: 2
        // and 12 instead of 1 and 3.
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Rejestr kasowy"), QString()),
                 ticked ? QStringLiteral("2") : QStringLiteral("1"));
        QCOMPARE(lumo::RegParProgRead(QStringLiteral("Miesiac"), QString()),
                 ticked ? QStringLiteral("12") : QStringLiteral("3"));
        // Resets save-at-exit and the cache for later tests.
        lumo::RegValueSave(key, QStringLiteral("Zapisz przy wyjsciu"), QStringLiteral("0"));
        lumo::ParProgCache() = {};
    }

    void screenshots()
    {
        // Both dialogs at their natural size fit an 800x600 screen.
        lumotest::ScriptedDesktop desk;
        lumo::dlgParPakiet p;
        lumo::dlgBazaFirma f;
        for (QDialog *d : {static_cast<QDialog *>(&p), static_cast<QDialog *>(&f)}) {
            d->adjustSize();
            // The limit is 800x560, not the full 600 height. On failure the message gives the
            // dialog's name and size.
            QVERIFY2(d->width() <= 800 && d->height() <= 560,
                     qPrintable(QStringLiteral("%1: %2x%3").arg(d->objectName()).arg(d->width()).arg(d->height())));
        }
        // Grabs of every tab of both dialogs are saved only when LUMO_SHOTS names a folder.
        const QByteArray out = qgetenv("LUMO_SHOTS");
        if (out.isEmpty())
            return;
        for (int i = 0; i < p.tabs()->count(); ++i) {
            p.tabs()->setCurrentIndex(i);
            p.grab().save(QStringLiteral("%1/options-%2.png").arg(QString::fromLocal8Bit(out)).arg(i));
        }
        for (int i = 0; i < f.tabs()->count(); ++i) {
            f.tabs()->setCurrentIndex(i);
            f.grab().save(QStringLiteral("%1/firma-%2.png").arg(QString::fromLocal8Bit(out)).arg(i));
        }
    }
};

LUMO_TEST(TstFirmaOkna)
#include "tst_firmaokna.moc"
