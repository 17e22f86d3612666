// The error dialog: the explanation from "Errormsg.txt" and its fall-backs,
// the details, the log option and "Error.log".
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "common/runsettings.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "dialogs/errordialog.h"
#include "core/supportmail.h"
#include "core/inifile.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/settingsstore.h"

namespace {
// Every fall-back explanation in the table below is a generic sentence followed by this hint; its
// "\r\n" is what ErrorPolski returns, while the dialog's own box holds the same text with "\n"
// line ends.
const QString kHint =
    QStringLiteral("Jeżeli nie jesteś w stanie określić przyczyny błędu wyślij informację o okolicznościach jego "
                   "występowania na adres: bledy@example.pl\r\n Do poczty załącz plik dziennika błędów: Error.log.");

// Reads the whole file as UTF-8 and gives an empty string when it cannot be opened, so a missing
// log reads as empty text rather than failing the test.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

// Every slot shares one temporary folder; init and cleanup around each slot rebuild the settings
// store, the package folder and its explanation file there, so no slot sees another's log or
// stored option.
class TstErrorDialog : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Both the explanation file and the log are expected in this package folder, because init
    // points the program's package folder here.
    QString pakiet() const { return m_dir.filePath(QStringLiteral("pakiet")); }
    QString logPath() const { return pakiet() + QStringLiteral("/Error.log"); }

private slots:
    // Opens a fresh settings store and resets the program settings. It then creates the package
    // key, points the package folder at pakiet() and stores the error mail address before writing
    // the explanation file.
    void init()
    {
        QVERIFY(lumo::OpenSettingsStore(m_dir.filePath(QStringLiteral("settings.db"))));
        lumo::Program() = lumo::ProgramSettings{};
        lumo::RegPakietKeyCreate();
        lumo::Program().folderPakiet = pakiet();
        lumo::RegProgKeySave(QStringLiteral("Adres bledow"), QStringLiteral("bledy@example.pl"));
        QDir().mkpath(pakiet());
        QFile f(pakiet() + QStringLiteral("/Errormsg.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file has a comment line and a DAO section with one filled and one empty value. It
        // also has a Program section whose first key has spaces around '=' and whose second key is
        // negative, plus a section named after another source; each row of explanation_data relies
        // on one of these.
        f.write("; objaśnienia\n[DAO]\n3021=Brak bieżącego rekordu - odśwież listę.\n3022=\n"
                "[Program]\n13 = Niezgodność typów.\n-5=Ujemny numer.\n[MojaBiblioteka]\n7=Brak pamięci.\n");
    }
    // Removing the package folder also removes Error.log; otherwise sections written by one slot
    // would be counted by the next.
    void cleanup()
    {
        QDir(pakiet()).removeRecursively();
        QFile::remove(m_dir.filePath(QStringLiteral("settings.db")));
    }
    void cleanupTestCase()
    {
        // The classes after this one find the run's own settings store again.
        QVERIFY(lumotest::RestoreRunSettings());
    }

    // Sources such as "DAO.Recordset" and "DAO.Database" are looked up in the DAO section, the
    // program's own source in the Program section, and any other source in a section of its own
    // name.
    void explanation_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("DAO key") << "DAO.Recordset" << 3021 << "Brak bieżącego rekordu - odśwież listę.";
        QTest::newRow("program key") << "Lumo" << 13 << "Niezgodność typów.";
        // A negative number is found as the key written in the file.
        QTest::newRow("negative number") << "Lumo" << -5 << "Ujemny numer.";
        QTest::newRow("other source") << "MojaBiblioteka" << 7 << "Brak pamięci.";
        // An empty value is treated like a missing key, so a DAO source falls back to the
        // data-access sentence plus the hint.
        QTest::newRow("DAO empty value") << "DAO.Database" << 3022
                                         << QStringLiteral("Błąd dostępu lub przetwarzania danych. ") + kHint;
        QTest::newRow("DAO missing key") << "DAO.Database" << 3343
                                         << QStringLiteral("Błąd dostępu lub przetwarzania danych. ") + kHint;
        // The same number that is explained under DAO gives the generic program sentence when the
        // source is the program's own, because lookup stays within one section.
        QTest::newRow("program missing key") << "Lumo" << 3021 << QStringLiteral("Błąd programu. ") + kHint;
        // A source with no section of its own also gets the generic program sentence.
        QTest::newRow("no section of that source") << "Inne" << 13 << QStringLiteral("Błąd programu. ") + kHint;
    }
    // Checks the same explanation two ways: through the dialog's box and through the free function
    // with the section that ErrorSection derives from the source.
    void explanation()
    {
        QFETCH(QString, source);
        QFETCH(int, number);
        QFETCH(QString, expected);
        // The dialog is built from the failing function's name and a number, source and
        // description triple.
        auto dlg = lumo::MakeErrorDialog(QStringLiteral("BaseConnect"), {number, source, QStringLiteral("opis")});
        // The box shows "\n" line ends, so the "\r\n" in the expected hint is converted before
        // comparing.
        QCOMPARE(dlg->ErrorPolskiText(), QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(lumo::ErrorPolski(lumo::ErrorSection(source), number), expected);
    }

    // With the explanation file removed, the text names the full path tried. Once the package
    // folder is cleared, the path falls back to the application's own folder.
    void missingErrorFileNamesThePathTried()
    {
        QFile::remove(pakiet() + QStringLiteral("/Errormsg.txt"));
        QCOMPARE(
            lumo::ErrorPolski(QStringLiteral("DAO"), 3021),
            QStringLiteral("Brak dostępu do pliku opisów błędów: ") + pakiet()
                + QStringLiteral("/Errormsg.txt - sprawdź czy we wskazanym folderze znaduje się plik Errormsg.txt."));
        lumo::Program().folderPakiet.clear(); // the program's folder then
        QCOMPARE(lumo::ErrorMsgPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/Errormsg.txt"));
    }

    // The details are hidden when the dialog first shows. The details button reveals them, grows
    // the height from tw(1875) to tw(4740) and disables itself so it cannot be pressed twice.
    void dialogShowsDetailsOnDemand()
    {
        auto dlg = lumo::MakeErrorDialog(QStringLiteral("frmX:KarZapisz"),
                                         {3021, QStringLiteral("DAO.Recordset"), QStringLiteral("No current record.")});
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Błąd programu"));
        QCOMPARE(dlg->errFunkcja, QStringLiteral("frmX:KarZapisz"));
        // The description box appends the failing function's name in square brackets.
        QCOMPARE(dlg->ErrorOpisText(), QStringLiteral("No current record. [frmX:KarZapisz]"));
        QCOMPARE(dlg->ErrorNumberText(), QStringLiteral("3021"));
        QCOMPARE(dlg->ErrorSourceText(), QStringLiteral("DAO.Recordset"));
        dlg->show();
        auto *opis = dlg->findChild<QPlainTextEdit *>(QStringLiteral("txtErrorOpis"));
        auto *numer = dlg->findChild<QLineEdit *>(QStringLiteral("txtErrorNumber"));
        auto *szczegol = dlg->findChild<QPushButton *>(QStringLiteral("cmdSzczegol"));
        QVERIFY(opis && numer && szczegol);
        QVERIFY(!opis->isVisible() && !numer->isVisible());
        // The number box stays disabled and both boxes stay read-only even after they are shown.
        QVERIFY(!numer->isEnabled() && numer->isReadOnly() && opis->isReadOnly());
        QCOMPARE(dlg->height(), dlg->tw(1875));
        dlg->cmdSzczegol_Click();
        QVERIFY(opis->isVisible() && numer->isVisible());
        QVERIFY(!szczegol->isEnabled());
        QCOMPARE(dlg->height(), dlg->tw(4740));
        QVERIFY(dlg->findChild<QPushButton *>(QStringLiteral("cmdOK"))->isDefault());
        {
            // The scripted desktop collects the mail instead of sending it. The dialog is still
            // visible afterwards, and only OK hides it.
            lumotest::ScriptedDesktop d; // the mail goes to the door; the dialog stays
            dlg->cmdWyslij_Click();
            QCOMPARE(d.mails.size(), 1);
            QVERIFY(d.mails[0].body.contains(QStringLiteral("Numer: 3021\r\n")));
        }
        QVERIFY(dlg->isVisible());
        dlg->cmdOK_Click();
        QVERIFY(!dlg->isVisible());
    }

    // "Wyślij..." mails what the boxes hold now (the user's own words in the
    // explanation included) with "Error.log"; a mail that cannot be handed
    // over is said so, and the dialog stays open either way.
    void sendMailsTheBoxesWithTheLog()
    {
        lumo::Program().bezMapi = QStringLiteral("0");
        auto dlg = lumo::MakeErrorDialog(QStringLiteral("frmX:KarZapisz"),
                                         {3021, QStringLiteral("DAO.Recordset"), QStringLiteral("No current record.")});
        // The text typed into the explanation box replaces the looked-up explanation in the mail's
        // Opis1 line, so the body is taken from the boxes at click time.
        dlg->findChild<QPlainTextEdit *>(QStringLiteral("txtErrorPolski"))
            ->setPlainText(QStringLiteral("Po kliknięciu \"Zapisz\""));
        {
            QFile log(logPath());
            QVERIFY(log.open(QIODevice::WriteOnly));
            // Error.log must exist before sending, because the mail attaches it by absolute path.
            log.write("[01.02.2024 10:00]\n");
        }
        lumotest::ScriptedDesktop d;
        dlg->cmdWyslij_Click();
        QCOMPARE(d.mails.size(), 1);
        const auto &m = d.mails[0];
        QCOMPARE(m.to, QStringLiteral("bledy@example.pl"));
        QCOMPARE(m.subject, QStringLiteral("Błąd programu Lumo v.") + lumo::MailVersionText());
        // Body layout: a placeholder line, two blank lines, a do-not-delete line and a separator.
        // After them come Numer, Źródło, Opis1 (the explanation box) and Opis2 (the description
        // with the function name), each ended by "\r\n".
        QCOMPARE(m.body, QStringLiteral("(>tutaj wpisz okoliczności wystąpienia błędu<)\r\n\r\n\r\n"
                                        "Proszę nie kasować poniższego tekstu\r\n"
                                        "-----------------------------------------\r\n"
                                        "Numer: 3021\r\nŹródło: DAO.Recordset\r\n"
                                        "Opis1: Po kliknięciu \"Zapisz\"\r\n"
                                        "Opis2: No current record. [frmX:KarZapisz]\r\n"));
        QCOMPARE(m.attachments, QStringList{QFileInfo(logPath()).absoluteFilePath()});

        // When the mail cannot be handed over, the user gets the message scripted here; the
        // desktop still records the attempt, so the count reaches 2.
        d.shellOpenResult = false; // no mail program
        d.expectMessage(QStringLiteral("Nie można przekazać wiadomości do programu pocztowego. Sprawdź, czy w "
                                       "systemie jest zainstalowany program pocztowy. Wiadomość nie została wysłana."),
                        QString(), lumo::MsgAnswer::Ok);
        dlg->cmdWyslij_Click();
        QCOMPARE(d.mails.size(), 2);
    }

    // With no stored option the box starts unticked. Closing the dialog then stores "0" and writes
    // nothing.
    void logOptionIsRememberedAndLogKeepsEveryEntry()
    {
        // Unticked: the option is stored as "0" and nothing is logged.
        auto first = lumo::MakeErrorDialog(QStringLiteral("A"), {13, QStringLiteral("Lumo"), QStringLiteral("x")});
        auto *cb = first->findChild<QCheckBox *>(QStringLiteral("cbrejestr"));
        QVERIFY(!cb->isChecked());
        first->reject(); // Escape or the close box
        QCOMPARE(lumo::RegKeyValueGet(lumo::ProgramKey(), QStringLiteral("Zapisz błędy")),
                 std::optional<QString>(QStringLiteral("0")));
        QVERIFY(!QFile::exists(logPath()));

        lumo::RegProgKeySave(QStringLiteral("Zapisz błędy"), QStringLiteral("1"));
        // The seconds are dropped from a section name. Three entries in the same minute are
        // therefore named plainly, then with " (2)" and " (3)".
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 30));
        for (int i = 0; i < 3; ++i) {
            auto dlg = lumo::MakeErrorDialog(
                QStringLiteral("KarZapisz"),
                {3022 + i, QStringLiteral("DAO.Database"), QStringLiteral("Zażółć gęślą jaźń %1\nwiersz 2").arg(i)});
            QVERIFY(dlg->findChild<QCheckBox *>(QStringLiteral("cbrejestr"))->isChecked());
            dlg->WriteErrorLog(when);
        }
        lumo::IniFile log(logPath());
        QCOMPARE(log.sections(),
                 (QStringList{QStringLiteral("05.03.2024 14:07"), QStringLiteral("05.03.2024 14:07 (2)"),
                              QStringLiteral("05.03.2024 14:07 (3)")}));
        QCOMPARE(log.value(QStringLiteral("05.03.2024 14:07 (2)"), QStringLiteral("Numer"), QString()),
                 QStringLiteral("3023"));
        // The keys in their order, the text with its Polish letters.
        const QString text = readFile(logPath());
        // Keys are written in a fixed order: Program, Źródło, Numer, Obiekt, Opis. The
        // description's line break is stored as the two characters backslash and n, which keeps
        // the entry one line per key.
        QVERIFY2(text.startsWith(QStringLiteral("[05.03.2024 14:07]\nProgram=Lumo ver. 2.7.11\nŹródło=DAO.Database\n"
                                                "Numer=3022\nObiekt=KarZapisz\n"
                                                "Opis=Zażółć gęślą jaźń 0\\nwiersz 2 [KarZapisz]\n")),
                 qPrintable(text));

        // Closing a ticked dialog logs it once.
        auto last = lumo::MakeErrorDialog(QStringLiteral("B"), {5, QStringLiteral("Lumo"), QStringLiteral("y")});
        // Pressing OK on a ticked dialog adds exactly one section, making four, and leaves the
        // stored option at "1".
        last->cmdOK_Click();
        QCOMPARE(lumo::IniFile(logPath()).sections().size(), 4);
        QCOMPARE(lumo::RegKeyValueGet(lumo::ProgramKey(), QStringLiteral("Zapisz błędy")),
                 std::optional<QString>(QStringLiteral("1")));
    }

    void refusalsReachTheLogWhileItIsKept_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("log kept") << true;
        QTest::newRow("log not kept") << false;
    }
    // A refusal (the printout refused under another station's commits, a
    // full temporary folder, a file or a setting that cannot be written)
    // stays a plain message, never the error window, and reaches
    // "Error.log" with its number and text only while the user keeps the log.
    void refusalsReachTheLogWhileItIsKept()
    {
        QFETCH(bool, kept);
        lumo::RegProgKeySave(QStringLiteral("Zapisz błędy"), kept ? QStringLiteral("1") : QStringLiteral("0"));
        // Each refusal carries a number, the product name as source and a description. Two of them
        // also carry a kind, and two use the default.
        const QList<lumo::AppError> refusals{
            {lumo::ErrNo::RecordLocked, lumo::ProductName(),
             QStringLiteral("Nie można przygotować wydruku: inne stanowisko wciąż zapisuje zmiany w tych danych."),
             lumo::ErrorKind::Changed},
            {lumo::ErrNo::PathFileAccess, lumo::ProductName(),
             QStringLiteral("W folderze tymczasowym „/tmp” zabrakło miejsca."), lumo::ErrorKind::NoRoom},
            {lumo::ErrNo::PathFileAccess, lumo::ProductName(),
             QStringLiteral("Nie można zapisać pliku /x/a.pdf: brak uprawnień.")},
            {lumo::ErrNo::PathFileAccess, lumo::ProductName(),
             QStringLiteral("Nie można zapisać ustawienia \"Drukarka\" programu.")},
        };
        {
            lumotest::ScriptedDesktop desk;
            for (const lumo::AppError &e : refusals) {
                // Each refusal must appear as a plain message with its own description, no title
                // and an Ok answer; verifyDone fails if any expected message was not shown.
                desk.expectMessage(e.description, QString(), lumo::MsgAnswer::Ok);
                lumo::ShowErrorDialog(QStringLiteral("RepPrint:Drukuj"), e);
            }
            desk.verifyDone();
            QCOMPARE(desk.messages.size(), refusals.size());
        }
        if (!kept) {
            QVERIFY(!QFile::exists(logPath()));
            return;
        }
        // Sections follow the order of the calls. Unlike the dialog's entries, Opis holds the
        // description exactly as given, with no function name appended.
        lumo::IniFile log(logPath());
        const QStringList sections = log.sections();
        QCOMPARE(sections.size(), refusals.size());
        for (int i = 0; i < refusals.size(); ++i) {
            QCOMPARE(log.value(sections.at(i), QStringLiteral("Numer"), QString()),
                     QString::number(refusals.at(i).number));
            QCOMPARE(log.value(sections.at(i), QStringLiteral("Opis"), QString()), refusals.at(i).description);
            QCOMPARE(log.value(sections.at(i), QStringLiteral("Obiekt"), QString()), QStringLiteral("RepPrint:Drukuj"));
        }
    }

