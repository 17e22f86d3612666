// The scripted desktop used by every window test: planned questions get their
// answers; anything else is reported, gets the safe answer, and fails the test.
#include <QTest>

#include "common/gui/scriptedguidesktop.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

using namespace lumo;
using lumotest::ScriptedDesktop;
using lumotest::ScriptedGuiDesktop;

class TstScriptedDesktop : public QObject {
    Q_OBJECT
private slots:
    void plannedQuestionsAnsweredInOrder()
    {
        Desktop *before = &desktop();
        {
            ScriptedGuiDesktop d;
            QCOMPARE(&desktop(), static_cast<Desktop *>(&d));
            d.expectMessage(QStringLiteral("Czy usunąć?"), QStringLiteral("Komunikat"), MsgAnswer::No)
                .expectInput(QStringLiteral("Podaj numer:"), QString(), QStringLiteral("12"))
                .expectInputCancel(QStringLiteral("Podaj nazwę:"), QStringLiteral("Nazwa"))
                .expectOpenFile(QStringLiteral("/tmp/a.mdb"))
                .expectSaveFile(QString())
                .expectFolder(QStringLiteral("/tmp"))
                .expectPrinter(QStringLiteral("Kasa"));
            d.expectColor(QColor(Qt::red));
            d.expectMessage(QStringLiteral("Gotowe."), QString(), MsgAnswer::Ok);

            QCOMPARE(MsgBox(QStringLiteral("Czy usunąć?"), MsgButtons::YesNo, MsgIcon::Question,
                            QStringLiteral("Komunikat"), 2),
                     MsgAnswer::No);
            QString text = QStringLiteral("1");
            QVERIFY(desktop().inputBox(QStringLiteral("Podaj numer:"), QString(), text));
            QCOMPARE(text, QStringLiteral("12"));
            QVERIFY(!desktop().inputBox(QStringLiteral("Podaj nazwę:"), QStringLiteral("Nazwa"), text));
            QCOMPARE(text, QStringLiteral("12"));
            FileRequest f;
            f.filter = QStringLiteral("Bazy danych (*.mdb)");
            QCOMPARE(desktop().openFile(f), QStringLiteral("/tmp/a.mdb"));
            QCOMPARE(desktop().saveFile(f), QString());
            QCOMPARE(desktop().browseFolder(QStringLiteral("Folder"), QString()), QStringLiteral("/tmp"));
            QCOMPARE(desktop().choosePrinter(QString()), QStringLiteral("Kasa"));
            QColor c(Qt::blue);
            QVERIFY(desktop().chooseColor(c));
            QCOMPARE(c, QColor(Qt::red));
            // An empty title on either side is the program's title.
            QCOMPARE(MsgBox(QStringLiteral("Gotowe."), MsgButtons::Ok, MsgIcon::Information, Desktop::programTitle()),
                     MsgAnswer::Ok);

            QCOMPARE(d.pending(), 0);
            QCOMPARE(d.messages.size(), 2);
            QCOMPARE(d.messages[0].icon, MsgIcon::Question);
            QCOMPARE(d.messages[0].defaultButton, 2);
            QCOMPARE(d.fileRequests.size(), 2);
            QCOMPARE(d.fileRequests[0].filter, f.filter);
        }
        QCOMPARE(&desktop(), before);
    }

