/*
 * Gathers a list window's design name, caption, current query parts with their bound values and
 * filter description for printing a listing of it.
 */
#include "lists/listreport.h"

#include "controls/windows.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"

#include <QWidget>

namespace lumo {

std::optional<RapLista> ListRapLista(QWidget *window)
{
    ListWindow *lw = window ? AsListWindow(window) : nullptr;
    if (!lw)
        return std::nullopt;
    RapLista l;
    const QString name = window->objectName();
    l.dataControl = QStringLiteral("data") + (name.startsWith(QLatin1String("kar")) ? name.mid(3) : name);
    l.caption = window->windowTitle();
    // Without a data source the query parts stay empty, while the caption and the filter
    // description are still taken.
    if (ListModel *m = lw->DataSource()) {
        const ListQuery &q = m->query();
        l.select = q.select;
        l.from = q.from;
        l.where = q.whereText();
        l.params = q.params();
        l.orderBy = q.orderBy;
        l.scope = q.scope;
    }
    l.filtrOpis = lw->FiltrOpis();
    return l;
}

} // namespace lumo