    void abortEndsAtOnceWithoutSavingAnything()
    {
        lumo::RegProgKeySave(QStringLiteral("Zapisz błędy"), QStringLiteral("1"));
        int ended = 0;
        auto oldEnd = lumo::dlgError::setTerminator([&ended] { ++ended; });
        const QString question = QStringLiteral(
            "Nastąpi przerwanie działania programu. Wszystkie niezapisane dane zostaną utracone. Kontynuować?");
        {
            lumotest::ScriptedDesktop d;
            d.expectMessage(question, QStringLiteral("Lumo"), lumo::MsgAnswer::No)
                .expectMessage(question, QStringLiteral("Lumo"), lumo::MsgAnswer::Yes);
            auto dlg = lumo::MakeErrorDialog(QStringLiteral("A"), {13, QStringLiteral("Lumo"), QStringLiteral("x")});
            dlg->show();
            auto *cb = dlg->findChild<QCheckBox *>(QStringLiteral("cbrejestr"));
            // Unticking here would be stored if the dialog closed normally; the abort path must
            // store nothing.
            cb->setChecked(false);
            dlg->cmdPrzerwij_Click(); // No: the dialog stays
            QCOMPARE(ended, 0);
            QVERIFY(dlg->isVisible());
            dlg->cmdPrzerwij_Click(); // Yes: the process ends, nothing unloaded
            QCOMPARE(ended, 1);
            QCOMPARE(d.messages.size(), 2);
            // The question offers Yes and No with a question icon, and its default is the second
            // button.
            QCOMPARE(d.messages[0].buttons, lumo::MsgButtons::YesNo);
            QCOMPARE(d.messages[0].icon, lumo::MsgIcon::Question);
            QCOMPARE(d.messages[0].defaultButton, 2);
        }
        lumo::dlgError::setTerminator(oldEnd);
        // The stored option is still "1" and no log exists, even though the answer was Yes with
        // the box unticked.
        QCOMPARE(lumo::RegKeyValueGet(lumo::ProgramKey(), QStringLiteral("Zapisz błędy")),
                 std::optional<QString>(QStringLiteral("1")));
        QVERIFY(!QFile::exists(logPath()));
    }

