#pragma once
// The balance rule and the sums of a cash report, written once: a document's
// and a report's closing balance, and a report's payments (Wn) and receipts
// (Ma) from its documents. The balance walk, the daily report, the reports
// made by hand, the delete of a document and the consistency test count so.
#include "core/currency.h"

#include <QVariant>

#include <optional>

namespace lumo {

// The closing balance: the opening less the payments (Wn) plus the receipts
// (Ma); a Null amount counts as zero. Counted exactly, so only a closing
// balance past what money holds throws lumo::Error 6 "Przepełnienie"
// (never a step on the way to a closing balance that fits).
Currency SaldoKoncowe(const std::optional<Currency> &saldoPocz, const std::optional<Currency> &wn,
                      const std::optional<Currency> &ma);

// The payments and receipts of a report: the sums of its documents' Wn and
// Ma (a Null amount counts as zero). A sum past what money holds throws
// lumo::Error 6 "Przepełnienie".
struct SumyRaportu {
    Currency wn, ma;

    // Adds one document's amounts.
    void dodaj(const std::optional<Currency> &wnDokumentu, const std::optional<Currency> &maDokumentu);
    // The report's closing balance from its opening balance.
    Currency saldoKonc(const std::optional<Currency> &saldoPocz) const { return SaldoKoncowe(saldoPocz, wn, ma); }
    // The sums as the report row stores them (SumaWn, SumaMa): Null where zero.
    QVariant wnDoZapisu() const;
    QVariant maDoZapisu() const;
    // Whether a report's stored sums (Null counts as zero) are these.
    bool zgodne(const std::optional<Currency> &sumaWn, const std::optional<Currency> &sumaMa) const;
};

} // namespace lumo
