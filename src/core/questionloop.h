#pragma once
// The window's loop over a procedure that returns its questions as outcomes
// (platform/question.h): call it, ask what it asks, call it again with every
// answer so far, until it asks nothing more.
#include "core/apperror.h"
#include "platform/question.h"

#include <utility>

namespace lumo {

// Calls call(answers) until its outcome (a type with a member `question`)
// asks nothing more, asking each question in between. A procedure that asks
// again a question already answered would ask for ever: that is the
// program's error, thrown as Error (the windows report it and keep the
// user's input; the procedure has changed nothing while it asked).
template <class F>
auto AskUntilAnswered(QWidget *owner, F call, Answers answers = Answers())
{
    for (;;) {
        auto outcome = call(std::as_const(answers));
        if (!outcome.question.pending())
            return outcome;
        if (answers.of(outcome.question.key))
            throw Error(ErrNo::General, QStringLiteral("AskUntilAnswered"),
                        QStringLiteral("Program zadał ponownie pytanie, na które już odpowiedziano: „%1”. "
                                       "To błąd programu; nic nie zostało zapisane.")
                            .arg(outcome.question.request.text));
        AskQuestion(outcome.question, answers, owner);
    }
}

} // namespace lumo
