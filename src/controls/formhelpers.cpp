/*
 * Helpers over one window's controls and over the set of loaded windows. FormControls walks a
 * window's widget tree and stops at each widget it counts as a control. The data-changed, clearing
 * and dictionary-refresh helpers all work over that list. A plain Qt control keeps its
 * data-changed mark in a dynamic property, kept up by signal connections made once per widget. The
 * window helpers open, close, minimise and centre windows through the loaded-window registry and
 * the main frame, and the button helpers build the rows at the bottom of dialogs.
 */
#include "controls/formhelpers.h"

#include "dialogs/modal.h"

#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "controls/kvlnumber.h"
#include "controls/kvlparam.h"
#include "controls/olecolor.h"
#include "core/apperror.h"
#include "platform/desktop.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>

namespace lumo {

namespace {

// A widget counted here ends the search in collect, so its own children (a combo's line edit, a
// spin box's editor) are never listed as controls of their own.
bool isControl(QWidget *w)
{
    return dynamic_cast<KvlDataControl *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
           || qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSpinBox *>(w)
           || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
           || qobject_cast<QLabel *>(w) || qobject_cast<QAbstractSlider *>(w) || qobject_cast<QProgressBar *>(w);
}

// Depth-first in children() order. A separate window, or any widget that is itself a loaded
// window, is skipped with its whole subtree, so a docked child window's controls are not counted
// as the form's own.
void collect(QWidget *parent, const QList<QWidget *> &windows, QList<QWidget *> &out)
{
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || windows.contains(w))
            continue;
        if (isControl(w))
            out.append(w);
        else
            collect(w, windows, out);
    }
}

// The plain Qt controls whose mark is kept by track. Other list views and sliders count as
// controls but are not data controls unless they carry the property.
bool isPlainDataControl(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
           || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w);
}

// The lumoTracked property makes the connections only once per widget, so repeated
// FormDataChangedSet calls add no duplicate slots. Every later content change sets DataChanged to
// true, including changes made by code rather than by the user.
void track(QWidget *w)
{
    if (w->property("lumoTracked").toBool())
        return;
    w->setProperty("lumoTracked", true);
    auto mark = [w] { w->setProperty("DataChanged", true); };
    if (auto *e = qobject_cast<QLineEdit *>(w))
        QObject::connect(e, &QLineEdit::textChanged, w, mark);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        QObject::connect(t, &QTextEdit::textChanged, w, mark);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        QObject::connect(p, &QPlainTextEdit::textChanged, w, mark);
    else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // Both signals are needed because an editable combo can change its text without changing
        // its index.
        QObject::connect(c, &QComboBox::currentIndexChanged, w, mark);
        QObject::connect(c, &QComboBox::editTextChanged, w, mark);
    } else if (auto *b = qobject_cast<QCheckBox *>(w))
        QObject::connect(b, &QCheckBox::stateChanged, w, mark);
}

// A function-local static that starts at the SysColorInfoBack number on first use;
// SetDisabledColorSetting overwrites it through the returned reference.
QString &kolorTla()
{
    static QString s = QString::number(SysColorInfoBack);
    return s;
}

bool isMainFrame(QWidget *w) { return mainFrame() && mainFrame()->frameWindow() == w; }

bool insideFrame(QWidget *w) { return mainFrame() && mainFrame()->holdsChild(w); }

void minimize(QWidget *w) { w->setWindowState(w->windowState() | Qt::WindowMinimized); }

} // namespace

QList<QWidget *> FormControls(QWidget *form)
{
    QList<QWidget *> out;
    if (form)
        collect(form, LoadedWindows(), out);
    return out;
}

// The order decides the answer. A Kvl control answers for itself. For other controls, the property
// wins once set. A QLineEdit that was never tracked falls back to isModified. Any other widget
// without the property always reads unchanged.
bool ControlDataChanged(QWidget *w)
{
    if (auto *k = dynamic_cast<KvlDataControl *>(w))
        return k->DataChanged();
    const QVariant p = w->property("DataChanged");
    if (p.isValid())
        return p.toBool();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->isModified();
    return false;
}

void FormDataChangedSet(QWidget *form, bool changed)
{
    for (QWidget *w : FormControls(form)) {
        if (auto *k = dynamic_cast<KvlDataControl *>(w)) {
            k->setDataChanged(changed);
        } else if (isPlainDataControl(w)) {
            // Tracking comes before the mark is set, so the mark set here stands until the next
            // content change sets it to true.
            track(w);
            w->setProperty("DataChanged", changed);
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setModified(changed);
        } else if (w->property("DataChanged").isValid()) {
            w->setProperty("DataChanged", changed);
        }
    }
}

