#pragma once
// Whether a register's month is closed, and the warnings of the editors that
// refuse a document or report of a closed month, written once: the cash
// document's save and delete, the cash report's save and delete and the
// month closing itself ask here.
#include <QString>
#include <QtGlobal>

namespace lumo {

class Database;

// True when the register's month is closed: any of its cash documents or
// cash reports of that month carries the closed mark. A month in which the
// register has no row is open. Editors refuse to save, correct or delete a
// document or report of a closed month. Throws lumo::Error.
bool MiesiacZamkniety(Database &db, qint64 rejestr, int rok, int miesiac);

// The warning of a refused save: "<what> należy do zamkniętego miesiąca.
// Zapis zabroniony.", where `what` names the document ("Dokument", or
// "Dokument kasowy nr 5", "Raport kasowy nr 2").
QString TekstMiesiacZamkniety(const QString &what = QStringLiteral("Dokument"));
// The warning of a refused delete, which tells how to open the month.
QString TekstMiesiacZamknietyUsun();

} // namespace lumo
