#pragma once
// Where a print job's document waits: libcups writes the whole document to a
// file of the temporary folder before it hands it to the scheduler, and
// removes it afterwards. While a PrintSpool lives that file goes into a
// private folder of this run in the temporary folder (".lumo-druk-...",
// locked while it is used), so a print killed midway leaves it there and the
// next print of the program removes it, as an export's work files go at the
// next export.
#include "core/dbcopy.h"

#include <QByteArray>
#include <QString>

namespace lumo {

class PrintSpool {
public:
    // Removes the folders killed prints left and makes this print's (when
    // the temporary folder takes none, libcups keeps its own way).
    PrintSpool();
    // Removes the folder (the spool file is gone by then) and puts the
    // temporary folder back.
    ~PrintSpool();
    PrintSpool(const PrintSpool &) = delete;
    PrintSpool &operator=(const PrintSpool &) = delete;

private:
    WorkFolder m_folder;
    bool m_set = false;
    bool m_hadTmp = false;
    QByteArray m_oldTmp;
};

} // namespace lumo