// Returns at the first changed data control. Buttons, labels and other controls without the
// property are never asked.
bool FormDataChanged(QWidget *form)
{
    for (QWidget *w : FormControls(form)) {
        const bool data =
            dynamic_cast<KvlDataControl *>(w) || isPlainDataControl(w) || w->property("DataChanged").isValid();
        if (data && ControlDataChanged(w))
            return true;
    }
    return false;
}

void FormClear(QWidget *form)
{
    try {
        // The first matching cast decides how a control is cleared. A control that matches none,
        // such as a button, label or slider, is left as it is.
        for (QWidget *w : FormControls(form)) {
            if (auto *c = qobject_cast<KvlCombo *>(w))
                c->setValue(QVariant());
            else if (auto *n = qobject_cast<KvlNumber *>(w))
                n->setValue(QVariant());
            else if (auto *k = qobject_cast<KvlClick *>(w)) {
                k->setValue(QVariant());
                k->setText(QString());
            } else if (auto *d = qobject_cast<KvlDate *>(w))
                d->setTextValue(QString());
            else if (auto *m = qobject_cast<KvlMultiText *>(w))
                m->setText(QString());
            else if (dynamic_cast<KvlBoundControl *>(w) || qobject_cast<KvlParam *>(w))
                continue; // Kvl lists keep their entries and choice
            else if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setText(QString());
            else if (auto *t = qobject_cast<QTextEdit *>(w))
                t->clear();
            else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
                p->clear();
            else if (auto *b = qobject_cast<QComboBox *>(w)) {
                // An editable combo empties its text. A fixed combo loses its selection (index -1)
                // and keeps its entries.
                if (b->isEditable())
                    b->setEditText(QString());
                else
                    b->setCurrentIndex(-1);
            } else if (auto *l = qobject_cast<QListWidget *>(w)) {
                l->setCurrentRow(-1);
                l->clearSelection();
            } else if (auto *x = qobject_cast<QCheckBox *>(w))
                x->setCheckState(Qt::Unchecked);
        }
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("FormClear"), e);
    }
}

void SetDisabledColorSetting(const QString &setting) { kolorTla() = setting; }

QColor DisabledBackColor()
{
    bool ok = false;
    const qint64 n = kolorTla().trimmed().toLongLong(&ok);
    // Text that is not a number, or the value 1, gives the application's Base colour. Any other
    // number goes through ColorFromNumber. The text is trimmed first, so " 1 " also gives Base.
    if (!ok || n == 1)
        return QApplication::palette().color(QPalette::Base);
    return ColorFromNumber(n);
}

void ControlEnable(QWidget *w, bool enable)
{
    if (!w)
        return;
    w->setEnabled(enable);
    if (qobject_cast<QCheckBox *>(w))
        return;
    // setColor without a colour group sets every group. The disabled group therefore gets the
    // normal text colour over the chosen background, and only Base depends on the state.
    QPalette pal = w->palette();
    const QPalette app = QApplication::palette();
    pal.setColor(QPalette::Base, enable ? app.color(QPalette::Base) : DisabledBackColor());
    pal.setColor(QPalette::Text, app.color(QPalette::Text));
    w->setPalette(pal);
    // A disabled control also leaves the tab order and takes no click focus; enabling it gives
    // back StrongFocus, whatever policy it had before.
    w->setFocusPolicy(enable ? Qt::StrongFocus : Qt::NoFocus);
}

namespace {

// The box's own limit, kept once a stored text was shown in it.
const char *const kOwnMaxLength = "lumoOwnMaxLength";

// The limit a box shown a stored text keeps: its own, or the length of what
// it holds when that is more (a limit below the text would cut it).
void followText(QLineEdit *edit)
{
    // Example: with an own limit of 10, the user shortens a 14-character stored text to 12 and the
    // limit becomes 12. Shortened to 8, the limit drops back to 10.
    const int limit = std::max(edit->property(kOwnMaxLength).toInt(), int(edit->text().size()));
    if (edit->maxLength() == limit)
        return;
    // A new limit sets the box's text anew: the cursor and the modified mark
    // are put back.
    const int cursor = edit->cursorPosition();
    const bool modified = edit->isModified();
    edit->setMaxLength(limit);
    edit->setCursorPosition(cursor);
    edit->setModified(modified);
}

} // namespace

void StoredTextShow(QLineEdit *edit, const QString &text)
{
    if (!edit)
        return;
    // The box's own limit is saved and the textEdited connection is made only at the first call;
    // later calls reuse them. textEdited fires only on the user's edits, so the setText below does
    // not run followText.
    if (!edit->property(kOwnMaxLength).isValid()) {
        edit->setProperty(kOwnMaxLength, edit->maxLength());
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { followText(edit); });
    }
    // Example: with an own limit of 20, a 35-character text raises the limit to 35; a later
    // 5-character text sets it back to 20.
    edit->setMaxLength(std::max(edit->property(kOwnMaxLength).toInt(), int(text.size())));
    edit->setText(text);
}

