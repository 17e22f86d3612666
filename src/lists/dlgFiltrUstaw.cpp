/*
 * Builds the filter chooser as a list above three edit buttons with OK, Zastosuj and Anuluj beside
 * it, and fills the list with the filter names stored under the target window's section. Applying
 * goes through ApplyStoredFilter, which reads and checks the stored conditions before handing them
 * to the window. OK applies and then accepts only when that succeeded. New and change run the
 * editor on the stack, through the shared runner or modally, then refill the list and reselect a
 * name. The window is kept as a plain pointer plus a guarded pointer to its list widget, and each
 * action tests that guard before using the window.
 */
#include "lists/dlgFiltrUstaw.h"

#include "dialogs/modal.h"

#include "core/reg.h"
#include "core/settingsstore.h"
#include "lists/dlgFiltrEdycja.h"
#include "lists/filters.h"
#include "lists/listwindow.h"
#include "platform/desktop.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

namespace lumo {

namespace {
// Shared by every chooser; while empty, the editor is shown through RunModal.
dlgFiltrUstaw::EditorRunner g_runner;
} // namespace

// Hands back the previous runner so a caller can put it back afterwards; installing an empty
// function returns to the modal loop.
dlgFiltrUstaw::EditorRunner dlgFiltrUstaw::setEditorRunner(EditorRunner runner)
{
    EditorRunner old = std::move(g_runner);
    g_runner = std::move(runner);
    return old;
}

dlgFiltrUstaw::dlgFiltrUstaw(ListWindow &target, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("dlgFiltrUstaw"));
    setWindowTitle(QStringLiteral("Wybierz filtr"));
    m_target = &target;
    // The QPointer goes null when the list widget is destroyed, while m_target would dangle, so
    // the handlers test m_targetWidget before touching m_target.
    m_targetWidget = target.listWidget();

    lstFiltr = new QListWidget(this);
    lstFiltr->setObjectName(QStringLiteral("lstFiltr"));
    lstFiltr->setAccessibleName(QStringLiteral("Filtry"));
    lstFiltr->setMinimumSize(220, 160);
    // autoDefault is off on every button so that Enter triggers only cmdOK, the one default
    // button.
    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdOK->setDefault(true);
    cmdZastosuj = button(QStringLiteral("cmdZastosuj"), QStringLiteral("&Zastosuj"));
    cmdAnuluj = button(QStringLiteral("cmdAnuluj"), QStringLiteral("Anuluj"));
    cmdNowy = button(QStringLiteral("cmdNowy"), QStringLiteral("&Nowy"));
    cmdPopraw = button(QStringLiteral("cmdPopraw"), QStringLiteral("&Popraw"));
    cmdUsun = button(QStringLiteral("cmdUsun"), QStringLiteral("&Usuń"));

    auto *g = new QGridLayout(this);
    // The list spans rows 0 to 3 of columns 0 to 2; row 3 stretches, which keeps OK, Zastosuj and
    // Anuluj at the top of column 3 and puts the edit buttons in row 4 under the list.
    g->addWidget(lstFiltr, 0, 0, 4, 3);
    g->addWidget(cmdOK, 0, 3);
    g->addWidget(cmdZastosuj, 1, 3);
    g->addWidget(cmdAnuluj, 2, 3);
    g->addWidget(cmdNowy, 4, 0);
    g->addWidget(cmdPopraw, 4, 1);
    g->addWidget(cmdUsun, 4, 2);
    g->setRowStretch(3, 1);
    g->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdZastosuj, &QPushButton::clicked, this, [this] { cmdZastosuj_Click(); });
    connect(cmdAnuluj, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdNowy, &QPushButton::clicked, this, [this] { cmdNowy_Click(); });
    connect(cmdPopraw, &QPushButton::clicked, this, [this] { cmdPopraw_Click(); });
    connect(cmdUsun, &QPushButton::clicked, this, [this] { cmdUsun_Click(); });
    // A double-click works as OK: apply, and close only on success.
    connect(lstFiltr, &QListWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });

    RefreshFiltr();
}

