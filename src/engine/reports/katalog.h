#pragma once
// The report parameters of the print dialog's sets: for the sets with a
// filter the definitions of their parameters, in the order of the grid
// (other code reads a parameter by its position). The templates of each set
// are rows of the template table (reportengine/printout.h).
#include "engine/reports/repparam.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace lumo {

// The parameter definitions of a key (RPDOK, RPZES, WIKON; none for the
// others). currentRegister is the default of the "Rejestr" rows; the
// registers hidden from the user are not offered there (nor are they the
// default: the row then starts empty, which means the registers he may see).
QVector<RepParam> RepKatalogParametry(const QString &key, const QVariant &currentRegister,
                                      const QList<qint64> &hiddenRegisters = {});

} // namespace lumo
