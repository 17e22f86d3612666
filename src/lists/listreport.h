#pragma once
// What a listing printed from a list window reads of it: the window's
// current query (quick search, stored filter, the order of its header
// clicks) with its values still bound, and its filter description.
#include "engine/reports/raprecordsource.h"

#include <optional>

namespace lumo {

class ListWindow;

RapLista ListRapLista(ListWindow &window);
// The query of the loaded list window whose data control is named
// ("dataKADOK" is karKADOK's, "dataKARAP" karKARAP's, "dataSWKON"
// karSWKON's, "dataKAROZ" karKAROZ's); nothing when it is not loaded.
std::optional<RapLista> LoadedListRapLista(const QString &dataControl);

} // namespace lumo
