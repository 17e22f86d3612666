/*
 * Keeps the automatic daily cash report in step with the register's documents. ZapiszRaportKasowy
 * chooses a saved document's report by comparing its date with the register's last report, which
 * lastReportOf finds. It links the document with setReport and has AktualizujRaportKasowy rebuild
 * that report's row from all documents of the day. RaportKasowyOdmowaPrzed makes the same
 * three-way choice before the save, so a refusal can come before anything is written. Each writer
 * opens a Transaction that commits only at its end, so a Raise anywhere leaves the rows as they
 * were.
 */
#include "engine/registers/dailyreport.h"

#include "engine/registers/documentorder.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/schema.h"
#include "engine/registers/numbering.h"
#include "engine/registers/reportsums.h"

#include <optional>

namespace lumo {

namespace {

// Refusal when the day of the last report already holds a document of another date.
const QString kOtherDay =
    QStringLiteral("Ustawione jest automatyczne tworzenie dziennego raportu kasowego. Istniejący raport kasowy "
                   "zawiera dokumeny z datą inną niz data dokumentu. Usuń lub zmień datę ostatniego raportu "
                   "kasowego. Zapis zabroniony.");
// Refusal when the document's day is later than the last report's, or there is no report, yet some
// report of the register already carries that day.
const QString kNotLastReport =
    QStringLiteral("Ustawione jest automatyczne tworzenie dziennego raportu kasowego. W tym trybie mogą być "
                   "modyfikowane tylko dokumenty należące do ostatniego raportu kasowego. Zapis zabroniony.");
// Refusal for a day before the last report's day.
const QString kEarlierDay =
    QStringLiteral("Ustawione jest automatyczne tworzenie dziennego raportu kasowego. W tym trybie mogą być "
                   "modyfikowane tylko dokumenty o dacie zgodnej z datą raportu kasowego oraz należące do "
                   "ostatniego raportu kasowego. Zapis zabroniony.");

// Treats a missing value, a Null and empty text alike; it is used on a document's Numrap, so a
// document in no report counts as having none.
bool isEmpty(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

// The register's last report by year, month and number, and its date.
void lastReportOf(Database &db, qint64 registerKey, QString &lastReport, QDate &lastDate)
{
    // With no report, the number stays empty and the date is NumerBrakDaty(); callers test the
    // empty number, not the date, to tell this case.
    lastReport.clear();
    lastDate = NumerBrakDaty();
    Statement st(
        db,
        QStringLiteral("SELECT Numer, data FROM karap WHERE indrka = ? ORDER BY %1 LIMIT 1").arg(DocumentOrderDesc()));
    st.bind(1, registerKey);
    if (st.step()) {
        lastReport = st.value(0).toString();
        // Only the first ten characters are parsed, so a stored date with a time part still reads
        // as its day.
        lastDate = QDate::fromString(st.value(1).toString().left(10), Qt::ISODate);
    }
}

// Links the document (its row) to a report; the document was just stored,
// so a missing row is a failure.
void setReport(Database &db, qint64 reg, qint64 documentRow, const QString &report)
{
    // The rowid is matched together with the register, so a row of another register counts as
    // missing; any count other than one raises.
    const int n = db.execute(QStringLiteral("UPDATE kadok SET Numrap = ? WHERE indrka = ? AND rowid = ?"),
                             {report, reg, documentRow});
    if (n != 1)
        Raise(ErrNo::NoCurrentRecord, QStringLiteral("Rejestr kasowy nie zawiera zapisywanego dokumentu."));
}

} // namespace

RaportDzienny AktualizujRaportKasowy(Database &db, qint64 registerKey, const QString &reportNumber, const QDate &date,
                                     const QString &userKey, const QDateTime &now)
{
    // Checked before the transaction opens, so a bad date raises without touching the database.
    if (!date.isValid())
        Raise(ErrNo::TypeMismatch, QStringLiteral("Niepoprawna data raportu kasowego."));
    Transaction t(db);
    RaportDzienny r;
    r.reportNumber = reportNumber;
    const int year = date.year();
    const int month = date.month();
    qint16 periodYear = 0;
    quint8 periodMonth = 0;
    r.outsidePeriods = !OkresCheck(db, date, periodYear, periodMonth);

    // The documents of the day, in document order: the first gives the first
    // number and the opening balance, the last the last number; all of them
    // the sums. Found by the index on register and day, then sorted.
    QString first, last;
    Currency opening;
    SumyRaportu sumy;
    {
        // The unary-plus order lets the register-and-day index find the rows. For example, with
        // numbers "10" and "9" on one day, CAST(Numer AS INTEGER) puts 9 first, so first is "9"
        // and last is "10".
        Statement st(db, QStringLiteral("SELECT Numer, SaldoPocz, Wn, Ma FROM kadok WHERE indrka = ? AND data = ? "
                                        "ORDER BY ")
                             + DocumentOrderSorted());
        st.bindAll({registerKey, date});
        // A day without documents raises before any write, so no empty report is created.
        if (!st.step())
            Raise(ErrNo::NoCurrentRecord, QStringLiteral("Rejestr kasowy nie zawiera dokumentów z dnia %1.")
                                              .arg(date.toString(QStringLiteral("dd.MM.yyyy"))));
        first = st.value(0).toString();
        // Only the first document's opening balance is taken; a Null becomes a zero Currency.
        opening = st.money(1).value_or(Currency());
        do {
            last = st.value(0).toString();
            sumy.dodaj(st.money(2), st.money(3));
        } while (st.step());
    }
    const Currency closing = sumy.saldoKonc(opening);

    // names and values are parallel lists: the i-th value goes to the i-th column, and every later
    // change keeps them paired.
    QStringList names{QStringLiteral("Numerod"), QStringLiteral("Numerdo"),   QStringLiteral("dataod"),
                      QStringLiteral("datado"),  QStringLiteral("SaldoPocz"), QStringLiteral("SaldoKonc"),
                      QStringLiteral("SumaWn"),  QStringLiteral("SumaMa"),    QStringLiteral("Indoso"),
                      QStringLiteral("Datazap")};
    QVariantList values{first,
                        last,
                        date,
                        date,
                        QVariant::fromValue(opening),
                        QVariant::fromValue(closing),
                        sumy.wnDoZapisu(),
                        sumy.maDoZapisu(),
                        userKey.isEmpty() ? QVariant() : QVariant(userKey),
                        now};

    // A report is found by register and number alone; an existing row is then updated by its
    // rowid.
    const QVariant row = db.scalar(QStringLiteral("SELECT rowid FROM karap WHERE indrka = ? AND Numer = ?"),
                                   {registerKey, reportNumber});
    // No row means a new report. Its register, number, date and the date's calendar month and year
    // are prepended to both lists, so the pairing holds.
    if (!row.isValid()) {
        names = QStringList{QStringLiteral("indrka"), QStringLiteral("Numer"), QStringLiteral("data"),
                            QStringLiteral("miesiac"), QStringLiteral("rok")}
                + names;
        values = QVariantList{registerKey, reportNumber, date, month, year} + values;
        SchemaEnforceRow(QStringLiteral("karap"), names, values);
        QStringList marks;
        // One placeholder per column, so the number of bound values matches.
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        db.execute(QStringLiteral("INSERT INTO karap (%1) VALUES (%2)")
                       .arg(names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))),
                   values);
    } else {
        // An existing report gets only these ten columns; its date, month, year and any other
        // columns stay as stored.
        SchemaEnforceRow(QStringLiteral("karap"), names, values);
        QStringList sets;
        for (const QString &n : names)
            sets << n + QStringLiteral(" = ?");
        // The rowid is appended last to match the WHERE placeholder after the SET ones. A count
        // other than one raises, leaving the transaction uncommitted.
        if (db.execute(QStringLiteral("UPDATE karap SET %1 WHERE rowid = ?").arg(sets.join(QLatin1String(", "))),
                       values << row)
            != 1)
            Raise(ErrNo::NoCurrentRecord, QStringLiteral("Nie zapisano raportu kasowego \"%1\".").arg(reportNumber));
    }
    t.commit();
    return r;
}

