#pragma once
// The list-window interface: the members by which the main window, the
// filter and find dialogs, the editors and the report engine drive any list
// window without knowing which one it is. Members a window does not offer
// keep their harmless defaults and answer false to offers(); callers ask
// offers() and treat a member that is not offered as nothing to do.
#include <QString>
#include <QVariantList>

class QWidget;

namespace lumo {

class ListGrid;
class ListModel;
struct ListCondition;

enum class ListMember : unsigned {
    FiltrOpis = 1u << 0,
    KarSumuj = 1u << 1,
    RejestrChange = 1u << 2,
    MonthChange = 1u << 3,
    CmdNowy = 1u << 4,
    CmdPopraw = 1u << 5,
    CmdUsun = 1u << 6,
};

class ListWindow {
public:
    virtual ~ListWindow() = default;

    // The window itself (its objectName is its design name: karKADOK, dajSWKON, ...).
    virtual QWidget *listWidget() = 0;
    // The section of the window's stored filters under "Filtry".
    virtual QString RegSection() const = 0;
    // The quick-filter description followed by the advanced filter's one.
    virtual QString FiltrOpis() const { return QString(); }
    virtual ListGrid *grid() = 0;
    // The data control: the query in parts and its open recordset.
    virtual ListModel *DataSource() = 0;

    // Re-queries. A non-empty Query, opisFiltr or nazwaFiltr replaces the
    // advanced filter's condition (beginning with " And "), description or
    // name; UseFilter false drops the advanced filter. QueryHaving is accepted
    // and not used.
    virtual void KarRefresh(bool UseFilter, const QString &Query = QString(), const QString &QueryHaving = QString(),
                            const QString &opisFiltr = QString(), const QString &nazwaFiltr = QString()) = 0;
    // Applies an advanced filter whose values are bound: where.sql begins
    // with " And (" and its placeholders take where.params in order. having
    // is accepted and not used. False when the window takes no such filter.
    virtual bool KarRefreshFiltr(const ListCondition &where, const ListCondition &having, const QString &opisFiltr,
                                 const QString &nazwaFiltr)
    {
        Q_UNUSED(where)
        Q_UNUSED(having)
        Q_UNUSED(opisFiltr)
        Q_UNUSED(nazwaFiltr)
        return false;
    }
    // After a save ("Nowy", "Popraw") or delete ("Usun"): re-query and move to
    // the row with this key (the window's key fields, in its order).
    virtual void KarRefreshRow(const QString &opcja, const QVariantList &key)
    {
        Q_UNUSED(opcja)
        Q_UNUSED(key)
    }
    // "1" stores the user's layout, "0" restores the standard one.
    virtual void KarSaveParam(const QString &opcja) { Q_UNUSED(opcja) }
    virtual void KarSumuj(bool wsk_suma) { Q_UNUSED(wsk_suma) }
    virtual bool sumShown() const { return false; }
    virtual void BaseChange() {}
    virtual void RejestrChange() {}
    virtual void MonthChange() {}
    virtual void GridRefresh() {}
    virtual void cmdNowy_Click() {}
    virtual void cmdPopraw_Click() {}
    virtual void cmdUsun_Click() {}

    // An action on the current row (Popraw, Usuń, printing it) reads its
    // document from the file first: true when it is still there; when
    // another station deleted it the user is told so, the list is read
    // again and false comes back. True for a window without documents.
    virtual bool currentRowInFile() { return true; }
    // Reads the list again, keeping its place, when another station changed
    // the file since it was read; true when it did.
    virtual bool rereadIfChanged() { return false; }

    // Which optional members the window has (the common ones always).
    virtual unsigned offeredMembers() const { return unsigned(ListMember::FiltrOpis); }
    bool offers(ListMember m) const { return (offeredMembers() & unsigned(m)) != 0; }

    // The window became the active child of the main window, or stopped being it.
    virtual void KarActivate() {}
    virtual void KarDeactivate() {}
};

// The list window a widget is (nullptr when it is none).
ListWindow *AsListWindow(QWidget *w);

} // namespace lumo
