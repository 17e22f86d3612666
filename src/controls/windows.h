#pragma once
#include "dialogs/modal.h" // ShowModal, the one modal runner
// The loaded windows of the program, in load order. A window is a QWidget whose
// objectName is its design name (the class name: mdiMenu, karKADOK, dlgError);
// it registers itself when loaded (RegisterWindow, or LoadForm<T>()) and leaves
// the registry when destroyed or unloaded. Its Tag ("kartoteka", "dokument",
// "mdi", ...) is the dynamic property "Tag".
// The main window reaches this layer through MainFrame, which it implements.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace lumo {

// What the helpers need of the multiple-document main window.
class MainFrame {
public:
    virtual ~MainFrame() = default;
    virtual QWidget *frameWindow() = 0;
    // True when w is shown inside the frame as a child window.
    virtual bool holdsChild(QWidget *w) = 0;
    // Shows w maximised inside the frame.
    virtual void addChild(QWidget *w) = 0;
    // Brings a child window to the top of the frame.
    virtual void raiseChild(QWidget *w) = 0;
    // Text of the first panel of the status bar.
    virtual void setStatusText(const QString &text) = 0;
    // A passing line over the status bar's first panel while the program
    // waits (for another station); empty: the panel as it was. Painted at
    // once: no event loop runs during the wait.
    virtual void setWaitText(const QString &text) { setStatusText(text); }
};
MainFrame *mainFrame();
// Installs the main window (not owned); returns the previous one.
MainFrame *setMainFrame(MainFrame *frame);

// Windows re-read after a database switch.
class BaseChangeable {
public:
    virtual ~BaseChangeable() = default;
    virtual void BaseChange() = 0;
};
// The accounting-markers dictionary: the program code whose markers it edits.
class ProgramMarkersWindow {
public:
    virtual ~ProgramMarkersWindow() = default;
    virtual void UstawProgram(const QString &indprg, const QString &title) = 0;
};

// A window's design name: its class name without the namespace
// ("lumo::karKADOK" is "karKADOK"), the name FindWindow looks for.
QString DesignName(const QMetaObject &mo);
template <class T>
QString DesignName()
{
    return DesignName(T::staticMetaObject);
}

// Registers w (once); a window without objectName gets its design name.
void RegisterWindow(QWidget *w);
QList<QWidget *> LoadedWindows();
// The first loaded window of that exact name (case counts), or nullptr.
QWidget *FindWindow(const QString &name);
QString WindowTag(const QWidget *w);
void SetWindowTag(QWidget *w, const QString &tag);
// Closes w (its close handler may refuse: false) and destroys it.
bool UnloadWindow(QWidget *w);

// The one instance of T: the loaded window of its class name, else a new one.
template <class T>
T *LoadForm(QWidget *parent = nullptr)
{
    if (QWidget *w = FindWindow(DesignName<T>()))
        if (T *t = qobject_cast<T *>(w))
            return t;
    T *t = new T(parent);
    t->setObjectName(DesignName<T>());
    RegisterWindow(t);
    return t;
}

// Calls fn on every loaded window that offers I and passes the filter.
template <class I>
void Broadcast(const std::function<bool(QWidget *)> &filter, const std::function<void(I &)> &fn)
{
    for (QWidget *w : LoadedWindows())
        if (!filter || filter(w))
            if (I *i = dynamic_cast<I *>(w))
                fn(*i);
}

} // namespace lumo
