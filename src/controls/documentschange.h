#pragma once
// One broadcast: "the documents of register R changed". The window that
// saved, corrected or deleted them sends it; every open list that shows them
// implements the listener and refreshes itself. Nobody looks a list up by its
// name.
#include <QString>
#include <QVariantList>
#include <QtGlobal>

namespace lumo {

class RegisterDocumentsListener;

struct RegisterDocumentsChange {
    qint64 registerKey = 0;
    bool whole = false;   // the register itself changed (deleted): every list reads anew, without its filter
    QString opcja;        // how the cash document's row changed: "Nowy", "Popraw", "Usun"; empty: refresh all
    QString numer;        // the row the cash document list moves to
    bool reports = false; // the register's cash reports changed too (automatic daily reports)
    // A cash report saved or deleted: the row the report list moves to and
    // how it changed ("Nowy", "Popraw", "Usun"); empty: no report row.
    QString raportOpcja;
    QString raportNumer;
    // The document a cash document settles (kind, register, number), when the
    // settlement list should show that row and come forward; empty: refresh it.
    QVariantList settled;
    // A save of this station that wrote one cash document and, besides it,
    // only the balances of the documents after it in document order: its
    // row now, the row it replaced (a correction writes the document anew;
    // 0: none), whether the balances were carried on from the register's
    // first document, and the connection's count of rows written just before
    // the save and just after its commit (sqlite3_total_changes; -1: not
    // told). A list may follow it without reading itself again; without
    // them it reads itself again.
    qint64 rowid = 0;
    qint64 replacedRowid = 0;
    bool balancesFromFirst = false;
    qint64 writesBefore = -1;
    qint64 writesAfter = -1;
    // The listener that sent it and has followed the change itself: passed over.
    const RegisterDocumentsListener *source = nullptr;
};

class RegisterDocumentsListener {
public:
    virtual ~RegisterDocumentsListener() = default;
    virtual void RegisterDocumentsChanged(const RegisterDocumentsChange &c) = 0;
};

// Tells every loaded window that listens, in load order. A listener's failure
// is passed over: the change is already stored.
void BroadcastRegisterDocumentsChanged(const RegisterDocumentsChange &c);

} // namespace lumo
