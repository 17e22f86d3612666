#pragma once
// The one door through which the program asks the desktop for anything that
// blocks or leaves the process: message boxes, input boxes, file, folder,
// printer and colour pickers, opening documents and links, the key state.
// Windows never call QMessageBox or QFileDialog themselves. Tests install a
// scripted double (tests/common/scripteddesktop.h).
//
// This header is free of widget headers. The engine never includes it: its
// questions are built from platform/message.h (platform/question.h) and its
// busy cursor is platform/busy.h. The Qt implementation lives in platform/qt/ and is
// installed by the program's main (InstallQtDesktop); without it a quiet
// door answers every question as the user's Escape would.
#include "platform/busy.h"
#include "platform/message.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QColor;
class QPrinter;
class QWidget;

namespace lumo {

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
    // Opens a document, folder or URL with its associated program. For a
    // mailto: link, true only when a mail program took it.
    virtual bool shellOpen(const QString &target) = 0;
    // Opens a local document with the program the desktop associates with
    // it and returns at once: the window is never held while the desktop
    // looks for a program. When the desktop then reports that nothing opened
    // the file, failed is called (later, from the event loop). The default
    // asks shellOpen and calls failed at once on false.
    virtual void openDocument(const QString &path, std::function<void()> failed)
    {
        if (!shellOpen(path) && failed)
            failed();
    }
    // Starts a program without waiting for it.
    virtual bool startProgram(const QString &program, const QStringList &args, const QString &workDir = QString()) = 0;
    virtual bool keyState(KeyState k) = 0;
    // Mail with attachments (through the user's mail program): true only
    // when the mail program took the message (the mail helper said so by
    // its exit status), never just because the helper started.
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
// Shows a message an engine procedure handed back (owned by owner); an
// empty text shows nothing and answers as Escape would.
MsgAnswer MsgBox(MessageRequest r, QWidget *owner);

} // namespace lumo