QString RaportKasowyOdmowaPrzed(Database &db, qint64 registerKey, const QDate &date, qint64 replacedRow)
{
    // An invalid date gives no refusal here; ZapiszRaportKasowy raises on it itself.
    if (!date.isValid())
        return QString();
    QString lastReport;
    QDate lastDate;
    // The other-day check leaves out replacedRow, because that stored row is about to be replaced
    // and its old date must not refuse the new one.
    lastReportOf(db, registerKey, lastReport, lastDate);
    // The same decisions as the placing below, on the rows as they will be.
    if (date == lastDate && !lastReport.isEmpty())
        return db.scalar(QStringLiteral("SELECT 1 FROM kadok WHERE indrka = ? AND Numrap = ? AND data <> ? "
                                        "AND rowid <> ? LIMIT 1"),
                         {registerKey, lastReport, date, replacedRow})
                       .isValid()
                   ? kOtherDay
                   : QString();
    // An empty lastReport means the register has no report, and lastDate then holds
    // NumerBrakDaty(); this test, not the date comparison, decides that case.
    if (date > lastDate || lastReport.isEmpty())
        return db.scalar(QStringLiteral("SELECT 1 FROM karap WHERE indrka = ? AND data = ? LIMIT 1"),
                         {registerKey, date})
                       .isValid()
                   ? kNotLastReport
                   : QString();
    // Only a date before the last report's day reaches here.
    return kEarlierDay;
}

