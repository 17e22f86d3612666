#pragma once
// Polish plural forms for counts shown to the user: "1 raport", "2 raporty",
// "5 raportów", "22 raporty", "112 raportów".
#include <QString>

namespace lumo {

// The form that goes with n: one (n is 1), few (last digit 2-4, but not
// 12-14) or many (everything else, 0 included). Negative counts take the
// form of their absolute value.
QString PluralPl(qint64 n, const QString &one, const QString &few, const QString &many);

// The count and its form: CountPl(22, "raport", "raporty", "raportów") is "22 raporty".
QString CountPl(qint64 n, const QString &one, const QString &few, const QString &many);

} // namespace lumo
