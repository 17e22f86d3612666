#pragma once
// What a listing printed from a list window reads of it: the window's
// current query (quick search, stored filter, the order of its header
// clicks) with its values still bound, and its filter description, handed
// to the print dialog when the window opens it.
#include "engine/reports/printjob.h"

#include <optional>

class QWidget;

namespace lumo {

// The query of a list window ("karKADOK" gives the list "dataKADOK");
// nothing when the widget is no list window.
std::optional<RapLista> ListRapLista(QWidget *window);

} // namespace lumo
