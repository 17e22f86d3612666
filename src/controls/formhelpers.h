#pragma once
// Helpers on the controls of one window and on the set of loaded windows
// (windows.h): data-changed marks, clearing, enabling with the colours of
// disabled fields, the dictionary-change broadcast, and opening, minimising
// and closing windows.
#include "controls/windows.h"

#include <functional>

class QBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;

namespace lumo {

// The controls of a window in order: edits, combos, lists, buttons, check
// boxes and our Kvl controls, searched through frames and tabs but not into
// the inner parts of a control nor into other loaded windows.
QList<QWidget *> FormControls(QWidget *form);

// Data controls: Kvl controls with DataChanged, QLineEdit, QTextEdit,
// QPlainTextEdit, QComboBox, QCheckBox and any widget carrying the dynamic
// property "DataChanged" (a picture, for example). A plain Qt control keeps
// its mark in that property, set by FormDataChangedSet and by every later
// change of its content; before that a QLineEdit answers isModified().
void FormDataChangedSet(QWidget *form, bool changed);
bool FormDataChanged(QWidget *form);
bool ControlDataChanged(QWidget *control);

// Empties the window's fields (reports a failure under "FormClear").
void FormClear(QWidget *form);

// The setting "Kolor tla" (a colour number as decimal text) that colours
// disabled fields; the program sets it at start. Unset: tooltip background.
void SetDisabledColorSetting(const QString &kolorTla);
QColor DisabledBackColor();
// Enables or disables an edit control with its colours and tab stop; a check
// box only changes its enabled state.
void ControlEnable(QWidget *control, bool enable);

// Shows a stored text whole in a box whose length limit is meant for typing:
// another program of the suite or an older release may have stored it
// longer, and a box that cut it would have a save of the window's other
// fields shorten it without a word. The box's limit grows to the text; what
// the user types still stops at the box's own limit (the one it had at the
// first call): while it holds more, it takes no character past what it holds,
// and the limit follows the text down as the user shortens it.
void StoredTextShow(QLineEdit *edit, const QString &text);

// After a dictionary table changed: every list control bound to it (Slownik,
// case ignored) in every loaded window re-reads its rows and parameter grids
// their combo cells; then the program's own hook runs and the window that was
// active gets the focus back. A failure is reported under "ComboRefreshBySlownik".
void ComboRefreshBySlownik(const QString &table);
// The program's hook behind the broadcast (no effect in this program).
void PrgRefreshBySlownik(const QString &table);

using WindowFactory = std::function<QWidget *()>;

// Opens a dictionary window modally over owner, always as a fresh instance.
void SlownikShow(const QString &name, const WindowFactory &create, QWidget *owner, const QString &programCode);
// Unloads every window but the main frame ("mdiMenu") and keep.
bool FormCloseAll(QWidget *keep = nullptr);
// Shows or hides the windows whose names contain part (case counts).
void FormsVisible(const QString &part, bool visible);
void FormsMinimize(QWidget *keep = nullptr);
// Opens the list window of that name inside the main frame, or brings the
// loaded one forward; returns it.
QWidget *FormShowMdi(const QString &name, const WindowFactory &create);
template <class T>
T *FormShowMdi()
{
    const QString name = DesignName<T>();
    return qobject_cast<T *>(FormShowMdi(name, [name] {
        T *t = new T;
        t->setObjectName(name);
        return t;
    }));
}
// Places a modeless window centred over owner (the main frame when none is
// given), kept on owner's screen; a window manager is not needed for it.
void FormCenter(QWidget *form, QWidget *owner = nullptr);
// True, with the window, when a window of exactly that name is loaded.
bool FormIsLoaded(const QString &name, QWidget **window = nullptr);

// The OK / Anuluj / Zastosuj row of a settings dialog, added at the end of
// layout (right-aligned; OK the default button): OK saves and closes the
// dialog when save succeeds, Zastosuj only saves, Anuluj closes unsaved.
// Enabling Zastosuj as the data change stays with the dialog.
struct ApplyButtons {
    QPushButton *ok = nullptr;
    QPushButton *anuluj = nullptr;
    QPushButton *zastosuj = nullptr;
};
ApplyButtons AddApplyButtons(QDialog *dialog, QBoxLayout *layout, const std::function<bool()> &save);
// The row "OK" (cmdZapisz, the default) and "Anuluj" (cmdAnuluj) at the
// bottom right; the caller connects them.
struct OkCancelButtons {
    QPushButton *cmdZapisz = nullptr;
    QPushButton *cmdAnuluj = nullptr;
};
OkCancelButtons AddOkCancelButtons(QWidget *dialog, QBoxLayout *layout);

// A one-line input box through the desktop; the empty text when cancelled.
// (Positions in twips are kept for the callers; the desktop places the box.)
QString InputText(const QString &prompt, const QString &caption, const QString &defaultText, int left = 0, int top = 0);
// The first panel of the main window's status bar.
void StatusText(const QString &text);

} // namespace lumo
