#include "engine/cashdocs/usundokument.h"

#include "engine/registers/documentorder.h"
#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "engine/registers/balances.h"
#include "engine/registers/closedmonth.h"
#include "engine/registers/numbering.h"
#include "engine/registers/reportsums.h"
#include "engine/registers/settlement.h"

#include <QDate>

#include <optional>

namespace lumo {

namespace UsunTexts {
QString closedMonth() { return TekstMiesiacZamknietyUsun(); }
QString numberEditing()
{
    return QStringLiteral(
        "Ustawiona jest opcja edycji numeru przez użytkownika. Program nie może stwierdzić czy usuwany dokument "
        "jest ostatnim dokumentem w rejestrze. Usunięcie nieostatniego dokumentu spowoduje wystąpienie "
        "niezgodności wartości początkowych i końcowych dokumentów następujących po dokumencie usuwanym. "
        "Usunąć dokument?");
}
QString onlyLast(const QString &lastNumber)
{
    return QStringLiteral("Usunięty może zostać tylko ostatni dokument (") + lastNumber
           + QStringLiteral("). Możesz poprawić dokument z niezamkniętego miesiąca. Chcesz poprawić dokument teraz?");
}
QString inReport(const QString &report)
{
    return QStringLiteral("Dokument należy do raportu kasowego nr ") + report
           + QStringLiteral(". Usuń raport kasowy i spróbuj ponownie.");
}
QString confirm(const QString &kind, const QString &number)
{
    return QStringLiteral("Dokument: ") + kind + QStringLiteral(" Nr ") + number
           + QStringLiteral(" zostanie usunięty. Usunąć dokument?");
}
QString gone(const QString &number)
{
    return QStringLiteral("Dokument kasowy nr ") + number
           + QStringLiteral(" nie istnieje: został usunięty albo zmieniony na innym stanowisku.");
}
} // namespace UsunTexts

namespace {

const QString kDoc = QStringLiteral("kadok");
const QString kReg = QStringLiteral("swrka");
const QString kDate = QStringLiteral("data");

// The stored document as the delete needs it.
struct Stored {
    qint64 rowid = 0;
    QString inddok, numer, numrap;
    QDate data;
    int rok = 0, miesiac = 0;
    bool wskzam = false;
    QVariant saldoPocz;
    QVariant zRodzaj, zRejestr, zNumer;
};

// The document by its rowid when the caller knows it (two documents may
// share a number), else the first row of the number.
bool readStored(Database &db, qint64 reg, const QString &numer, qint64 rowid, Stored &s)
{
    const QString cols = QStringLiteral("SELECT rowid, Inddok, Numer, data, Numrap, rok, miesiac, wskzam, SaldoPocz, "
                                        "ZRodzaj, ZRejestr, ZNumer FROM kadok WHERE indrka = ? AND ");
    Statement st(db,
                 cols + (rowid > 0 ? QStringLiteral("rowid = ?") : QStringLiteral("Numer = ? ORDER BY rowid LIMIT 1")));
    st.bindAll({reg, rowid > 0 ? QVariant(rowid) : QVariant(numer)});
    if (!st.step())
        return false;
    s.rowid = st.value(0).toLongLong();
    s.inddok = st.value(1).toString();
    s.numer = st.value(2).toString();
    s.data = QDate::fromString(st.value(3).toString().left(10), Qt::ISODate);
    s.numrap = st.value(4).isNull() ? QString() : st.value(4).toString();
    s.rok = st.value(5).toInt();
    s.miesiac = st.value(6).toInt();
    s.wskzam = st.value(7).toLongLong() != 0;
    s.saldoPocz = st.value(8);
    s.zRodzaj = st.value(9);
    s.zRejestr = st.value(10);
    s.zNumer = st.value(11);
    return true;
}

// The first report, in report order, holding a document after the place
// (year, month, number value, number, rowid); empty when none does.
QString firstLaterReport(Database &db, qint64 reg, const QVariantList &place)
{
    QVariantList p{reg, reg};
    p += place;
    const QVariant v = db.scalar(
        QStringLiteral("SELECT Numer FROM karap WHERE indrka = ? AND Numer IN (SELECT Numrap FROM kadok WHERE "
                       "indrka = ? AND Numrap IS NOT NULL AND Numrap <> '' AND (%1) > (?, ?, ?, ?, ?)) "
                       "ORDER BY %1 LIMIT 1")
            .arg(DocumentOrder()),
        p);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Rewrites the report the deleted document left from the documents still in
// it: range, dates of the first and last one, sums (Null where zero), the
// user and the time. Its opening balance stays; the balances are re-chained
// afterwards. A daily report and one made by hand over several days alike.
void rewriteReport(Database &db, qint64 reg, const QString &report, const UsunOtoczenie &env)
{
    QString first, last;
    QVariant firstDate, lastDate;
    SumyRaportu sumy;
    {
        Statement st(db, QStringLiteral("SELECT Numer, data, Wn, Ma FROM kadok WHERE indrka = ? AND Numrap = ? "
                                        "ORDER BY ")
                             + DocumentOrderSorted());
        st.bindAll({reg, report});
        while (st.step()) {
            if (first.isEmpty()) {
                first = st.value(0).toString();
                firstDate = st.value(1);
            }
            last = st.value(0).toString();
            lastDate = st.value(1);
            sumy.dodaj(st.money(2), st.money(3));
        }
    }
    if (db.execute(QStringLiteral("UPDATE karap SET Numerod = ?, Numerdo = ?, dataod = ?, datado = ?, SumaWn = ?, "
                                  "SumaMa = ?, Indoso = ?, Datazap = ? WHERE indrka = ? AND Numer = ?"),
                   {first, last, firstDate, lastDate, sumy.wnDoZapisu(), sumy.maDoZapisu(),
                    env.userKey.isEmpty() ? QVariant() : QVariant(env.userKey), env.now, reg, report})
        != 1)
        Raise(ErrNo::NoCurrentRecord, QStringLiteral("Nie zapisano raportu kasowego \"%1\".").arg(report));
}

// What the rules say about deleting the stored document now.
struct Verdict {
    bool autoRaport = false;
    bool numEdycja = false;
    bool closed = false;   // its month is closed
    bool notLast = false;  // a later document of its numbering period exists
    QString last;          // the last number of that period
    bool inReport = false; // it belongs to a report made by hand
    QString numbering;     // the numbering's refusal (no settings); empty: none
};

Verdict verdictOf(Database &db, qint64 reg, const Stored &s)
{
    Verdict v;
    {
        Statement st(db, QStringLiteral("SELECT AutoRaport, NumEdycja FROM swrka WHERE indrka = ?"));
        st.bind(1, reg);
        if (!st.step())
            Raise(ErrNo::NoCurrentRecord, QStringLiteral("Rejestr kasowy nr %1 nie istnieje.").arg(reg));
        v.autoRaport = st.value(0).toLongLong() != 0;
        v.numEdycja = st.value(1).toLongLong() != 0;
    }
    v.closed = s.wskzam || MiesiacZamkniety(db, reg, s.rok, s.miesiac);
    qint64 lastValue = 0;
    QDate lastDate;
    MessageRequest komunikat;
    // A failure of the numbering is thrown, never shown here: this runs
    // under the write lock too (the transaction goes back as it unwinds).
    QList<DeferredError> errors;
    v.last = NumerOstatni(db, kDoc, kReg, kDate, reg, s.data, lastValue, lastDate, &komunikat, &errors);
    if (!errors.isEmpty())
        throw Error(errors.first().error);
    v.numbering = komunikat.text;
    v.notLast = s.numer != v.last;
    v.inReport = !v.autoRaport && !s.numrap.isEmpty();
    return v;
}

void deleteDocument(Database &db, qint64 reg, const Stored &s, bool autoRaport, const UsunOtoczenie &env);

} // namespace

UsunWynik UsunDokumentKasowy(Database &db, qint64 reg, const QString &numer, const UsunOtoczenie &env,
                             const Answers &answers, const RowImage &odczyt)
{
    const DatabaseAction action(BusyVerb::Delete, DatabaseAction::Scope::Join);
    UsunWynik w;
    auto refuse = [&w](const QString &text) {
        w.message = text;
        w.icon = MsgIcon::Exclamation;
        return w;
    };
    // The answer to the question under key, or none yet: then w asks it.
    auto answer = [&](const QString &key, const QString &text, MsgButtons b, MsgIcon i, int def) {
        const std::optional<MsgAnswer> a = answers.of(key);
        if (!a) {
            w.status = UsunStatus::Pytanie;
            w.question = MakeQuestion(key, text, b, i, def, QStringLiteral("Komunikat"));
        }
        return a;
    };
    const QString kEdycja = QStringLiteral("edycja");

    // The rules are asked with no lock held, then asked again under the
    // write lock: another station may have closed the month, saved a later
    // document or reported this one meanwhile. When the answer changed, the
    // transaction goes back and the rules run again, so that the user sees
    // the message of the rule that now refuses.
    // The document as the user chose it: one another station changed or
    // deleted since is not deleted.
    const auto changedElsewhere = [&]() {
        // A document already gone when the user chose it is refused alike.
        const RowState st = odczyt.isSet() && !odczyt.found() ? RowState::Deleted : CheckRowImage(db, odczyt);
        if (st != RowState::Same) {
            refuse(RowChangedText(RowAction::Delete, st, QStringLiteral("ten dokument kasowy")));
            return true;
        }
        return false;
    };
    Stored s;
    for (int attempt = 0;; ++attempt) {
        if (attempt >= 5)
            Raise(ErrNo::NoCurrentRecord, UsunTexts::gone(numer));
        if (changedElsewhere())
            return w;
        if (!readStored(db, reg, numer, odczyt.rowid(), s))
            Raise(ErrNo::NoCurrentRecord, UsunTexts::gone(numer));
        Verdict v = verdictOf(db, reg, s);
        w.autoRaport = v.autoRaport;
        w.raport = s.numrap;

        // Without its numbering settings no document is known to be the last.
        if (!v.numbering.isEmpty())
            return refuse(v.numbering);
        // 1. A closed month: the row's own mark, or any row of its month.
        if (v.closed)
            return refuse(UsunTexts::closedMonth());
        // 2. Only the last document of its numbering period.
        if (v.notLast) {
            if (v.numEdycja) {
                if (answer(kEdycja, UsunTexts::numberEditing(), MsgButtons::YesNo, MsgIcon::Information, 2)
                    != MsgAnswer::Yes)
                    return w;
            } else {
                if (answer(QStringLiteral("popraw"), UsunTexts::onlyLast(v.last), MsgButtons::YesNo, MsgIcon::Question,
                           2)
                    == MsgAnswer::Yes)
                    w.status = UsunStatus::Popraw;
                return w;
            }
        }
        // 3. A document of a report only with automatic daily reports.
        if (v.inReport)
            return refuse(UsunTexts::inReport(s.numrap));
        // 4. Confirmation, of this very row (another row of the number is asked anew).
        if (answer(QStringLiteral("usun:%1").arg(s.rowid), UsunTexts::confirm(s.inddok, s.numer), MsgButtons::YesNo,
                   MsgIcon::Question, 1)
            != MsgAnswer::Yes)
            return w;

        // 5. One transaction. The row and the rules are read again under the lock.
        Transaction t(db);
        if (changedElsewhere()) {
            t.rollback();
            return w;
        }
        Stored now;
        if (!readStored(db, reg, numer, odczyt.rowid(), now))
            Raise(ErrNo::NoCurrentRecord, UsunTexts::gone(numer));
        const Verdict again = verdictOf(db, reg, now);
        if (now.rowid != s.rowid || now.wskzam != s.wskzam || now.numrap != s.numrap || now.data != s.data
            || again.closed || again.inReport || again.autoRaport != v.autoRaport || !again.numbering.isEmpty()
            || (again.notLast && !(answers.of(kEdycja) == MsgAnswer::Yes && again.numEdycja))) {
            t.rollback();
            continue;
        }
        deleteDocument(db, reg, s, w.autoRaport, env);
        t.commit();
        w.status = UsunStatus::Usunieto;
        return w;
    }
}

namespace {

void deleteDocument(Database &db, qint64 reg, const Stored &s, bool autoRaport, const UsunOtoczenie &env)
{
    const QString &numer = s.numer;
    QVariantList place;
    {
        Statement st(db, QStringLiteral("SELECT %1 FROM kadok WHERE rowid = ?").arg(DocumentOrder()));
        st.bind(1, s.rowid);
        st.step();
        place = {st.value(0), st.value(1), st.value(2), st.value(3), st.value(4)};
    }
    const qint64 before = DocumentBefore(db, reg, s.rowid);

    if (db.execute(QStringLiteral("DELETE FROM kadok WHERE rowid = ?"), {s.rowid}) != 1)
        Raise(ErrNo::NoCurrentRecord, UsunTexts::gone(numer));

    ZaplataRozrachunku(db, ZaplataTryb::Usun, s.zRodzaj, s.zRejestr, s.zNumer, Currency(), env.bankProgram,
                       env.now.date());

    // The report the document belonged to (only with automatic daily reports):
    // rewritten from its other documents, or removed with the last of them,
    // handing its opening balance on to the next report.
    QString chainFrom;
    std::optional<Currency> chainOpening;
    if (autoRaport && !s.numrap.isEmpty()) {
        const QVariant left =
            db.scalar(QStringLiteral("SELECT count(*) FROM kadok WHERE indrka = ? AND Numrap = ?"), {reg, s.numrap});
        if (left.toLongLong() == 0) {
            const QVariant opening = db.scalar(
                QStringLiteral("SELECT SaldoPocz FROM karap WHERE indrka = ? AND Numer = ?"), {reg, s.numrap});
            if (opening.isValid())
                chainOpening = StoredMoney(opening).value_or(Currency());
            db.execute(QStringLiteral("DELETE FROM karap WHERE indrka = ? AND Numer = ?"), {reg, s.numrap});
        } else {
            rewriteReport(db, reg, s.numrap, env);
            chainFrom = s.numrap;
        }
    }

    // The running balance through every later document: from the document
    // before the deleted one, or, when it was the first, from the new first
    // document, which takes over the register's opening balance.
    if (before > 0) {
        PrzeliczDokKasy(db, reg, before, false);
    } else {
        const QVariant first = db.scalar(
            QStringLiteral("SELECT rowid FROM kadok WHERE indrka = ? ORDER BY %1 LIMIT 1").arg(DocumentOrder()), {reg});
        if (first.isValid()) {
            const QVariant opening = s.saldoPocz.isNull() ? QVariant(qint64(0)) : s.saldoPocz;
            db.execute(QStringLiteral("UPDATE kadok SET SaldoPocz = ? WHERE rowid = ?"), {opening, first});
            PrzeliczDokKasy(db, reg, first.toLongLong(), true);
        }
    }
    // The reports from the one the document left (or the first later one) on
    // carry the balances: their sums stay, only the chain of balances moves.
    if (chainFrom.isEmpty())
        chainFrom = firstLaterReport(db, reg, place);
    if (!chainFrom.isEmpty())
        PrzeliczSaldaRaportow(db, reg, chainFrom, chainOpening);
}

} // namespace

} // namespace lumo
