#pragma once
// The consistency test of one cash register and its repair, without windows:
// the running balances of the documents in document order (year, month,
// numeric value of the number, then the number and the row), the sums and
// balances of the cash reports against their documents, and the documents
// whose report number names no report of the register. dlgTestSpojnosci is
// their window.
#include <QString>
#include <QtGlobal>

#include <functional>

namespace lumo {

class Database;

// Which checks run (and which repair steps may run).
struct SpojnoscZakres {
    bool saldaDokumentow = true; // "Sprawdź zgodność sald dokumentów kasowych"
    bool saldaRaportow = true;   // "Sprawdź zgodność sald raportów kasowych"
    bool raporty = true;         // "Sprawdź przynależność dokumentów do raportów kasowych"
};

// What one test found, and of which register.
struct SpojnoscWynik {
    qint64 rejestr = 0;
    SpojnoscZakres zakres;
    // One line per finding, each ending with "\r\n", in the order found.
    QString opis;
    bool bladSaldDokumentow = false;  // a document balance or opening balance
    bool bladSaldRaportow = false;    // a report's opening or closing balance
    bool bladSumRaportow = false;     // a report's sums against its documents
    bool bladNumerowRaportow = false; // a document naming a missing report
    bool przerwany = false;           // stopped before the end: findings incomplete
    bool ustalenia() const { return !opis.isEmpty(); }
};

// The number of cash documents plus the number of cash reports of the register.
qint64 ObliczLiczRek(Database &db, qint64 rejestr);
// Whether the register holds any cash document or report (no count).
bool RejestrMaZapisy(Database &db, qint64 rejestr);

// Called as the test goes on with the records done so far and their total
// (documents plus reports plus 2); returning false stops the test.
using SpojnoscPostep = std::function<bool(qint64 zrobione, qint64 razem)>;

// Tests the register: reads it, changes nothing. The reading tells its
// progress through the long work's hook (core/longwork.h: the window answers
// between its slices, TestSpojnosciTekst), the read kept open meanwhile:
// the findings are of one state of the register. Throws lumo::Error.
SpojnoscWynik SprawdzSpojnosc(Database &db, qint64 rejestr, const SpojnoscZakres &zakres,
                              const SpojnoscPostep &postep = {});

// Repairs what the test found, in the register that test read, in one
// transaction (a failure leaves everything as it was): the document balances
// recomputed from the first document, report numbers naming no report
// cleared, report sums rewritten from their documents, and the reports'
// balances chained on from the first report. Amounts that come out as zero
// are stored: a sum as Null, a closing balance as 0. A stopped test repairs
// nothing. Each step first says what it repairs through status. Throws
// lumo::Error.
using NaprawaStatus = std::function<void(const QString &opis)>;
void NaprawRejestr(Database &db, const SpojnoscWynik &test, const NaprawaStatus &status = {});

// What the long work's line says the test is.
QString TestSpojnosciTekst();

// The text shown when a test finds nothing.
QString TekstBrakNieprawidlowosci();

} // namespace lumo
