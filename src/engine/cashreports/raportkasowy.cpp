/*
 * Gathers a register's cash documents (kadok rows) into cash reports (karap rows). The candidates
 * are the documents with no report number, plus those of the corrected report for a correction.
 * compose takes them in document order up to a chosen last number and works out the sums and the
 * opening balance. ZapiszRaport first checks the editor's input and any other station's changes.
 * Then, in one transaction, it removes the stored report of the same key, frees its documents,
 * composes anew, writes the karap row and sets Numrap on exactly the composed rows. Questions come
 * back with the transaction rolled back, and the caller saves again with the answers; UsunRaport
 * deletes one report and frees its documents.
 */
#include "engine/cashreports/raportkasowy.h"

#include "engine/cashdocs/usundokument.h"
#include "engine/registers/documentorder.h"
#include "engine/registers/closedmonth.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "engine/registers/numbering.h"

namespace lumo {

namespace RaportTexts {
QString noNumber() { return QStringLiteral("Wprowadź numer raportu i spróbuj ponownie."); }
QString badNumber(const QString &numer)
{
    return QStringLiteral("Program nie może zaproponować numeru raportu (") + numer
           + QStringLiteral("). Sprawdź numerację rejestru kasowego lub datę raportu i spróbuj ponownie.");
}
QString noNumberFromNumbering(const QString &numberingMessage)
{
    return QStringLiteral("Raport nie ma numeru (\"?\"), więc nie może zostać zapisany. ") + numberingMessage;
}
QString noDate() { return QStringLiteral("Wprowadź datę raportu kasowego i spróbuj ponownie."); }
QString noDocuments()
{
    return QStringLiteral("Raport musi zawierać przynajmniej jeden dokument kasowy. Wprowadź dokumenty kasowe: "
                          "menu Kartoteka, polecenie Dokumenty kasowe, przycisk Nowy.");
}
// Passes the report, with its number, as the subject of the shared closed-month text.
QString closedMonth(const QString &numer) { return TekstMiesiacZamkniety(QStringLiteral("Raport kasowy nr ") + numer); }
QString notLast(const QString &numer)
{
    return QStringLiteral("Raport kasowy nr ") + numer
           + QStringLiteral(" nie jest ostatnim dokumentem. Zapis zabroniony.");
}
QString confirmReplace(const QString &numer)
{
    return QStringLiteral("Raport kasowy nr ") + numer
           + QStringLiteral(" został zmieniony. Zapisać aktualną wersję raportu?");
}
QString earlierDate(const QDate &lastDate)
{
    return QStringLiteral("Błędna data dokumentu. Ostatni dokument został wystawiony z datą ")
           + lastDate.toString(QStringLiteral("dd.MM.yyyy"))
           + QStringLiteral(". Zapisanie dokumentu może doprowadzić do utraty spójności rejestru kasowego. Zapisać "
                            "dokument z datą wcześniejszą od daty ostatniego dokumentu?");
}
QString numberTaken(const QString &numer)
{
    return QStringLiteral("Raport kasowy nr ") + numer
           + QStringLiteral(" już istnieje w rejestrze kasowym. Poprawiany raport nie może otrzymać numeru innego "
                            "raportu. Zapis zabroniony.");
}
QString closedMonthDate() { return TekstMiesiacZamkniety(); }
QString deleteClosed() { return TekstMiesiacZamknietyUsun(); }
QString deleteConfirm(const QString &numer)
{
    return QStringLiteral("Dokument: ") + numer + QStringLiteral(" zostanie usunięty. Usunąć dokument?");
}
QString deleteNumberEditing()
{
    return QStringLiteral("Ustawiona jest opcja edycji numeru przez użytkownika. Program nie może stwierdzić czy "
                          "usuwany dokument jest ostatnim dokumentem w rejestrze. Usunąć dokument?");
}
QString deleteMonthMismatch()
{
    return QStringLiteral("Wykryta została niezgodność miesiąca daty raportu z miesiącem zawartym w numerze raportu "
                          "kasowego. Aby usunąć raport wymagana jest zgodność miesiąca daty raportu. Popraw datę "
                          "raportu kasowego i spróbuj ponownie.");
}
// A report is deleted under the cash documents' rule and its words.
QString deleteOnlyLast(const QString &last) { return UsunTexts::onlyLast(last); }
// Named with the report number that a listed document now carries, as found by readingChanged.
QString madeElsewhere(const QString &numer)
{
    return QStringLiteral("Raport kasowy nr ") + numer
           + QStringLiteral(" z dokumentami pokazanymi w tym oknie został właśnie utworzony na innym stanowisku. "
                            "Nic nie zostało zapisane. Zamknij okno, aby zobaczyć ten raport na liście raportów "
                            "kasowych.");
}
// Named with the listed document that no longer exists in the register.
QString documentGone(const QString &numer)
{
    return QStringLiteral("Nie można zapisać: na innym stanowisku usunięto dokument kasowy nr ") + numer
           + QStringLiteral(" pokazany w tym oknie. Nic nie zostało zapisane. Zamknij okno i przygotuj raport "
                            "ponownie.");
}
} // namespace RaportTexts

namespace {

// Left without its closing parenthesis on purpose: each user appends either ')' or a further OR
// term and then ')', so after AND the whole condition stays one group.
const QString kUnassigned = QStringLiteral("(Numrap IS NULL OR Numrap = ''");

QVariant nullIfInvalid(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }
// Reads the first ten characters as an ISO date, so both a date text and a date-time text give the
// day; any other text gives an invalid date.
QDate dateOf(const QVariant &v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }

// The candidates' condition: unassigned, and for a correction the report's own.
QString candidates(const QString &poprawNumer, QVariantList &params)
{
    // Example: poprawNumer "RK/3" gives "(Numrap IS NULL OR Numrap = '' OR Numrap = ?)", and
    // "RK/3" is appended to params after the register key, matching the placeholders' order.
    if (poprawNumer.isEmpty())
        return kUnassigned + QLatin1Char(')');
    params << poprawNumer;
    return kUnassigned + QStringLiteral(" OR Numrap = ?)");
}

QString operationName(Database &db, const QVariant &indopk)
{
    if (indopk.isNull())
        return QString();
    // A failed lookup leaves the name empty rather than stopping the composition; a null operation
    // gives an empty name without any query.
    try {
        return db.scalar(QStringLiteral("SELECT nazwa FROM swopk WHERE indopk = ?"), {indopk}).toString();
    } catch (const Error &) {
        return QString();
    }
}

// The opening balance a report starts from when its documents do not say
// otherwise: the stored report's own for a replacement, else the register's
// last report's closing balance.
std::optional<Currency> openingOf(Database &db, qint64 rejestr, const QString &stored)
{
    // A replacement starts from the balance the stored report opened with. No stored row gives no
    // value, and compose then falls back to the first document's balance.
    if (!stored.isEmpty()) {
        Statement st(db, QStringLiteral("SELECT SaldoPocz FROM karap WHERE indrka = ? AND Numer = ?"));
        st.bindAll({rejestr, stored});
        return st.step() ? st.money(0) : std::nullopt;
    }
    // The first row in descending document order is the register's latest report; a register with
    // no report gives no value.
    Statement st(
        db,
        QStringLiteral("SELECT SaldoKonc FROM karap WHERE indrka = ? ORDER BY %1 LIMIT 1").arg(DocumentOrderDesc()));
    st.bind(1, rejestr);
    return st.step() ? st.money(0) : std::nullopt;
}

// The documents from the first candidate up to numerdo.
SkladRaportu compose(Database &db, qint64 rejestr, const QString &poprawNumer, const QString &numerdo,
                     const std::optional<Currency> &opening)
{
    SkladRaportu s;
    QVariantList params{rejestr};
    const QString cond = candidates(poprawNumer, params);
    Statement st(db, QStringLiteral("SELECT Inddok, Numer, data, Indopk, Ma, Wn, Dotyczy, Indkon, Nazkon, Uwagi, "
                                    "Indwks, SaldoPocz, rowid FROM kadok WHERE indrka = ? AND ")
                         + cond + QStringLiteral(" ORDER BY ") + DocumentOrder());
    st.bindAll(params);
    // Rows come in document order, and the sums grow with each row taken, so they cover exactly
    // the listed documents.
    while (st.step()) {
        PozycjaRaportu p;
        p.Inddok = st.value(0).toString();
        p.Numer = st.value(1).toString();
        p.data = dateOf(st.value(2));
        p.operacja = operationName(db, st.value(3));
        p.Ma = st.money(4);
        p.Wn = st.money(5);
        p.Dotyczy = st.value(6).toString();
        p.Indkon = st.value(7);
        p.Nazkon = st.value(8).toString();
        p.Uwagi = st.value(9).toString();
        p.Indwks = st.value(10).toString();
        p.SaldoPocz = st.money(11);
        p.rowid = st.value(12).toLongLong();
        s.sumy.dodaj(p.Wn, p.Ma);
        // The row whose number equals numerdo is kept and ends the list; when no candidate has
        // that number, every candidate is taken. Example: candidates K1, K2, K3 with numerdo K2
        // give K1 and K2.
        const bool last = p.Numer == numerdo;
        s.pozycje << std::move(p);
        if (last)
            break;
    }
    // The number and date ranges come from the first and last rows taken; with no rows they keep
    // their defaults.
    if (!s.pozycje.isEmpty()) {
        s.numerod = s.pozycje.first().Numer;
        s.numerdo = s.pozycje.last().Numer;
        s.dataod = s.pozycje.first().data;
        s.datado = s.pozycje.last().data;
    }
    s.saldoPocz = opening;
    // Without a given opening balance, the first document's own opening balance is used, or zero
    // when it has none; with no documents the value stays empty.
    if (!s.saldoPocz && !s.pozycje.isEmpty())
        s.saldoPocz = s.pozycje.first().SaldoPocz.value_or(Currency());
    return s;
}

RaportWynik refusal(const QString &message, MsgIcon icon = MsgIcon::Information, RaportPole focus = RaportPole::Brak)
{
    RaportWynik w;
    w.message = message;
    w.icon = icon;
    w.focus = focus;
    return w;
}

// The report's identity in the row images: register and number.
const QStringList kReportKey{QStringLiteral("indrka"), QStringLiteral("Numer")};
// The columns a stored report's image compares; the balances and the closed mark are not among
// them.
const QStringList kReportColumns{QStringLiteral("indrka"),  QStringLiteral("Numer"),  QStringLiteral("data"),
                                 QStringLiteral("miesiac"), QStringLiteral("rok"),    QStringLiteral("Numerod"),
                                 QStringLiteral("Numerdo"), QStringLiteral("dataod"), QStringLiteral("datado"),
                                 QStringLiteral("SumaMa"),  QStringLiteral("SumaWn"), QStringLiteral("Uwagi"),
                                 QStringLiteral("Indoso"),  QStringLiteral("Datazap")};

// The editor's reading against the stored rows now: the refusal when
// another station changed or deleted the corrected report, deleted a listed
// document or put one into a report (its own, for a correction, excepted).
std::optional<RaportWynik> readingChanged(Database &db, const RaportKasowy &r)
{
    // Only a correction has a stored report, read by the editor, to compare.
    if (!r.PoprawNumer.isEmpty()) {
        const RowState s = CheckRowImage(db, r.odczyt);
        if (s != RowState::Same)
            return refusal(RowChangedText(RowAction::Save, s, QStringLiteral("ten raport kasowy")),
                           MsgIcon::Exclamation);
    }
    for (qsizetype i = 0; i < r.dokumenty.size(); ++i) {
        const QString &numer = r.dokumenty[i];
        // A listed document is found by the rowid the editor read at the same index when that
        // rowid is positive, so a number shared by two documents still finds the one shown;
        // otherwise it is found by its number.
        const bool byRow = i < r.wiersze.size() && r.wiersze[i] > 0;
        Statement st(db, QStringLiteral("SELECT Numrap FROM kadok WHERE indrka = ? AND ")
                             + (byRow ? QStringLiteral("rowid = ?") : QStringLiteral("Numer = ?")));
        st.bindAll({r.indrka, byRow ? QVariant(r.wiersze[i]) : QVariant(numer)});
        if (!st.step())
            return refusal(RaportTexts::documentGone(numer), MsgIcon::Exclamation);
        const QString numrap = st.value(0).toString();
        // A document of the corrected report itself is still a candidate; any other report number
        // means another station has already reported it.
        if (!numrap.isEmpty() && numrap != r.PoprawNumer)
            return refusal(RaportTexts::madeElsewhere(numrap), MsgIcon::Exclamation);
    }
    return std::nullopt;
}

// The register's flags that the report save needs, read inside its transaction.
struct Rules {
    bool BlokPopraw = false;
    bool NumAuto = false;
    bool NumEdycja = false;
};

Rules rulesOf(Database &db, qint64 rejestr)
{
    Statement st(db, QStringLiteral("SELECT BlokPopraw, NumAuto, NumEdycja FROM swrka WHERE indrka = ?"));
    st.bind(1, rejestr);
    // A missing register ends the save with an error rather than a refusal.
    if (!st.step())
        Raise(ErrNo::NoCurrentRecord, QStringLiteral("Rejestr kasowy nie istnieje."));
    return Rules{st.value(0).toLongLong() != 0, st.value(1).toLongLong() != 0, st.value(2).toLongLong() != 0};
}

} // namespace

// The numbers of the documents a report could take now, in document order; the save refuses when
// this list is empty.
QStringList RaportNumeryDokumentow(Database &db, qint64 rejestr, const QString &poprawNumer)
{
    QVariantList params{rejestr};
    const QString cond = candidates(poprawNumer, params);
    Statement st(db, QStringLiteral("SELECT Numer FROM kadok WHERE indrka = ? AND ") + cond
                         + QStringLiteral(" ORDER BY ") + DocumentOrder());
    st.bindAll(params);
    QStringList out;
    while (st.step())
        out << st.value(0).toString();
    return out;
}

// The editor's preview, made by the same composition the save uses, opening with the corrected
// report's balance or else the closing balance of the register's last report.
SkladRaportu RaportSklad(Database &db, qint64 rejestr, const QString &poprawNumer, const QString &numerdo)
{
    return compose(db, rejestr, poprawNumer, numerdo, openingOf(db, rejestr, poprawNumer));
}

// The image of the report the editor loaded, taken from the recordset's current row without
// reading again.
RowImage ObrazRaportuKasowego(const Recordset &rs)
{
    return CurrentRowImage(rs, QStringLiteral("karap"), kReportKey, kReportColumns);
}

// The stored report of that number, as read now.
RowImage ObrazRaportuKasowego(Database &db, qint64 rejestr, const QString &numer)
{
    return ReadRowImage(db, QStringLiteral("karap"), kReportKey, {rejestr, numer}, kReportColumns);
}

namespace {

RaportWynik zapisz(Database &db, const RaportKasowy &r, const RaportOtoczenie &env, const Answers &answers,
                   QList<DeferredError> &errors)
{
    // The checks that need no database come first, each with the field to put the focus on.
    if (r.Numer.trimmed().isEmpty())
        return refusal(RaportTexts::noNumber(), MsgIcon::Information, RaportPole::Numer);
    if (!r.data.isValid())
        return refusal(RaportTexts::noDate(), MsgIcon::Information, RaportPole::Data);
    qint16 year = 0;
    quint8 month = 0;
    // Another station's work first: the editor's reading may be out of date.
    if (auto changed = readingChanged(db, r))
        return *changed;
    // Fills year and month from the date; a date outside the defined periods is refused with the
    // focus on the date.
    if (!OkresCheck(db, r.data, year, month))
        return refusal(RecordTexts::periodNotDefined(), MsgIcon::Exclamation, RaportPole::Data);
    // Checked before the transaction: with no unassigned document, and none in the corrected
    // report, there is nothing to gather.
    if (RaportNumeryDokumentow(db, r.indrka, r.PoprawNumer).isEmpty())
        return refusal(RaportTexts::noDocuments());

    // The stored report this save replaces: the number the correction loaded, or else the new
    // report's own number. A new report typed with a number already stored therefore becomes a
    // replacement and is asked about.
    const QString key = r.PoprawNumer.isEmpty() ? r.Numer : r.PoprawNumer;
    // A question goes back to the caller with nothing held: the work so far
    // is rolled back first.
    auto asking = [](Transaction &t, const Question &q) {
        t.rollback();
        RaportWynik w;
        w.question = q;
        return w;
    };

    {
        Transaction t(db);
        // Checked again inside the transaction, since another station may have written between the
        // first check and the transaction's start.
        if (auto changed = readingChanged(db, r))
            return *changed;
        const Rules rules = rulesOf(db, r.indrka);
        QString numer = r.Numer;
        QString opcja = QStringLiteral("Nowy");
        MessageRequest why; // the numbering's reason when it gives no number

        // A set wskzam marks the stored row as closed; no row means the save writes a new report.
        Statement found(db, QStringLiteral("SELECT wskzam FROM karap WHERE indrka = ? AND Numer = ?"));
        found.bindAll({r.indrka, key});
        const bool stored = found.step();
        const bool storedClosed = stored && found.value(0).toLongLong() != 0;

        if (storedClosed)
            return refusal(RaportTexts::closedMonth(key), MsgIcon::Exclamation);
        // Documents are never gathered into a report of a closed month.
        if (MiesiacZamkniety(db, r.indrka, r.data.year(), r.data.month()))
            return refusal(RaportTexts::closedMonthDate(), MsgIcon::Exclamation, RaportPole::Data);

        if (stored) {
            QDate lastDate;
            const QString last = NumerOstatniKartoteki(db, QStringLiteral("karap"), QStringLiteral("swrka"),
                                                       QStringLiteral("Data"), r.indrka, lastDate, &errors);
            // With BlokPopraw set, only the register's last report may be replaced;
            // NumerOstatniKartoteki collects its own errors into errors.
            if (key != last && rules.BlokPopraw)
                return refusal(RaportTexts::notLast(key), MsgIcon::Exclamation);
            const QString zastap = QStringLiteral("zastap");
            // On the first pass there is no answer, so the question is returned. On the next pass,
            // Yes replaces the report and any other answer cancels with an empty message.
            const std::optional<MsgAnswer> a = answers.of(zastap);
            if (!a)
                return asking(
                    t, MakeQuestion(zastap, RaportTexts::confirmReplace(key), MsgButtons::YesNo, MsgIcon::Question, 1));
            if (*a != MsgAnswer::Yes)
                return refusal(QString());
            opcja = QStringLiteral("Popraw");
        } else {
            QDate lastDate;
            NumerOstatniKartoteki(db, QStringLiteral("karap"), QStringLiteral("swrka"), QStringLiteral("Data"),
                                  r.indrka, lastDate, &errors);
            // A date before the last report's date is allowed only after a Yes. The key is
            // "wczesniej:" followed by that last date in ISO form, so an answer given for one last
            // date is not reused for another.
            if (lastDate.isValid() && r.data < lastDate) {
                // Asked anew when the last report's date changed meanwhile.
                const QString wczesniej = QStringLiteral("wczesniej:") + lastDate.toString(Qt::ISODate);
                const std::optional<MsgAnswer> a = answers.of(wczesniej);
                if (!a)
                    return asking(t, MakeQuestion(wczesniej, RaportTexts::earlierDate(lastDate), MsgButtons::YesNo,
                                                  MsgIcon::Question, 2));
                if (*a != MsgAnswer::Yes)
                    return refusal(QString(), MsgIcon::Information, RaportPole::Data);
            }
            // A fresh number is taken only when the editor locked the number box and the register
            // numbers automatically without user editing; otherwise the typed number stands.
            if (r.numerZablokowany && rules.NumAuto && !rules.NumEdycja)
                numer = NumerNastepny(db, QStringLiteral("karap"), QStringLiteral("swrka"), QStringLiteral("Data"),
                                      r.indrka, r.data, &why, &errors);
            else if (numer == QLatin1String("?"))
                // What the numbering gave when it could give no number: its
                // reason is read again (a read that writes nothing).
                NumerNastepny(db, QStringLiteral("karap"), QStringLiteral("swrka"), QStringLiteral("Data"), r.indrka,
                              r.data, &why, &errors);
        }
        // An empty or malformed number is refused. For "?", the numbering's reason, when it gave
        // one, replaces the generic text.
        if (numer.trimmed().isEmpty() || NumerBledny(numer))
            return refusal(numer == QLatin1String("?") && !why.text.isEmpty()
                               ? RaportTexts::noNumberFromNumbering(why.text)
                               : RaportTexts::badNumber(numer),
                           MsgIcon::Exclamation, RaportPole::Numer);
        // A renamed report must not take over another report's number.
        if (numer != key
            && db.scalar(QStringLiteral("SELECT 1 FROM karap WHERE indrka = ? AND Numer = ?"), {r.indrka, numer})
                   .isValid())
            return refusal(RaportTexts::numberTaken(numer), MsgIcon::Exclamation, RaportPole::Numer);
        // The opening balance before the stored row goes.
        const std::optional<Currency> opening = openingOf(db, r.indrka, stored ? key : QString());
        // Only a replacement removes a stored row.
        if (stored)
            db.execute(QStringLiteral("DELETE FROM karap WHERE indrka = ? AND Numer = ?"), {r.indrka, key});
        // Frees every document that points at the key, also for a new report, so those documents
        // rejoin the free candidates composed below.
        db.execute(QStringLiteral("UPDATE kadok SET Numrap = NULL WHERE indrka = ? AND Numrap = ?"), {r.indrka, key});

        // The documents linked now: from the first unassigned one up to Numerdo.
        const SkladRaportu s = compose(db, r.indrka, QString(), r.Numerdo, opening);
        // compose is empty only when no candidate exists at all, for example when another station
        // took the free documents meanwhile.
        if (s.pozycje.isEmpty())
            return refusal(RaportTexts::noDocuments());

        Recordset rs(db);
        rs.openTable(QStringLiteral("karap"), QStringLiteral("indrka = ? AND Numer = ?"), {r.indrka, numer});
        rs.addNew();
        rs.setValue(QStringLiteral("indrka"), r.indrka);
        rs.setValue(QStringLiteral("Numer"), NullIfEmpty(numer));
        rs.setValue(QStringLiteral("data"), r.data);
        rs.setValue(QStringLiteral("Numerod"), s.numerod);
        rs.setValue(QStringLiteral("Numerdo"), s.numerdo);
        // The date range written is the editor's, while the number range comes from the
        // composition.
        rs.setValue(QStringLiteral("dataod"), nullIfInvalid(r.dataod));
        rs.setValue(QStringLiteral("datado"), nullIfInvalid(r.datado));
        // No opening balance at all (no earlier report and no documents) is written as zero; the
        // closing balance comes from SkladRaportu.
        rs.setValue(QStringLiteral("SaldoPocz"), s.saldoPocz.value_or(Currency()));
        rs.setValue(QStringLiteral("SaldoKonc"), s.saldoKonc());
        rs.setValue(QStringLiteral("SumaWn"), s.sumy.wnDoZapisu());
        rs.setValue(QStringLiteral("SumaMa"), s.sumy.maDoZapisu());
        rs.setValue(QStringLiteral("Uwagi"), NullIfEmpty(r.Uwagi));
        rs.setValue(QStringLiteral("miesiac"), r.data.month());
        rs.setValue(QStringLiteral("rok"), r.data.year());
        rs.setValue(QStringLiteral("Indoso"), NullIfEmpty(env.userKey));
        rs.setValue(QStringLiteral("Datazap"), env.now);
        // A refusal from the table's own check cancels the new row and ends the save without a
        // commit.
        if (const QString odmowa = RstCheckText(rs, QStringLiteral("karap")); !odmowa.isEmpty()) {
            rs.cancelUpdate();
            return refusal(odmowa);
        }
        // The row is written before the documents are linked, so a failure while linking ends the
        // save with the row uncommitted.
        rs.update();
        rs.close();

        // Link exactly the documents (rows) the row was computed from.
        const QString link = QStringLiteral("UPDATE kadok SET Numrap = ? WHERE indrka = ? AND rowid = ? AND ")
                             + kUnassigned + QLatin1Char(')');
        // Each composed row is linked by its rowid, and only while it is still unassigned. A row
        // not updated means another station took it or it is gone, and the error ends the save
        // without a commit.
        for (const PozycjaRaportu &p : s.pozycje)
            if (db.execute(link, {numer, r.indrka, p.rowid}) != 1)
                Raise(ErrNo::NoCurrentRecord,
                      QStringLiteral("Nie przypisano dokumentu %1 do raportu kasowego.").arg(p.Numer));
        // The report row, the freed documents and the new links are committed together.
        t.commit();

        // The outcome carries the composition, so the editor can show what was saved.
        RaportWynik w;
        w.zapisano = true;
        w.numer = numer;
        w.opcja = opcja;
        w.sklad = s;
        return w;
    }
}

} // namespace

// errors is filled on refusals and questions as well, so numbering problems met inside the
// transaction reach the caller whatever the outcome.
RaportWynik ZapiszRaport(Database &db, const RaportKasowy &r, const RaportOtoczenie &env, const Answers &answers)
{
    // The numbering's errors found under the lock go out with the outcome.
    QList<DeferredError> errors;
    RaportWynik w = zapisz(db, r, env, answers, errors);
    w.errors = errors;
    return w;
}

// Returns the refusal text, or an empty string once the report is deleted; a missing row, or a
// delete that removes other than one row, is raised as an error.
QString UsunRaport(Database &db, qint64 rejestr, const QString &numer, const RowImage &odczyt)
{
    Transaction t(db);
    // An image that was read but found no row counts as deleted; otherwise the stored row is
    // compared with the image.
    if (const RowState s = odczyt.isSet() && !odczyt.found() ? RowState::Deleted : CheckRowImage(db, odczyt);
        s != RowState::Same)
        return RowChangedText(RowAction::Delete, s, QStringLiteral("ten raport kasowy"));
    // The report the list showed, by its rowid (two reports may share a
    // number); without one, the report of the number.
    const qint64 rowid = odczyt.rowid();
    // Example: an image with rowid 42 deletes that row alone, even when another report shares its
    // number; rowid 0 falls back to the number.
    const QString which =
        rowid > 0 ? QStringLiteral("indrka = ? AND rowid = ?") : QStringLiteral("indrka = ? AND Numer = ?");
    const QVariantList key{rejestr, rowid > 0 ? QVariant(rowid) : QVariant(numer)};
    Statement st(db, QStringLiteral("SELECT wskzam FROM karap WHERE ") + which);
    st.bindAll(key);
    if (!st.step())
        Raise(ErrNo::NoCurrentRecord, QStringLiteral("Raport kasowy nr %1 nie istnieje.").arg(numer));
    const bool closed = st.value(0).toLongLong() != 0;
    // The statement is reset before the same table is written in this transaction.
    st.reset();
    if (closed)
        return RaportTexts::deleteClosed();
    // Exactly one row must go; otherwise the error leaves the transaction uncommitted.
    if (db.execute(QStringLiteral("DELETE FROM karap WHERE ") + which, key) != 1)
        Raise(ErrNo::NoCurrentRecord, QStringLiteral("Raport kasowy nr %1 nie został usunięty.").arg(numer));
    // Its documents are free again, unless another report still holds the number.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM karap WHERE indrka = ? AND Numer = ?"), {rejestr, numer}).isValid())
        db.execute(QStringLiteral("UPDATE kadok SET Numrap = NULL WHERE indrka = ? AND Numrap = ?"), {rejestr, numer});
    // The removal and any freeing of documents are committed together.
    t.commit();
    return QString();
}

} // namespace lumo