void PrgRefreshBySlownik(const QString &) {}

void ComboRefreshBySlownik(const QString &table)
{
    // The active window is taken before any list re-reads, because the refresh and processEvents
    // can move activation; it gets its activation and focus back at the end.
    QWidget *active = QApplication::activeWindow();
    const QString want = table.toUpper();
    try {
        QList<QWidget *> windows = LoadedWindows();
        // The main frame's window is put in front when the registry lacks it, so its own bound
        // controls are refreshed too.
        if (mainFrame() && mainFrame()->frameWindow() && !windows.contains(mainFrame()->frameWindow()))
            windows.prepend(mainFrame()->frameWindow());
        for (QWidget *win : windows) {
            for (QWidget *w : FormControls(win)) {
                if (auto *b = dynamic_cast<KvlBoundControl *>(w)) {
                    // Both names are uppercased, so a control bound to "kontrahenci" matches a
                    // change of "KONTRAHENCI".
                    if (b->Slownik().toUpper() == want)
                        b->refresh();
                } else if (auto *p = qobject_cast<KvlParam *>(w)) {
                    if (p->Slownik().toUpper() == want)
                        p->CmbRefresh();
                }
            }
        }
        PrgRefreshBySlownik(table);
        QApplication::processEvents();
        if (active) {
            active->activateWindow();
            active->setFocus();
        }
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("ComboRefreshBySlownik"), e);
    }
}

void SlownikShow(const QString &name, const WindowFactory &create, QWidget *owner, const QString &programCode)
{
    // A loaded instance is unloaded first, so the dictionary window always opens fresh with its
    // data read anew.
    if (QWidget *old = FindWindow(name))
        UnloadWindow(old);
    if (FindWindow(name))
        return; // the loaded one refused to close
    QWidget *w = create();
    if (!w)
        return;
    // A name is set only when the factory gave none, so FindWindow finds this instance on the next
    // call.
    if (w->objectName().isEmpty())
        w->setObjectName(name);
    RegisterWindow(w);
    // Only a window named sloSWWKS that is a ProgramMarkersWindow is given the program code before
    // it shows.
    if (name == QLatin1String("sloSWWKS"))
        if (auto *m = dynamic_cast<ProgramMarkersWindow *>(w))
            m->UstawProgram(programCode, QStringLiteral("Wyróżniki księgowe"));
    ShowModal(w, owner);
}

bool FormCloseAll(QWidget *keep)
{
    try {
        // With no keep, the window named mdiMenu is spared. The test below compares names, so
        // every window that shares keep's name is spared, not just keep itself.
        const QString keepName = keep ? keep->objectName() : QStringLiteral("mdiMenu");
        // Closing one window may take others with it: hold them by guarded pointers.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : LoadedWindows())
            windows.append(w);
        for (const QPointer<QWidget> &w : std::as_const(windows)) {
            if (!w || isMainFrame(w) || w->objectName() == keepName)
                continue;
            // A window that refuses to close (unsaved changes kept) stops the work:
            // the caller must not go on as if every window were gone.
            if (!UnloadWindow(w))
                return false;
        }
        return true;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("FormCloseAll"), e);
        return false;
    }
}

void FormsVisible(const QString &part, bool visible)
{
    for (QWidget *w : LoadedWindows())
        if (!isMainFrame(w) && w->objectName().contains(part, Qt::CaseSensitive))
            w->setVisible(visible);
}

