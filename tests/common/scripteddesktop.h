#pragma once
// The scripted desktop: a test plans every question the code will ask, in
// order, with the answer to give. Creating one installs it as lumo::desktop();
// destroying it puts the previous door back and fails the test if a planned
// question was never asked.
//
//     ScriptedDesktop d;
//     d.expectMessage("Czy usunąć?", "Komunikat", MsgAnswer::No);
//     window.delete_();           // asks, gets No
//
// A question the test did not plan, or whose text or title differs from the
// plan, fails the running test with both shown, and gets the safe answer
// (the box's Cancel/No, a cancelled input or picker).
//
// QtCore alone, so that the engine's tests use it without a display; the
// colour picker and the printer dialog are planned with ScriptedGuiDesktop
// (common/gui/scriptedguidesktop.h), which adds them.
#include <QHash>
#include <QList>
#include <QVariant>
#include <functional>
#include <source_location>

#include "platform/desktop.h"

namespace lumotest {

class ScriptedDesktop : public lumo::Desktop {
public:
    using Loc = std::source_location;

    ScriptedDesktop();
    ~ScriptedDesktop() override;
    ScriptedDesktop(const ScriptedDesktop &) = delete;
    ScriptedDesktop &operator=(const ScriptedDesktop &) = delete;

    // Exact text and title; an empty title stands for the program's title on
    // both sides, as the box would show it.
    ScriptedDesktop &expectMessage(const QString &text, const QString &title, lumo::MsgAnswer answer,
                                   Loc loc = Loc::current());
    ScriptedDesktop &expectInput(const QString &prompt, const QString &title, const QString &answer,
                                 Loc loc = Loc::current());
    ScriptedDesktop &expectInputCancel(const QString &prompt, const QString &title, Loc loc = Loc::current());
    // An empty answer is the user cancelling.
    ScriptedDesktop &expectOpenFile(const QString &answer, Loc loc = Loc::current());
    ScriptedDesktop &expectSaveFile(const QString &answer, Loc loc = Loc::current());
    ScriptedDesktop &expectFolder(const QString &answer, Loc loc = Loc::current());
    ScriptedDesktop &expectPrinter(const QString &answer, Loc loc = Loc::current());

    // Fails the test for every plan not yet asked (the destructor calls it
    // too, unless the test has already failed) and forgets them.
    void verifyDone();
    int pending() const { return int(m_plans.size()); }

    // What the code asked, in order, as the requests it made.
    QList<lumo::MessageRequest> messages;
    QList<lumo::FileRequest> fileRequests; // open and save
    // What the code did through the door.
    struct Program {
        QString program;
        QStringList args;
        QString workDir;
    };
    struct Mail {
        QString to, subject, body;
        QStringList attachments;
    };
    QStringList opened; // shellOpen targets
    QList<Program> started;
    QList<Mail> mails;
    bool shellOpenResult = true; // what shellOpen/startProgram/sendMail return
    // When set, mails and mailto: links are recorded and then handed on to
    // this door (the real one, with a stand-in mail helper), whose answer
    // is returned.
    lumo::Desktop *mailDoor = nullptr;
    // When set, documents to open are recorded and then handed on to this
    // door (the real one, with a stand-in opener first on PATH).
    lumo::Desktop *documentDoor = nullptr;
    void setKeyState(lumo::KeyState k, bool on) { m_keys[int(k)] = on; }

    // For the double's own tests: mismatches go to f instead of failing the test.
    void setFailureSink(std::function<void(const QString &)> f) { m_sink = std::move(f); }

    // lumo::Desktop
    lumo::MsgAnswer message(const lumo::MessageRequest &r) override;
    bool inputBox(const QString &prompt, const QString &title, QString &text, QWidget *owner = nullptr) override;
    QString openFile(const lumo::FileRequest &r) override;
    QString saveFile(const lumo::FileRequest &r) override;
    QString browseFolder(const QString &title, const QString &start, QWidget *owner = nullptr) override;
    QString choosePrinter(const QString &current, QWidget *owner = nullptr) override;
    // A colour question is unplanned here: the test fails, the picker is cancelled.
    bool chooseColor(QColor &color, QWidget *owner = nullptr) override;
    bool shellOpen(const QString &target) override;
    void openDocument(const QString &path, std::function<void()> failed) override;
    bool startProgram(const QString &program, const QStringList &args, const QString &workDir = QString()) override;
    bool keyState(lumo::KeyState k) override { return m_keys.value(int(k), false); }
    // How many busy cursors are on now (setBusy counted, clearBusy ends all).
    int busyDepth = 0;
    void setBusy(bool on) override { busyDepth += on ? 1 : -1; }
    void clearBusy() override { busyDepth = 0; }
    bool sendMail(const QString &to, const QString &subject, const QString &body,
                  const QStringList &attachments) override;

protected:
    enum class Kind { Message, Input, OpenFile, SaveFile, Folder, Printer, Color };
    struct Plan {
        Kind kind;
        QString text, title; // message/input only
        lumo::MsgAnswer answer = lumo::MsgAnswer::Ok;
        QString answerText;
        bool cancel = false;
        QVariant value; // a colour's answer, as a QVariant holding a QColor
        Loc loc;
    };
    ScriptedDesktop &plan(Plan p);
    // The plan answering a question of this kind, or nullptr after reporting
    // the mismatch. Text and title are checked for messages and inputs.
    const Plan *take(Kind kind, const QString &asked, const QString &text = QString(),
                     const QString &title = QString());
    void fail(const QString &message, const char *file, int line);

private:
    QList<Plan> m_plans;
    Plan m_current; // the plan last taken
    QHash<int, bool> m_keys;
    std::function<void(const QString &)> m_sink;
    lumo::Desktop *m_previous = nullptr;
};

} // namespace lumotest
