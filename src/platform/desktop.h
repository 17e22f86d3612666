#pragma once
// The one door through which the program asks the desktop for anything that
// blocks or leaves the process: message boxes, input boxes, file, folder,
// printer and colour pickers, opening documents and links, the key state.
// Windows never call QMessageBox or QFileDialog themselves. Tests install a
// scripted double (tests/common/scripteddesktop.h).
//
// This header is free of widget headers: the engine asks its questions
// through it too. The Qt implementation lives in platform/qt/ and is
// installed by the program's main (InstallQtDesktop); without it a quiet
// door answers every question as the user's Escape would.
#include <QList>
#include <QString>
#include <QStringList>

class QColor;
class QPrinter;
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

struct FileRequest {
    QString title;
    QString folder;   // initial folder
    QString fileName; // initial file name
    QString filter;   // Qt filter text, e.g. "Bazy danych (*.mdb)"
    QWidget *owner = nullptr;
};

enum class KeyState { CapsLock, NumLock, ScrollLock, Insert };

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual MsgAnswer message(const MessageRequest &r) = 0;
    // Returns false when the user cancelled; text holds the answer.
    virtual bool inputBox(const QString &prompt, const QString &title, QString &text, QWidget *owner = nullptr) = 0;
    // Empty result: cancelled.
    virtual QString openFile(const FileRequest &r) = 0;
    virtual QString saveFile(const FileRequest &r) = 0;
    virtual QString browseFolder(const QString &title, const QString &start, QWidget *owner = nullptr) = 0;
    // Empty result: cancelled. Returns the printer name.
    virtual QString choosePrinter(const QString &current, QWidget *owner = nullptr) = 0;
    virtual bool chooseColor(QColor &color, QWidget *owner = nullptr) = 0;
    // The standard printer dialog over printer (printer, copies, collation,
    // page range from minPage to maxPage, no "selection"); false when
    // cancelled. Doors that show nothing cancel.
    virtual bool setupPrinter(QPrinter &printer, int minPage, int maxPage, QWidget *owner = nullptr)
    {
        Q_UNUSED(printer);
        Q_UNUSED(minPage);
        Q_UNUSED(maxPage);
        Q_UNUSED(owner);
        return false;
    }
    // Opens a document, folder or URL with its associated program.
    virtual bool shellOpen(const QString &target) = 0;
    // Starts a program without waiting for it.
    virtual bool startProgram(const QString &program, const QStringList &args, const QString &workDir = QString()) = 0;
    virtual bool keyState(KeyState k) = 0;
    // Mail with attachments (through the user's mail program).
    virtual bool sendMail(const QString &to, const QString &subject, const QString &body,
                          const QStringList &attachments) = 0;
    // Shows (or, nested calls counted, removes) the busy cursor. Doors that
    // show nothing ignore it. Use BusyCursor rather than calling this.
    virtual void setBusy(bool on) { Q_UNUSED(on); }
    // Takes away every cursor the program set, busy or not (the error
    // window shows itself with the plain pointer, whatever was running).
    virtual void clearBusy() {}

    // The program's title, shown where a message has no title.
    static QString programTitle();
    static void setProgramTitle(const QString &t);
};

// The installed door: a test's double, else the default door (the Qt one
// once InstallQtDesktop ran), else a quiet door that shows nothing.
Desktop &desktop();
// Installs d (not owned) and returns the previous door; nullptr restores the default.
Desktop *setDesktop(Desktop *d);
// The door desktop() falls back to (not owned; nullptr: the quiet door).
// Returns the previous one. platform/qt's InstallQtDesktop() calls it.
Desktop *setDefaultDesktop(Desktop *d);

// The busy cursor while the object lives, through the door.
// restore() ends it early (before a question to the user).
class BusyCursor {
public:
    BusyCursor() : m_door(&desktop()) { m_door->setBusy(true); }
    ~BusyCursor() { restore(); }
    void restore()
    {
        if (m_door)
            m_door->setBusy(false);
        m_door = nullptr;
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    Desktop *m_door;
};

// The answer a message box gives when the user closes it without a button
// (Escape or the window's close box): Cancel where there is one, else No,
// else Abort; Ok for a box with Ok alone. Also the safe answer of test doubles.
MsgAnswer escapeAnswer(MsgButtons buttons);
// The answers a box with these buttons offers, in the old button order.
QList<MsgAnswer> buttonAnswers(MsgButtons buttons);
// True when a box with these buttons can give this answer.
bool buttonsOffer(MsgButtons buttons, MsgAnswer answer);

// The printer choice that means "print to a PDF file"; the only choice when
// the machine has no printer installed.
inline constexpr char PdfPrinter[] = "PDF";

// Insert mode is not a keyboard LED: the program keeps it and the window that
// edits text toggles it on the Insert key. keyState(KeyState::Insert) reads it.
bool insertMode();
void setInsertMode(bool on);

// Shorthand for the common message box.
MsgAnswer MsgBox(const QString &text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                 const QString &title = QString(), int defaultButton = 1, QWidget *owner = nullptr);

} // namespace lumo
