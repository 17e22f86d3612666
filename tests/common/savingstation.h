#pragma once
// Another station saving cash documents into the same file while this one
// works: a child process of the test program (class TstSavingStation) that
// opens the file and saves count receipts of the given date, one after the
// other, each through the program's own save, and reports how long each
// took. It stops at the first save that fails or waits past a second, so a
// station that cannot save ends soon.
#include <QDate>
#include <QList>
#include <QString>

namespace lumotest {

struct SavingRun {
    int saved = 0;         // saves that went through
    QList<qint64> waitsMs; // the time of each save tried
    QString output;        // the station's report (its refusal, if any)
    bool finished = false; // the station ended by itself
    qint64 longest() const;
};

// The register is the file's first; the saves go in one after the other.
SavingRun SaveFromOtherStation(const QString &path, const QDate &date, int count);

} // namespace lumotest
