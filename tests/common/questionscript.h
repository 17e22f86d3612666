#pragma once
// Answers a procedure's questions without any door: the test plans each
// question's exact text and the answer, in order, and runs the procedure
// through run(), which calls it again with the answers until it asks nothing
// more. A question not planned, or of another text, fails the running test
// and is answered as Escape would.
//
//     QuestionScript q;
//     q.expect(ZapisTexts::confirmChange("1"), MsgAnswer::Yes);
//     ZapisWynik w = q.run([&](const Answers &a) { return Zapisz(db, doc, a); });
#include "platform/question.h"

#include <QList>
#include <QTest>
#include <source_location>

namespace lumotest {

class QuestionScript {
public:
    using Loc = std::source_location;

    QuestionScript &expect(const QString &text, lumo::MsgAnswer answer, Loc loc = Loc::current())
    {
        m_plans.append({text, answer, loc});
        return *this;
    }

    template <class F>
    auto run(F call)
    {
        return answering(call, [this](const lumo::Question &q) { return answer(q); });
    }

    // Runs call answering each question it asks with answer(question).
    template <class F, class A>
    static auto answering(F call, A answer)
    {
        lumo::Answers answers;
        for (;;) {
            auto outcome = call(std::as_const(answers));
            if (!outcome.question.pending())
                return outcome;
            answers.set(outcome.question.key, answer(outcome.question));
        }
    }
    // Runs call answering Yes to every question it asks.
    template <class F>
    static auto yesToAll(F call)
    {
        return answering(call, [](const lumo::Question &) { return lumo::MsgAnswer::Yes; });
    }

    // Fails the test for every plan not yet asked and forgets them.
    void verifyDone(Loc loc = Loc::current())
    {
        for (const Plan &p : std::as_const(m_plans))
            QTest::qFail(qPrintable(QStringLiteral("planned question not asked: ") + p.text), loc.file_name(),
                         int(loc.line()));
        m_plans.clear();
    }
    int pending() const { return int(m_plans.size()); }

    // What was asked, in order.
    QList<lumo::Question> asked;

private:
    struct Plan {
        QString text;
        lumo::MsgAnswer answer;
        Loc loc;
    };
    QList<Plan> m_plans;

    lumo::MsgAnswer answer(const lumo::Question &q)
    {
        asked.append(q);
        if (m_plans.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unplanned question: ") + q.request.text), __FILE__, __LINE__);
            return lumo::escapeAnswer(q.request.buttons);
        }
        const Plan p = m_plans.takeFirst();
        if (p.text != q.request.text) {
            QTest::qFail(qPrintable(QStringLiteral("question\n   asked: %1\n planned: %2").arg(q.request.text, p.text)),
                         p.loc.file_name(), int(p.loc.line()));
            return lumo::escapeAnswer(q.request.buttons);
        }
        return p.answer;
    }
};

} // namespace lumotest