    // Each way a question can miss its plan is reported once, with what was
    // planned and what was asked, and gets the safe answer.
    void mismatchesReported()
    {
        QStringList failures;
        ScriptedGuiDesktop d;
        d.setFailureSink([&](const QString &m) { failures << m; });

        // Unplanned: the safe answer of each box.
        QCOMPARE(MsgBox(QStringLiteral("Czy usunąć?"), MsgButtons::YesNo), MsgAnswer::No);
        QCOMPARE(MsgBox(QStringLiteral("Zapisać?"), MsgButtons::YesNoCancel), MsgAnswer::Cancel);
        QCOMPARE(failures.size(), 2);
        QVERIFY2(failures[0].contains(QStringLiteral("unplanned")), qPrintable(failures[0]));
        QVERIFY(failures[0].contains(QStringLiteral("\"Czy usunąć?\" titled \"Lumo\"")));
        failures.clear();

        // Text differs.
        d.expectMessage(QStringLiteral("Czy usunąć dokument?"), QStringLiteral("Komunikat"), MsgAnswer::Yes);
        QCOMPARE(MsgBox(QStringLiteral("Czy usunąć dokumenty?"), MsgButtons::YesNo, MsgIcon::Question,
                        QStringLiteral("Komunikat")),
                 MsgAnswer::No);
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].contains(QStringLiteral("planned: message \"Czy usunąć dokument?\"")));
        QVERIFY(failures[0].contains(QStringLiteral("asked:   message \"Czy usunąć dokumenty?\"")));
        failures.clear();

        // Title differs (an empty one is the program's title, not "Komunikat").
        d.expectMessage(QStringLiteral("Czy usunąć?"), QStringLiteral("Komunikat"), MsgAnswer::Yes);
        QCOMPARE(MsgBox(QStringLiteral("Czy usunąć?"), MsgButtons::YesNo), MsgAnswer::No);
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].contains(QStringLiteral("titled \"Lumo\"")));
        failures.clear();

        // The planned answer is not a button of the box.
        d.expectMessage(QStringLiteral("Błąd zapisu."), QString(), MsgAnswer::Retry);
        QCOMPARE(MsgBox(QStringLiteral("Błąd zapisu."), MsgButtons::OkCancel), MsgAnswer::Cancel);
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].contains(QStringLiteral("Retry")));
        failures.clear();

        // Another kind of question than planned: reported, the plan stays.
        d.expectOpenFile(QStringLiteral("/tmp/a.mdb"));
        QString text;
        QVERIFY(!desktop().inputBox(QStringLiteral("Podaj hasło:"), QString(), text));
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].contains(QStringLiteral("planned: open-file picker")));
        QVERIFY(failures[0].contains(QStringLiteral("asked:   input box \"Podaj hasło:\"")));
        QCOMPARE(desktop().openFile({}), QStringLiteral("/tmp/a.mdb"));
        failures.clear();

        // Planned but never asked.
        d.expectMessage(QStringLiteral("Koniec."), QString(), MsgAnswer::Ok);
        d.expectColor(QColor(Qt::green));
        d.verifyDone();
        QCOMPARE(failures.size(), 2);
        QVERIFY(failures[0].contains(QStringLiteral("never asked")));
        QVERIFY(failures[0].contains(QStringLiteral("\"Koniec.\"")));
        QVERIFY(failures[1].contains(QStringLiteral("colour picker")));
        QCOMPARE(d.pending(), 0);
    }

    // The QtCore double plans no colour: a colour question is unplanned and
    // cancelled, the colour kept.
    void coreDoubleRefusesColour()
    {
        QStringList failures;
        ScriptedDesktop d;
        d.setFailureSink([&](const QString &m) { failures << m; });
        QColor c(Qt::blue);
        QVERIFY(!desktop().chooseColor(c));
        QCOMPARE(c, QColor(Qt::blue));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(QStringLiteral("unplanned")), qPrintable(failures[0]));
        QVERIFY(failures[0].contains(QStringLiteral("colour picker")));
    }

    // Without a sink the double fails the running test through QTest. The
    // expected failure keeps this run green; the check after the block passes
    // only when that failure was really raised (else it reports XPASS).
    void failsTheRunningTest()
    {
        QEXPECT_FAIL("", "the double fails the test on an unplanned question", Continue);
        {
            ScriptedDesktop d;
            QCOMPARE(MsgBox(QStringLiteral("Nieplanowane pytanie"), MsgButtons::YesNo), MsgAnswer::No);
        }
        QVERIFY(true);
    }

    void recordsWhatLeavesTheProgram()
    {
        ScriptedDesktop d;
        QVERIFY(desktop().shellOpen(QStringLiteral("/tmp/raport.pdf")));
        QVERIFY(desktop().startProgram(QStringLiteral("zendor"), {QStringLiteral("--demo")}));
        QVERIFY(desktop().sendMail(QStringLiteral("a@b.pl"), QStringLiteral("Temat"), QStringLiteral("Treść"),
                                   {QStringLiteral("/tmp/x.pdf")}));
        QCOMPARE(d.opened, QStringList{QStringLiteral("/tmp/raport.pdf")});
        QCOMPARE(d.started.size(), 1);
        QCOMPARE(d.started[0].args, QStringList{QStringLiteral("--demo")});
        QCOMPARE(d.mails.size(), 1);
        QCOMPARE(d.mails[0].subject, QStringLiteral("Temat"));
        QCOMPARE(d.mails[0].attachments, QStringList{QStringLiteral("/tmp/x.pdf")});

        QVERIFY(!desktop().keyState(KeyState::CapsLock));
        d.setKeyState(KeyState::CapsLock, true);
        d.setKeyState(KeyState::Insert, true);
        QVERIFY(desktop().keyState(KeyState::CapsLock));
        QVERIFY(desktop().keyState(KeyState::Insert));
        QVERIFY(!desktop().keyState(KeyState::NumLock));
    }
};

LUMO_TEST(TstScriptedDesktop)
#include "tst_scripteddesktop.moc"
