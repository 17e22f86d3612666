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
// owner) and records the answer. The loop that asks until a procedure asks
// nothing more is AskUntilAnswered (core/questionloop.h).
MsgAnswer AskQuestion(const Question &q, Answers &answers, QWidget *owner);

} // namespace lumo