    void noSecretReachesDialogOrLog()
    {
        lumo::RegProgKeySave(QStringLiteral("Zapisz błędy"), QStringLiteral("1"));
        auto dlg = lumo::MakeErrorDialog(
            QStringLiteral("BaseConnect"),
            {3031, QStringLiteral("DAO.Database"),
             QStringLiteral("Nie można otworzyć ;pwd=Tajne123; ani PRAGMA key = 'Klucz9' (Hasło=abc)")});
        dlg->cmdOK_Click();
        const QString text = readFile(logPath()) + dlg->ErrorOpisText();
        // Guards against passing trivially, since readFile yields empty text when the log is
        // missing.
        QVERIFY(!text.isEmpty());
        for (const char *secret : {"Tajne123", "Klucz9", "abc"})
            QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral(";pwd=***; ani PRAGMA key = *** (Hasło=***)")));
    }

    void logGoesToUserFolderWhenProgramFolderIsNotWritable()
    {
        // The package folder is pointed at a folder that does not exist, so the log path moves to
        // the user data folder.
        lumo::Program().folderPakiet = m_dir.filePath(QStringLiteral("nie ma"));
        const QString userLog = lumo::UserDataFolder() + QStringLiteral("/Error.log");
        // The user-folder log is removed before and after, so its section count is only this
        // slot's.
        QFile::remove(userLog);
        QCOMPARE(lumo::ErrorLogPath(), userLog);
        auto dlg = lumo::MakeErrorDialog(QStringLiteral("X"), {6, QStringLiteral("Lumo"), QStringLiteral("z")});
        dlg->WriteErrorLog();
        QCOMPARE(lumo::IniFile(userLog).sections().size(), 1);
        QFile::remove(userLog);
    }

    void shippedErrorFileExplainsEveryEngineError()
    {
        // Reads the explanation file placed in the build folder and requires a non-empty entry for
        // each listed engine error under DAO and for three program errors under Program.
        const QString shipped = QStringLiteral(LUMO_BUILD_DIR "/Errormsg.txt");
        QVERIFY(QFile::exists(shipped));
        lumo::IniFile ini(shipped);
        using namespace lumo::ErrNo;
        for (long n : {NoCurrentRecord, DuplicateKey, FileNotFound, ReadOnly, WrongPassword, FileInUse, CannotOpen,
                       FieldNotFound, SyntaxError, TooFewParameters, TableNotFound, RecordLocked, Corrupt,
                       FieldRequired, ZeroLength, ValidationRule, FieldTooSmall, UpdateWithoutAddNew, General})
            QVERIFY2(!ini.value(QStringLiteral("DAO"), QString::number(n), QString()).isEmpty(),
                     qPrintable(QString::number(n)));
        for (long n : {Overflow, TypeMismatch, InvalidArgument})
            QVERIFY2(!ini.value(QStringLiteral("Program"), QString::number(n), QString()).isEmpty(),
                     qPrintable(QString::number(n)));
        // The 3022 entry must contain the word "już".
        QVERIFY(ini.value(QStringLiteral("DAO"), QStringLiteral("3022"), QString()).contains(QStringLiteral("już")));
    }

    // A log that is writable but cannot be read keeps its bytes: the entry is
    // added after them (its same-minute numbering cannot see the old entries).
    void unreadableLogIsAppendedTo_data()
    {
        // Two ways to make the log unreadable: a reader hook that returns no bytes, or a
        // write-only file mode.
        QTest::addColumn<bool>("byPermissions");
        QTest::newRow("reader refuses") << false;
        QTest::newRow("mode 0200") << true;
    }
    void unreadableLogIsAppendedTo()
    {
        QFETCH(bool, byPermissions);
        // Under root the file mode does not stop reading, so only the hook case can show the
        // behaviour there.
        if (byPermissions && geteuid() == 0)
            QSKIP("root reads any file whatever its mode; the refusing reader covers this case");
        const QByteArray old = "[05.03.2024 14:07]\nProgram=Lumo ver. 2.7.10\nNumer=1\n";
        {
            QFile f(logPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        // The reader hook is saved so it can be put back; a replaced reader left in place would
        // affect later slots.
        lumo::dlgError::LogReader oldReader;
        if (byPermissions)
            QVERIFY(QFile::setPermissions(logPath(), QFileDevice::WriteOwner));
        else
            oldReader = lumo::dlgError::setLogReader([](const QString &) { return std::optional<QByteArray>(); });
        auto dlg = lumo::MakeErrorDialog(QStringLiteral("KarZapisz"),
                                         {3022, QStringLiteral("DAO.Database"), QStringLiteral("zły")});
        // The old entry is in the same minute, yet the new section repeats its plain name without
        // " (2)", because the old sections cannot be read.
        dlg->WriteErrorLog(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)));
        // Read permission is restored so the check below, and cleanup, can open the file.
        if (byPermissions)
            QVERIFY(QFile::setPermissions(logPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        else
            lumo::dlgError::setLogReader(oldReader);
        QFile f(logPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The old bytes stay untouched, and the new entry follows in UTF-8 with "\n" line ends.
        QCOMPARE(f.readAll(), old
                                  + QStringLiteral("[05.03.2024 14:07]\nProgram=Lumo ver. 2.7.11\nŹródło=DAO.Database\n"
                                                   "Numer=3022\nObiekt=KarZapisz\nOpis=zły [KarZapisz]\n")
                                        .toUtf8());
    }

    // An old log written in Windows-1250 keeps its bytes and Polish letters;
    // the new entry follows in the same code page and line ends.
    void windows1250LogKeepsItsEncoding()
    {
        // An old entry in a single-byte code page with "\r\n" line ends; the decode check at the
        // end confirms how it reads in windows-1250.
        const QByteArray old = "[01.02.2020 10:00]\r\nOpis=Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1\r\n";
        {
            QFile f(logPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        auto dlg = lumo::MakeErrorDialog(QStringLiteral("Kasa"),
                                         {3022, QStringLiteral("DAO.Database"), QStringLiteral("Błąd zapisu")});
        // The time falls in the same minute as the old section, so the new section is numbered "
        // (2)". That means the old entry was read through the code page.
        dlg->WriteErrorLog(QDateTime(QDate(2020, 2, 1), QTime(10, 0, 5)));
        QFile f(logPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith(old));
        const QString added =
            QStringLiteral("[01.02.2020 10:00 (2)]\r\nProgram=Lumo ver. 2.7.11\r\nŹródło=DAO.Database\r\n"
                           "Numer=3022\r\nObiekt=Kasa\r\nOpis=Błąd zapisu [Kasa]\r\n");
        QStringEncoder cp1250("windows-1250");
        // Fails at once if this Qt build cannot encode windows-1250, since the byte comparison
        // below depends on it.
        QVERIFY(cp1250.isValid());
        QCOMPARE(bytes.mid(old.size()), QByteArray(cp1250(added)));
        QStringDecoder read("windows-1250");
        QVERIFY(QString(read(bytes)).startsWith(QStringLiteral("[01.02.2020 10:00]\r\nOpis=Zażółć gęślą jaźń\r\n")));
    }

    // A UTF-8 log without a final line end gets one before the new entry.
    void lastLineOfTheLogIsEnded()
    {
        {
            QFile f(logPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file ends without a line break after its last value.
            f.write("[05.03.2024 14:07]\nOpis=Zażółć");
        }
        auto dlg = lumo::MakeErrorDialog(QStringLiteral("A"), {5, QStringLiteral("Lumo"), QStringLiteral("y")});
        dlg->WriteErrorLog(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        // A "\n" is inserted before the new section, and the same-minute numbering still sees the
        // old section, giving " (2)".
        QVERIFY(readFile(logPath()).startsWith(
            QStringLiteral("[05.03.2024 14:07]\nOpis=Zażółć\n[05.03.2024 14:07 (2)]\nProgram=")));
    }
};
LUMO_TEST(TstErrorDialog)
#include "tst_errordialog.moc"
