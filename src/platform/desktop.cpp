// The door itself: which implementation answers, the program's title, the
// button rules every implementation shares, and insert mode. QtCore only.
#include "platform/desktop.h"

#include <QDebug>

namespace lumo {

namespace {

QString &titleStore()
{
    // As a function-local static the title is built on first use, whichever code asks first.
    static QString t = QStringLiteral("Lumo");
    return t;
}

bool g_insertMode = false;
Desktop *g_installed = nullptr;
Desktop *g_default = nullptr;

// Where no window can be shown (tools without a display, engine tests): every
// question gets the answer of the user's Escape, and nothing leaves the process.
class QuietDesktop final : public Desktop {
public:
    MsgAnswer message(const MessageRequest &r) override
    {
        // The text goes to the Qt log instead of a window.
        qWarning().noquote() << "Lumo:" << r.text;
        return escapeAnswer(r.buttons);
    }
    bool inputBox(const QString &, const QString &, QString &, QWidget *) override { return false; }
    QString openFile(const FileRequest &) override { return QString(); }
    QString saveFile(const FileRequest &) override { return QString(); }
    QString browseFolder(const QString &, const QString &, QWidget *) override { return QString(); }
    QString choosePrinter(const QString &, QWidget *) override { return QString(); }
    bool chooseColor(QColor &, QWidget *) override { return false; }
    bool shellOpen(const QString &) override { return false; }
    bool startProgram(const QString &, const QStringList &, const QString &) override { return false; }
    // Only Insert can be reported as on, and it is read from the program's own insert mode.
    bool keyState(KeyState k) override { return k == KeyState::Insert && insertMode(); }
    bool sendMail(const QString &, const QString &, const QString &, const QStringList &) override { return false; }
};

} // namespace

QString Desktop::programTitle() { return titleStore(); }
QString ProgramTitle() { return titleStore(); }
void Desktop::setProgramTitle(const QString &t) { titleStore() = t; }

// An installed door wins, then the default door, then the quiet door, which is created once on
// first fallback.
Desktop &desktop()
{
    if (g_installed)
        return *g_installed;
    if (g_default)
        return *g_default;
    static QuietDesktop quiet;
    return quiet;
}

Desktop *setDesktop(Desktop *d)
{
    // The previous door is returned so a test can restore it after installing its double.
    Desktop *previous = g_installed;
    g_installed = d;
    return previous;
}

Desktop *setDefaultDesktop(Desktop *d)
{
    Desktop *previous = g_default;
    g_default = d;
    return previous;
}

QList<MsgAnswer> buttonAnswers(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok: return {MsgAnswer::Ok};
    case MsgButtons::OkCancel: return {MsgAnswer::Ok, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    case MsgButtons::YesNoCancel: return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::YesNo: return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::RetryCancel: return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    // A value outside the listed cases answers as a single Ok button.
    return {MsgAnswer::Ok};
}

// The door is captured at construction, so restore() clears the busy cursor on that same door even
// if another door is installed later.
BusyCursor::BusyCursor() : m_door(&desktop()) { m_door->setBusy(true); }

void BusyCursor::restore()
{
    if (m_door)
        m_door->setBusy(false);
    // Setting the door to null makes a second restore(), or the destructor after an early
    // restore(), do nothing.
    m_door = nullptr;
}

MsgAnswer escapeAnswer(MsgButtons buttons)
{
    const QList<MsgAnswer> answers = buttonAnswers(buttons);
    // Cancel is preferred, then No, then Abort: YesNo gives No, AbortRetryIgnore gives Abort, and
    // Ok gives Ok as the first answer.
    for (MsgAnswer a : {MsgAnswer::Cancel, MsgAnswer::No, MsgAnswer::Abort})
        if (answers.contains(a))
            return a;
    return answers.first();
}

// This is true only when the answer is among the buttons' possible answers; for example, Yes is
// not offered by OkCancel.
bool buttonsOffer(MsgButtons buttons, MsgAnswer answer) { return buttonAnswers(buttons).contains(answer); }

bool insertMode() { return g_insertMode; }
void setInsertMode(bool on) { g_insertMode = on; }

MsgAnswer MsgBox(const QString &text, MsgButtons buttons, MsgIcon icon, const QString &title, int defaultButton,
                 QWidget *owner)
{
    MessageRequest r;
    r.text = text;
    r.title = title;
    r.buttons = buttons;
    r.icon = icon;
    r.defaultButton = defaultButton;
    r.owner = owner;
    return desktop().message(r);
}

MsgAnswer MsgBox(MessageRequest r, QWidget *owner)
{
    // With empty text the door is never asked, and the answer is the Escape answer for those
    // buttons.
    if (r.text.isEmpty())
        return escapeAnswer(r.buttons);
    // The owner passed here replaces any owner already set in r.
    r.owner = owner;
    return desktop().message(r);
}

} // namespace lumo
