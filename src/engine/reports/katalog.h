#pragma once
// The catalogue of the program's printouts: for each report key the
// templates the print dialog offers, in the order shown, and for the keys
// with a filter the definitions of their parameters, in the order of the
// grid (other code reads a parameter by its position).
#include "engine/reports/repparam.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace lumo {

struct RepSzablon {
    QString name;   // the template's (designer's) name: "rapDOKKP1"
    QString format; // "A4", "A4<->" (landscape) or "A5"
    QString opis;   // the text the user sees
};

// The templates of a key (exact comparison); an unknown or empty key has none.
QVector<RepSzablon> RepKatalogSzablony(const QString &key);

// The parameter definitions of a key (RPDOK, RPZES, WIKON; none for the
// others). currentRegister is the default of the "Rejestr" rows.
QVector<RepParam> RepKatalogParametry(const QString &key, const QVariant &currentRegister);

} // namespace lumo