RaportDzienny ZapiszRaportKasowy(Database &db, qint64 registerKey, qint64 documentRow, const QDate &date,
                                 const QString &userKey, const QDateTime &now)
{
    if (!date.isValid())
        Raise(ErrNo::TypeMismatch, QStringLiteral("Niepoprawna data dokumentu kasowego."));
    Transaction t(db);

    QString lastReport;
    QDate lastDate;
    lastReportOf(db, registerKey, lastReport, lastDate);
    // The report the document belonged to until now.
    const QVariant previous = db.scalar(QStringLiteral("SELECT Numrap FROM kadok WHERE indrka = ? AND rowid = ?"),
                                        {registerKey, documentRow});

    RaportDzienny r;
    // The document is linked before the other-day check, so the check sees it with its new date. A
    // refusal raised after the link is undone because the transaction is not committed.
    if (date == lastDate && !lastReport.isEmpty()) {
        setReport(db, registerKey, documentRow, lastReport);
        if (db.scalar(QStringLiteral("SELECT 1 FROM kadok WHERE indrka = ? AND Numrap = ? AND data <> ? LIMIT 1"),
                      {registerKey, lastReport, date})
                .isValid())
            Raise(RaportKasowyOdmowa, kOtherDay);
        r = AktualizujRaportKasowy(db, registerKey, lastReport, date, userKey, now);
    } else if (date > lastDate || lastReport.isEmpty()) {
        if (db.scalar(QStringLiteral("SELECT 1 FROM karap WHERE indrka = ? AND data = ? LIMIT 1"), {registerKey, date})
                .isValid())
            Raise(RaportKasowyOdmowa, kNotLastReport);
        // Placed under the caller's write lock: an error of the numbering
        // fails the placing (the caller reports it once the lock is gone).
        QList<DeferredError> numberingErrors;
        MessageRequest why;
        // NumerNastepny returns empty text when the register does not number automatically, and
        // failure text NumerBledny recognizes otherwise; either ends the placing below.
        const QString next = NumerNastepny(db, QStringLiteral("karap"), QStringLiteral("swrka"), QStringLiteral("data"),
                                           registerKey, date, &why, &numberingErrors);
        // Only the first deferred numbering error is thrown.
        if (!numberingErrors.isEmpty())
            throw Error(numberingErrors.first().error);
        // why carries the numbering's own message when it set one; otherwise a general message
        // points to the register's numbering settings.
        if (next.isEmpty() || NumerBledny(next))
            Raise(ErrNo::FieldRequired, !why.text.isEmpty()
                                            ? why.text
                                            : QStringLiteral("Nie można nadać numeru raportu kasowego. Sprawdź sposób "
                                                             "numeracji w parametrach rejestru."));
        setReport(db, registerKey, documentRow, next);
        r = AktualizujRaportKasowy(db, registerKey, next, date, userKey, now);
    } else {
        Raise(RaportKasowyOdmowa, kEarlierDay);
    }

    // A document that left another report: that report is rewritten from the
    // documents still on its day (a report left without any keeps its row).
    if (!isEmpty(previous) && previous.toString().compare(r.reportNumber, Qt::CaseInsensitive) != 0) {
        // The left report is found by its old number. The comparison above ignores case, so a
        // number differing only in case counts as the same report, and nothing is rewritten.
        const QVariant leftDate =
            db.scalar(QStringLiteral("SELECT data FROM karap WHERE indrka = ? AND Numer = ?"), {registerKey, previous});
        // A report that is not found, or that has no stored date, is not rewritten.
        if (leftDate.isValid() && !leftDate.isNull()) {
            const QDate day = QDate::fromString(leftDate.toString().left(10), Qt::ISODate);
            // The report is rebuilt only while any document of the register remains on that day,
            // since AktualizujRaportKasowy raises on an empty day. Its result is discarded.
            if (db.scalar(QStringLiteral("SELECT 1 FROM kadok WHERE indrka = ? AND data = ? LIMIT 1"),
                          {registerKey, day})
                    .isValid())
                AktualizujRaportKasowy(db, registerKey, previous.toString(), day, userKey, now);
        }
    }
    // One commit covers the link, the chosen report's rebuild and the left report's rewrite.
    t.commit();
    return r;
}

} // namespace lumo
