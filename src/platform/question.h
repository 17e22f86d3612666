#pragma once
// A procedure never asks the user. Where it needs an answer it returns the
// question as its outcome (what the door would show, under the procedure's
// own key); the window asks it through the desktop door and calls the
// procedure again with every answer given so far. So a procedure runs the
// same where nobody answers: the caller passes the answers it already has.
#include "platform/message.h"

#include <QHash>
#include <QString>
#include <optional>

namespace lumo {

struct Question {
    QString key;            // which of the procedure's questions; empty: none
    MessageRequest request; // text, title, buttons, icon, default button
    bool pending() const { return !key.isEmpty(); }
};

// Builds a question (the owner is the window's, set when it is asked).
Question MakeQuestion(const QString &key, const QString &text, MsgButtons buttons, MsgIcon icon, int defaultButton,
                      const QString &title = QString());

// The answers given so far, by the question's key.
class Answers {
public:
    std::optional<MsgAnswer> of(const QString &key) const;
    void set(const QString &key, MsgAnswer answer) { m_answers.insert(key, answer); }

private:
    QHash<QString, MsgAnswer> m_answers;
};

// The window's side: asks the question through the desktop door (owned by
// owner) and records the answer.
MsgAnswer AskQuestion(const Question &q, Answers &answers, QWidget *owner);

// Calls call(answers) until its outcome (a type with a member `question`)
// asks nothing more, asking each question in between.
template <class F>
auto AskUntilAnswered(QWidget *owner, F call, Answers answers = Answers())
{
    for (;;) {
        auto outcome = call(std::as_const(answers));
        if (!outcome.question.pending())
            return outcome;
        AskQuestion(outcome.question, answers, owner);
    }
}

} // namespace lumo
