#include "lists/listreport.h"

#include "controls/windows.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"

#include <QWidget>

namespace lumo {

RapLista ListRapLista(ListWindow &window)
{
    RapLista l;
    if (ListModel *m = window.DataSource()) {
        const ListQuery &q = m->query();
        l.select = q.select;
        l.from = q.from;
        l.where = q.whereText();
        l.params = q.params();
        l.orderBy = q.orderBy;
    }
    l.filtrOpis = window.FiltrOpis();
    return l;
}

std::optional<RapLista> LoadedListRapLista(const QString &dataControl)
{
    if (!dataControl.startsWith(QLatin1String("data")))
        return std::nullopt;
    QWidget *w = FindWindow(QStringLiteral("kar") + dataControl.mid(4));
    ListWindow *lw = w ? AsListWindow(w) : nullptr;
    if (!lw || !lw->DataSource() || lw->DataSource()->query().select.isEmpty())
        return std::nullopt;
    return ListRapLista(*lw);
}

} // namespace lumo