void FormsMinimize(QWidget *keep)
{
    // The find dialog is unloaded first, whatever keep is.
    if (QWidget *find = FindWindow(QStringLiteral("dlgZnajdz")))
        UnloadWindow(find);
    const QString keepName = keep ? keep->objectName() : QString();
    for (QWidget *w : LoadedWindows()) {
        if (isMainFrame(w) || insideFrame(w))
            continue;
        if (keep && w->objectName() == keepName)
            continue;
        // Windows whose names begin with dlgPar are unloaded instead of minimised.
        if (w->objectName().startsWith(QLatin1String("dlgPar"))) {
            UnloadWindow(w);
            continue;
        }
        // Frameless windows are spared only when no keep is given; a call with keep minimises them
        // too.
        if (!keep && w->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        minimize(w);
    }
}

void FormCenter(QWidget *form, QWidget *owner)
{
    if (!form)
        return;
    if (!owner && mainFrame())
        owner = mainFrame()->frameWindow();
    if (!owner || owner == form)
        return;
    // The form is centred on owner's top-level window, then pushed back into the available area of
    // owner's screen. Right and bottom are clamped first and left and top last. A form larger than
    // the screen therefore ends with its top-left corner at the screen's top-left.
    owner = owner->window();
    const QRect over = owner->frameGeometry();
    QRect r = form->frameGeometry();
    r.moveCenter(over.center());
    if (QScreen *s = owner->screen()) {
        const QRect avail = s->availableGeometry();
        r.moveRight(qMin(r.right(), avail.right()));
        r.moveBottom(qMin(r.bottom(), avail.bottom()));
        r.moveLeft(qMax(r.left(), avail.left()));
        r.moveTop(qMax(r.top(), avail.top()));
    }
    form->move(r.topLeft());
}

QWidget *FormShowMdi(const QString &name, const WindowFactory &create)
{
    // The busy cursor lasts for the whole function, including the minimising at its end.
    BusyCursor busy;
    QWidget *w = FindWindow(name);
    if (w) {
        // Painting stays off while the loaded window is raised and events run, so it is repainted
        // once, in its final place.
        w->setUpdatesEnabled(false);
        if (mainFrame())
            mainFrame()->raiseChild(w);
        else
            w->raise();
        QApplication::processEvents();
        w->setUpdatesEnabled(true);
    } else {
        w = create();
        if (!w)
            return nullptr;
        // The window must pass WindowMayOpen before it is named or registered, so a refused window
        // never shows up in LoadedWindows.
        if (!WindowMayOpen(w)) {
            // Its first reading failed (told once): no window that stays empty.
            w->deleteLater();
            return nullptr;
        }
        if (w->objectName().isEmpty())
            w->setObjectName(name);
        RegisterWindow(w);
        // Events are processed both before and after the window is added, so it is laid out before
        // the loose windows are minimised below.
        QApplication::processEvents();
        if (mainFrame())
            mainFrame()->addChild(w);
        else
            w->showMaximized();
        QApplication::processEvents();
    }
    // Both paths that return a window end by minimising the loose windows, with no keep.
    FormsMinimize(nullptr);
    return w;
}

bool FormIsLoaded(const QString &name, QWidget **window)
{
    QWidget *w = FindWindow(name);
    if (window)
        *window = w;
    return w != nullptr;
}

QString InputText(const QString &prompt, const QString &caption, const QString &defaultText, int, int)
{
    QString text = defaultText;
    // A cancel and an empty entry both return empty text, so callers cannot tell them apart. An
    // empty prompt is replaced by a default prompt, and the position arguments are ignored.
    if (!desktop().inputBox(prompt.isEmpty() ? QStringLiteral("Wprowadź dane...") : prompt, caption, text,
                            QApplication::activeWindow()))
        return QString();
    return text;
}

void StatusText(const QString &text)
{
    if (mainFrame())
        mainFrame()->setStatusText(text);
}

OkCancelButtons AddOkCancelButtons(QWidget *dialog, QBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    // The stretch comes first, which pushes both buttons to the right; no signal is connected
    // here.
    row->addStretch();
    OkCancelButtons b;
    b.cmdZapisz = new QPushButton(QStringLiteral("OK"), dialog);
    b.cmdZapisz->setObjectName(QStringLiteral("cmdZapisz"));
    b.cmdZapisz->setDefault(true);
    b.cmdAnuluj = new QPushButton(QStringLiteral("Anuluj"), dialog);
    b.cmdAnuluj->setObjectName(QStringLiteral("cmdAnuluj"));
    row->addWidget(b.cmdZapisz);
    row->addWidget(b.cmdAnuluj);
    layout->addLayout(row);
    return b;
}

ApplyButtons AddApplyButtons(QDialog *dialog, QBoxLayout *layout, const std::function<bool()> &save)
{
    ApplyButtons b;
    b.ok = new QPushButton(QStringLiteral("OK"), dialog);
    b.ok->setObjectName(QStringLiteral("cmdOK"));
    b.ok->setDefault(true);
    b.anuluj = new QPushButton(QStringLiteral("Anuluj"), dialog);
    b.anuluj->setObjectName(QStringLiteral("cmdAnuluj"));
    b.zastosuj = new QPushButton(QStringLiteral("&Zastosuj"), dialog);
    b.zastosuj->setObjectName(QStringLiteral("cmdZastosuj"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(b.ok);
    row->addWidget(b.anuluj);
    row->addWidget(b.zastosuj);
    layout->addLayout(row);
    // save is copied into both lambdas. OK accepts the dialog only when save returns true, so
    // after a failed save the dialog stays open with its data. Zastosuj ignores the result.
    QObject::connect(b.ok, &QPushButton::clicked, dialog, [dialog, save] {
        if (save())
            dialog->accept();
    });
    QObject::connect(b.anuluj, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(b.zastosuj, &QPushButton::clicked, dialog, [save] { save(); });
    return b;
}

} // namespace lumo
