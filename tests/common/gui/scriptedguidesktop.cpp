/*
 * expectColor plans a Color answer that counts as cancelled when the colour is invalid;
 * chooseColor takes that step, given the current colour's name, and writes the answer back.
 */
#include "scriptedguidesktop.h"

namespace lumotest {

ScriptedGuiDesktop &ScriptedGuiDesktop::expectColor(const QColor &answer, Loc loc)
{
    plan({Kind::Color, {}, {}, lumo::MsgAnswer::Ok, {}, !answer.isValid(), QVariant::fromValue(answer), loc});
    return *this;
}

bool ScriptedGuiDesktop::chooseColor(QColor &color, QWidget *)
{
    const Plan *p = take(Kind::Color, color.name());
    if (!p || p->cancel)
        return false;
    color = p->value.value<QColor>();
    return true;
}

} // namespace lumotest
