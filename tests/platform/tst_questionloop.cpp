// The windows' loop over a procedure's questions: each question asked once,
// in order, until the procedure asks nothing more; a procedure that asks an
// answered question again is the program's error, not a window that asks
// for ever.
#include <QTest>

#include "common/scripteddesktop.h"
#include "common/testregistry.h"
#include "core/questionloop.h"

using namespace lumo;
using lumotest::ScriptedDesktop;

namespace {

// Outcome of one call of the procedure: either a question still to ask, or an empty question
// together with the finished result in done.
struct Wynik {
    Question question;
    QString done;
};

} // namespace

class TstQuestionLoop : public QObject {
    Q_OBJECT
private slots:
    void asksEachQuestionOnce()
    {
        ScriptedDesktop d;
        // The script plans both questions in the order the procedure asks them. It answers the
        // first with Yes and the second with No, so the last call can only end with "odmowa".
        d.expectMessage(QStringLiteral("Zastąpić?"), QString(), MsgAnswer::Yes)
            .expectMessage(QStringLiteral("Wcześniejsza data?"), QString(), MsgAnswer::No);
        int calls = 0;
        // Traced: call 1 has no answers and asks "zastap", which is answered Yes. Call 2 has
        // "zastap" and asks "wczesniej", which is answered No. Call 3 has both, returns an empty
        // question, and the loop hands back that Wynik. That makes three calls.
        const Wynik w = AskUntilAnswered(nullptr, [&](const Answers &a) {
            ++calls;
            if (!a.of(QStringLiteral("zastap")))
                return Wynik{MakeQuestion(QStringLiteral("zastap"), QStringLiteral("Zastąpić?"), MsgButtons::YesNo,
                                          MsgIcon::Question, 1),
                             {}};
            if (!a.of(QStringLiteral("wczesniej")))
                return Wynik{MakeQuestion(QStringLiteral("wczesniej"), QStringLiteral("Wcześniejsza data?"),
                                          MsgButtons::YesNo, MsgIcon::Question, 2),
                             {}};
            return Wynik{{},
                         *a.of(QStringLiteral("wczesniej")) == MsgAnswer::No ? QStringLiteral("odmowa")
                                                                             : QStringLiteral("zapis")};
        });
        QCOMPARE(calls, 3);
        QCOMPARE(w.done, QStringLiteral("odmowa"));
        d.verifyDone();
    }

    // Asked once, answered; asked again: an error with the question's text.
    void answeredQuestionAskedAgainIsAnError()
    {
        ScriptedDesktop d;
        d.expectMessage(QStringLiteral("Zapisać zmiany?"), QString(), MsgAnswer::Yes);
        int calls = 0;
        try {
            // The procedure always returns the same question. Call 1 asks it and the script
            // answers it. On call 2 the same, already answered question comes back, and the loop
            // must throw instead of asking the desktop again.
            AskUntilAnswered(nullptr, [&](const Answers &) {
                ++calls;
                return Wynik{MakeQuestion(QStringLiteral("zapisac"), QStringLiteral("Zapisać zmiany?"),
                                          MsgButtons::YesNo, MsgIcon::Question, 1),
                             {}};
            });
            QFAIL("the loop returned");
        } catch (const Error &e) {
            // The error quotes the question's text in Polish quotation marks and calls it the
            // program's error.
            QVERIFY2(e.error().description.contains(QStringLiteral("„Zapisać zmiany?”")),
                     qPrintable(e.error().description));
            QVERIFY(e.error().description.contains(QStringLiteral("błąd programu")));
        }
        // Two calls show the loop stopped at the repeat. verifyDone confirms the one planned
        // message was asked exactly once.
        QCOMPARE(calls, 2);
        d.verifyDone();
    }
};

LUMO_TEST(TstQuestionLoop)
#include "tst_questionloop.moc"
