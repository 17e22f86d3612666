#pragma once
// The amount of a cash document spelled out in Polish words, as printed on a
// KP or KW: "dwadzieścia  jeden 50/100 PLN".
#include <QString>

#include "core/currency.h"

namespace lumo {

// Spells `kwota` in words followed by its grosze as "<n>/100" and `suffix`
// (the register's currency code). Every word brings one blank on each side, so
// neighbouring words stand two blanks apart; the blanks at both ends of the
// result are removed. The amount is first rounded to grosze (half to even), so
// 99,995 reads "sto 0/100". An amount under one złoty reads "zero 50/100 PLN";
// a negative one starts with "minus". A group of three zeros gets no noun
// ("jeden  milion  jeden"). Every amount a Currency holds is spelled (up to
// the billions); the function never throws and answers "***" should the
// spelling fail. Pure: safe from any thread.
QString KwotaSlownie(Currency kwota, const QString &suffix);

} // namespace lumo
