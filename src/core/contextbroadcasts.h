#pragma once
// What the main window tells the open windows when the working context
// changes. A window takes part by implementing the interface; the main window
// calls it on the loaded windows that the rule of each broadcast names, in
// load order. A window without the interface is passed over.
#include <QtGlobal>

namespace lumo {

// The current cash register changed (cash document list and editor, cash
// report list, register parameters dialog).
class RejestrChangeable {
public:
    virtual ~RejestrChangeable() = default;
    virtual void RejestrChange() = 0;
};

// The register parameters dialog: the register it shows, set just before its
// RejestrChange.
class RegisterKeyHolder {
public:
    virtual ~RegisterKeyHolder() = default;
    virtual void setNumRejestr(qint32 key) = 0;
};

// The current month changed (windows tagged "kartoteka" or "bilans").
class MonthChangeable {
public:
    virtual ~MonthChangeable() = default;
    virtual void MonthChange() = 0;
};

// The display options changed (list and picker windows).
class GridRefreshable {
public:
    virtual ~GridRefreshable() = default;
    virtual void GridRefresh() = 0;
};

} // namespace lumo
