/*
 * Builds a list grid's context menu out of the main window's hidden menu "mnuRSlownik", reaching
 * its items by name through the list host. KarPopupMenu makes the clicked row current and hides or
 * enables items by the list's kind and by the active list window. When that window is karKAROZ, it
 * fills the register submenu through WczytajMenuKasa. It runs the menu through g_exec or at the
 * pointer, then shows the hidden items again and deletes the added register entries. The submenu's
 * first action is kept and reused, so every later entry must be removed before each fill and after
 * each popup.
 */
#include "lists/listpopup.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMetaObject>

#include "controls/combohelpers.h"
#include "controls/windowopeners.h"
#include "controls/windows.h"
#include "core/database.h"
#include "core/recordset.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listhost.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"
#include "platform/desktop.h"

namespace lumo {

namespace {

// Empty until setPopupExec sets it; while empty, KarPopupMenu execs the menu at the pointer.
PopupExec g_exec;

// Gives nullptr when there is no list host or no command of that name; every caller then skips the
// item.
QAction *item(const char *name)
{
    ListHost *h = listHost();
    return h ? h->listCommand(QString::fromLatin1(name)) : nullptr;
}

void show(const char *name, bool on)
{
    if (QAction *a = item(name))
        a->setVisible(on);
}

QMenu *kasaMenu()
{
    QAction *a = item("mnuRSKasa");
    return a ? a->menu() : nullptr;
}

// Every step of the popup passes over its own failure.
template <class F>
void step(F f)
{
    try {
        f();
    } catch (...) {
        // Harmless: the menu shows without the entries it could not read (the
        // registers to pay from); nothing is written, and the next popup reads again.
    }
}

// The entry is offered over the settlements list, the active list window.
void payFromRegister(qint32 key)
{
    // RSKasa is invoked by name, so any active window without that invokable method gets the
    // message instead of a payment.
    QWidget *w = listHost() ? listHost()->activeListWindow() : nullptr;
    if (!w || !QMetaObject::invokeMethod(w, "RSKasa", Q_ARG(qint32, key)))
        MsgBox(QStringLiteral("Polecenie działa na liście „Rozrachunki”: otwórz ją i spróbuj ponownie."),
               MsgButtons::Ok, MsgIcon::Information, QStringLiteral("Komunikat"));
}

// Index 0 is the reused first entry; every later action was created by addAction on this menu, so
// it is deleted as well as removed.
void removeExtraElements()
{
    QMenu *m = kasaMenu();
    if (!m)
        return;
    const QList<QAction *> all = m->actions();
    for (int i = 1; i < all.size(); ++i) {
        m->removeAction(all[i]);
        delete all[i];
    }
}

} // namespace

PopupExec setPopupExec(PopupExec exec)
{
    PopupExec old = std::move(g_exec);
    g_exec = std::move(exec);
    return old;
}

void WczytajMenuKasa()
{
    QMenu *m = kasaMenu();
    // The first action is the slot filled with the first register, so a submenu without actions
    // cannot be filled.
    if (!m || m->actions().isEmpty())
        return;
    // Removed before reading: if the reading fails, the menu shows only what was read, or
    // "(brak)".
    removeExtraElements();
    QAction *first = m->actions().first();
    struct Row {
        qint32 key;
        QString name;
    };
    QList<Row> rows;
    // A failure part way leaves the registers appended before it in rows.
    step([&] {
        Database *db = DaoDatabase();
        if (!db)
            return;
        // The registers hidden from the user are not offered here either (none
        // is offered when his list cannot be read).
        const QList<qint64> hidden =
            ParseKeyList(BaseParValue(*db, ComboExcludeKey(QStringLiteral("swrka")), QString()));
        Recordset rs(*db);
        // Polish collation orders the names; the key breaks ties between equal names.
        rs.open(QStringLiteral("SELECT indrka, nazwa FROM swrka ORDER BY nazwa COLLATE PL, indrka"));
        for (; !rs.eof(); rs.moveNext()) {
            const qint64 key = rs.integer(QStringLiteral("indrka"));
            if (!hidden.contains(key))
                rows.append({qint32(key), rs.text(QStringLiteral("nazwa"))});
        }
        rs.close();
    });
    auto fill = [](QAction *a, const Row &r) {
        a->setProperty("Tag", QString::number(r.key));
        a->setText(r.name);
        a->setEnabled(true);
        // The first action is reused on every fill: without the disconnect, one click would call
        // payFromRegister once for each earlier fill.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        const qint32 key = r.key;
        QObject::connect(a, &QAction::triggered, a, [key] { payFromRegister(key); });
    };
    // The placeholder gets no tag and no handler, so a click on it does nothing.
    if (rows.isEmpty()) {
        first->setText(QStringLiteral("(brak)"));
        first->setProperty("Tag", QVariant());
        first->setEnabled(false);
        QObject::disconnect(first, &QAction::triggered, nullptr, nullptr);
        return;
    }
    fill(first, rows.first());
    for (int i = 1; i < rows.size(); ++i) {
        QAction *a = m->addAction(rows[i].name);
        a->setObjectName(QStringLiteral("mnuRSKasaElement"));
        // Added entries are numbered from 1; the reused first action gets no Index.
        a->setProperty("Index", i);
        fill(a, rows[i]);
    }
}

void KarPopupMenu(const QString &kind, int button, int x, int y, QWidget *window, ListGrid *grid, bool sumRow,
                  bool newEnabled)
{
    Q_UNUSED(x)
    Q_UNUSED(window)
    if (!grid || !grid->model() || grid->model()->rowCount() < 1)
        return;
    // Only the right button pops the menu up; any other button only clears the extra register
    // entries below.
    if (button == 2) {
        {
            // The busy cursor's scope ends before the menu opens, so the pointer is normal while
            // the user picks.
            BusyCursor busy;
            step([&] {
                const int row = grid->rowAt(y);
                if (row >= 0) {
                    grid->setCurrentRow(row);
                    // Lets the grid act on its new current row before the items that read it are
                    // set.
                    QCoreApplication::processEvents();
                }
            });
            // Hidden for every kind, and shown again below only for "kardok".
            show("mnuRSSep4", false);
            if (kind == QLatin1String("pozycje"))
                for (const char *n : {"mnuRSNowy", "mnuRSPopraw", "mnuRSUsun", "mnuRSSep1"})
                    show(n, false);
            for (const char *n : {"mnuRSNowy", "mnuRSPopraw", "mnuRSUsun"})
                if (QAction *a = item(n))
                    a->setEnabled(newEnabled);
            if (kind == QLatin1String("daj"))
                for (const char *n : {"mnuRSUsun", "mnuRSDrukuj", "mnuRSZaznacz", "mnuRSKopiuj", "mnuRSSumuj",
                                      "mnuRSSep2", "mnuRSSep3", "mnuRSSep4"})
                    show(n, false);
            else if (kind == QLatin1String("slownik"))
                for (const char *n : {"mnuRSSep3", "mnuRSSumuj"})
                    show(n, false);
            // Items that follow the main window's active child, whatever the kind.
            QWidget *child = listHost() ? listHost()->activeListWindow() : nullptr;
            const QString childName = child ? child->objectName() : QString();
            const bool kadok = childName == QLatin1String("karKADOK");
            show("mnuRSSep10", kadok);
            show("mnuRSRaport", kadok);
            const bool karoz = childName == QLatin1String("karKAROZ");
            show("mnuRSSep11", karoz);
            show("mnuRSKasa", karoz);
            // The first cell of the settlements list's current row chooses the wording: "SPR"
            // receives cash, anything else pays it out.
            if (karoz) {
                step([&] {
                    QString first;
                    if (ListWindow *lw = AsListWindow(child))
                        if (ListGrid *g = lw->grid(); g && g->listModel() && g->currentRow() >= 0)
                            first = g->listModel()->cellText(g->currentRow(), 0);
                    if (QAction *k = item("mnuRSKasa"))
                        k->setText(first == QLatin1String("SPR") ? QStringLiteral("Przyjmij gotówkę...")
                                                                 : QStringLiteral("Wypłać z kasy..."));
                });
                step([] { WczytajMenuKasa(); });
            }
            if (kind == QLatin1String("kardok"))
                show("mnuRSSep4", true);
            if (QAction *a = item("mnuRSKopiuj"))
                a->setEnabled(grid->markedCount() > 0);
            if (QAction *a = item("mnuRSSumuj")) {
                a->setCheckable(true);
                a->setChecked(sumRow);
            }
        }
        QAction *menuAction = item("mnuRSlownik");
        if (QMenu *menu = menuAction ? menuAction->menu() : nullptr) {
            step([&] {
                if (g_exec)
                    g_exec(menu);
                else
                    menu->exec(QCursor::pos());
            });
        }
        // Restores what the kinds hid, so the next popup starts from all of these shown; the items
        // chosen by the active window are set on every popup instead.
        for (const char *n : {"mnuRSNowy", "mnuRSPopraw", "mnuRSUsun", "mnuRSSep1", "mnuRSDrukuj", "mnuRSFiltr",
                              "mnuRSZaznacz", "mnuRSKopiuj", "mnuRSSumuj", "mnuRSSep2", "mnuRSSep3", "mnuRSSep4"})
            show(n, true);
    }
    // Runs for every button and also when the menu never opened.
    step([] { removeExtraElements(); });
}

} // namespace lumo