void dlgFiltrUstaw::RefreshFiltr()
{
    lstFiltr->clear();
    // Without a live target the list stays empty, so OK, Popraw and Usuń are disabled.
    if (m_targetWidget)
        for (const QString &name : FilterNames(m_target->RegSection()))
            lstFiltr->addItem(name);
    if (lstFiltr->count() > 0)
        lstFiltr->setCurrentRow(0);
    const bool any = lstFiltr->count() > 0;
    cmdOK->setEnabled(any);
    cmdPopraw->setEnabled(any);
    cmdUsun->setEnabled(any);
}

QString dlgFiltrUstaw::currentName() const
{
    const QListWidgetItem *i = lstFiltr->currentItem();
    return i ? i->text() : QString();
}

// Selects the first row whose text equals name exactly; on no match the selection stays where
// RefreshFiltr put it, the first row.
bool dlgFiltrUstaw::setCurrentName(const QString &name)
{
    for (int i = 0; i < lstFiltr->count(); ++i)
        if (lstFiltr->item(i)->text() == name) {
            lstFiltr->setCurrentRow(i);
            return true;
        }
    return false;
}

bool dlgFiltrUstaw::cmdZastosuj_Click()
{
    const QString name = currentName();
    if (name.isEmpty() || !m_targetWidget)
        return false;
    QString error;
    // A filter with no stored conditions returns false with an empty error, so nothing is shown
    // then.
    if (!ApplyStoredFilter(*m_target, name, error)) {
        if (!error.isEmpty())
            MsgBox(error, MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Wybierz filtr"), 1, this);
        return false;
    }
    return true;
}

bool dlgFiltrUstaw::cmdOK_Click()
{
    if (!cmdZastosuj_Click())
        return false;
    accept();
    return true;
}

void dlgFiltrUstaw::edit(bool isNew)
{
    if (!m_targetWidget)
        return;
    const QString chosen = currentName();
    if (!isNew && chosen.isEmpty())
        return;
    // The editor lives on the stack with this as its parent, and is placed 20 pixels left of and
    // below the chooser.
    dlgFiltrEdycja editor(this);
    editor.move(pos() + QPoint(-20, 20));
    editor.Odczyt(isNew ? QStringLiteral("Nowy") : QStringLiteral("Popraw"), *m_target, isNew ? QString() : chosen);
    if (g_runner)
        g_runner(editor);
    else
        RunModal(editor);
    // For a new filter the editor's name field is read after it closes, whether or not it saved;
    // for a change the name chosen before is reselected after the refill.
    const QString name = isNew ? editor.nazwa() : chosen;
    RefreshFiltr();
    setCurrentName(name);
}

void dlgFiltrUstaw::cmdNowy_Click() { edit(true); }
void dlgFiltrUstaw::cmdPopraw_Click() { edit(false); }

void dlgFiltrUstaw::cmdUsun_Click()
{
    const QString name = currentName();
    if (name.isEmpty() || !m_targetWidget)
        return;
    const MsgAnswer a =
        MsgBox(QStringLiteral("Filtr: ") + name + QStringLiteral(" zostanie usunięty z listy. Usunąć filtr?"),
               MsgButtons::YesNo, MsgIcon::Question, QString(), 1, this);
    // The whole subtree of the name goes only on Yes; the list is refilled either way.
    if (a == MsgAnswer::Yes)
        RegKeyDeleteTree(FilterSectionKey(m_target->RegSection()), name);
    RefreshFiltr();
}

void ShowFilterChooser(ListWindow &target, QWidget *owner)
{
    // Without an owner, the chooser is parented to the top-level window of the target's list
    // widget.
    if (!owner && target.listWidget())
        owner = target.listWidget()->window();
    dlgFiltrUstaw d(target, owner);
    RunModal(d);
}

} // namespace lumo
