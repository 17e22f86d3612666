#pragma once
// What a message box is made of: its buttons, icon and answers, and the
// request a window hands to the desktop door (platform/desktop.h). The
// engine builds its questions and refusals from these without reaching the
// door itself (platform/question.h).
#include <QList>
#include <QString>

class QWidget;

namespace lumo {

// Buttons and answers follow the old message box constants.
enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest {
    QString text;
    QString title; // empty: the program's title is shown
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    int defaultButton = 1; // 1st, 2nd or 3rd button
    QWidget *owner = nullptr;
};

// The program's title as message boxes and printouts show it
// (Desktop::programTitle).
QString ProgramTitle();

// The answer a message box gives when the user closes it without a button
// (Escape or the window's close box): Cancel where there is one, else No,
// else Abort; Ok for a box with Ok alone. Also the safe answer of test doubles.
MsgAnswer escapeAnswer(MsgButtons buttons);
// The answers a box with these buttons offers, in the old button order.
QList<MsgAnswer> buttonAnswers(MsgButtons buttons);
// True when a box with these buttons can give this answer.
bool buttonsOffer(MsgButtons buttons, MsgAnswer answer);

} // namespace lumo
