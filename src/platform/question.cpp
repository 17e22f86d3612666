/*
 * Procedures hand their questions back instead of asking them. MakeQuestion fills a request with
 * no owner. AskQuestion sets the owner, shows the request through desktop() and stores the answer
 * under the question's key, where Answers::of finds it on the procedure's next run.
 */
#include "platform/question.h"

#include "platform/desktop.h"

namespace lumo {

Question MakeQuestion(const QString &key, const QString &text, MsgButtons buttons, MsgIcon icon, int defaultButton,
                      const QString &title)
{
    Question q;
    q.key = key;
    q.request.text = text;
    q.request.title = title;
    q.request.buttons = buttons;
    q.request.icon = icon;
    q.request.defaultButton = defaultButton;
    return q;
}

std::optional<MsgAnswer> Answers::of(const QString &key) const
{
    const auto it = m_answers.constFind(key);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return *it;
}

MsgAnswer AskQuestion(const Question &q, Answers &answers, QWidget *owner)
{
    MessageRequest r = q.request;
    r.owner = owner;
    const MsgAnswer a = desktop().message(r);
    // Asking the same key again replaces the earlier answer, because QHash::insert overwrites.
    answers.set(q.key, a);
    return a;
}

} // namespace lumo
