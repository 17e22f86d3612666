#pragma once
// Filling a plain combo box from a query.
#include <QString>

class QComboBox;

namespace lumo {

// Fills a plain combo box with the first column of every row of the query
// (session database) and selects selectText, adding it to the list when no
// entry shows it. Errors are reported under "ComboPopulate"; the entries read
// until then stay.
void ComboPopulate(QComboBox &combo, const QString &sql, const QString &selectText);

} // namespace lumo
