#include "engine/reports/raprecordsource.h"

#include "engine/reports/repstyle.h"

#include "core/apperror.h"
#include "core/database.h"
#include "core/orderedwalk.h"
#include "core/textorder.h"
#include "engine/registers/documentorder.h"
#include "engine/reports/repparam.h"
#include "engine/reports/setquery.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <utility>

namespace lumo {

namespace {

// The columns of a cash document, in the order of the list window's first
// columns (the report parameters' sort column numbers count in it).
const QString kDokSelect = QStringLiteral(
    "kadok.Indrka, kadok.Inddok, swopk.Nazwa, kadok.Numer, kadok.Data, kadok.Numrap, kadok.indkon, kadok.Nazkon, "
    "kadok.SaldoPocz, kadok.Ma, kadok.Wn, kadok.SaldoKonc, swrka.Waluta, swfpl.nazwa, kadok.Dotyczy, kadok.Uwagi, "
    "kadok.indwks, kadok.wskzam, kadok.indoso");
// A document whose operation or payment form is gone from its dictionary
// still prints, with that name empty.
const QString kDokFrom = QStringLiteral("kadok LEFT JOIN swrka ON kadok.Indrka = swrka.Indrka "
                                        "LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk "
                                        "LEFT JOIN swfpl ON kadok.Indfpl = swfpl.Indfpl");

const QString kRapSelect = QStringLiteral(
    "karap.Indrka, karap.Numer, karap.Data, karap.Dataod, karap.Datado, karap.SaldoPocz, karap.SumaMa, "
    "karap.SumaWn, karap.SaldoKonc, swrka.Waluta, IFNULL(karap.Numerod, '') || ' - ' || IFNULL(karap.Numerdo, '') "
    "AS Numery, karap.Uwagi, karap.wskzam, karap.indoso");
const QString kRapDokSelect = QStringLiteral(
    "kadok.Indrka, kadok.Inddok, swopk.Nazwa, kadok.Numer, kadok.Data, kadok.Numrap, kadok.SaldoPocz, kadok.Ma, "
    "kadok.Wn, kadok.SaldoKonc, kadok.Dotyczy, kadok.indkon, kadok.Nazkon, kadok.Uwagi, kadok.indwks, kadok.wskzam, "
    "kadok.indoso");

const QString kKonSelect = QStringLiteral(
    "swkon.indkon, swkon.Aktywny, swgko.nazwa, swkon.SymIde, swkon.NumIde, swkon.Symbol, swkon.Nazwa, swkon.Kod, "
    "swkon.Miejscowosc, swkon.Ulica, swkon.NrDomu, swkon.Telefon, swkon.Faks, swkon.Email, swkon.Www, swkon.Bank, "
    "Nz(swkon.RachLk, '') || ' ' || Nz(swkon.RachBank, '') || ' ' || Nz(swkon.Rachunek, '') AS Rachunek, "
    "swkon.Uwagi, swpko.Stanowisko, swpko.Imie, swpko.Nazwisko, swpko.Telefon, swpko.Email");
// One row per representative (one for a contractor without any): the
// contractor's key and the representative's tell the rows apart. Written
// without brackets (a bracketed join is read as a subquery, which has no
// rowid), the contractors first: their table is the key's.
const QString kKonFrom = QStringLiteral(
    "swkon INNER JOIN swgko ON swgko.indgko = swkon.indgko LEFT JOIN swpko ON swkon.Indkon = swpko.Indkon");

const QRegularExpression &plainColumn()
{
    static const QRegularExpression re(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    return re;
}

const QRegularExpression &aliased()
{
    static const QRegularExpression re(QStringLiteral("^(.*)\\s+AS\\s+(\\[?\"?\\w+\"?\\]?)$"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// The name a select item gives its column, and its expression.
std::pair<QString, QString> itemName(const QString &item)
{
    const auto a = aliased().match(item);
    if (a.hasMatch()) {
        QString n = a.captured(2);
        n.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
        return {n, a.captured(1).trimmed()};
    }
    const auto p = plainColumn().match(item);
    return {p.hasMatch() ? p.captured(2) : item, item};
}

std::optional<qint64> wholeNumber(const QVariant &v)
{
    if (RepValueMissing(v))
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QDate dateOf(const QVariant &v)
{
    if (RepValueMissing(v))
        return QDate();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
    return d;
}

QString textOf(const QVariant &v) { return RepValueMissing(v) ? QString() : v.toString().trimmed(); }

QString sqlOf(const QString &select, const QString &from, const QString &where, const QString &order)
{
    QString sql = QStringLiteral("SELECT ") + RapSelectNames(select) + QStringLiteral(" FROM ") + from;
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!order.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

// The source's query with its order and the key of its rows (empty: none,
// taken in one read); the values already in z.params are its placeholders'.
void keyedQuery(Database &db, RapZrodlo &z, const QString &select, const QString &from, const QString &where,
                const QString &order, const QStringList &key, const ChangeScope &scope)
{
    SetQuery &q = z.zapytanie;
    q.select = RapSelectNames(select);
    q.from = from;
    q.where = where;
    q.params = z.params;
    q.order = SetOrderItems(db, order, select);
    SetKey(q, key);
    // The tables its query reads, as the engine tells them, each in the
    // scope: the source names the registers it keeps to.
    q.scope = ScopeOfQuery(db, q.sql(), scope);
    z.sql = q.sql();
}

// The order a report's parameters chose ("ORDER BY 8 DESC") with the text
// columns it names by position in Polish order (core/textorder.h): the
// columns of `select` over `from`.
QString polishOrder(Database &db, const QString &order, const QString &select, const QString &from)
{
    static const QRegularExpression lead(QStringLiteral("^\\s*ORDER\\s+BY\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString items = order;
    items.remove(lead);
    if (items.trimmed().isEmpty())
        return order;
    Statement probe(db, QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + from);
    return PolishTextOrder(items, TextColumnsOf(probe.handle()));
}

// The tables of a cash document's query (kDokFrom), its own register's
// documents or (none) every register's.
ChangeScope dokScope(std::optional<qint64> rejestr)
{
    ChangeScope s;
    if (rejestr)
        s.table(QStringLiteral("kadok"), *rejestr);
    else
        s.table(QStringLiteral("kadok"));
    return s.table(QStringLiteral("swrka")).table(QStringLiteral("swopk")).table(QStringLiteral("swfpl"));
}

// The query of the list window the job was opened over, when it is that
// window (dataControl); else the message why there is nothing to print.
const RapLista *lista(const PrintJob &job, const char *dataControl, const char *caption, RapZrodlo &z)
{
    if (!job.lista || job.lista->dataControl != QLatin1String(dataControl)) {
        z.komunikat = RapBrakListyText(QString::fromUtf8(caption));
        return nullptr;
    }
    if (job.lista->select.trimmed().isEmpty()) {
        // The window is open but shows nothing yet (no register or month chosen).
        z.komunikat = RapPustaListaText(QString::fromUtf8(caption));
        return nullptr;
    }
    return &*job.lista;
}

// The first parameter's value ("Zakres drukowania").
QString zakres(const PrintJob &job) { return textOf(job.parametr(1)); }

// One document or report of a table, chosen by its register (ParRap1) and
// number (ParRap `numer`): the conditions and their values; false, with the
// message, when either is missing.
bool byNumber(RapZrodlo &z, const PrintJob &we, const char *table, int numer, const char *what, QString &where)
{
    const auto rejestr = wholeNumber(we.par(1));
    const QString nr = textOf(we.par(numer));
    if (!rejestr || nr.isEmpty()) {
        z.komunikat = QStringLiteral("Nie wiadomo, %1 wydrukować: brak jego numeru.").arg(QString::fromUtf8(what));
        return false;
    }
    where = QStringLiteral("%1.Indrka = ? AND %1.Numer = ?").arg(QLatin1String(table));
    z.params = {*rejestr, nr};
    return true;
}

// The report parameters' conditions (appended to where), order and
// description; false (with the message) when a value does not fit its row.
// registerField names the register column of a listing by register: the
// registers hidden from the user are left out (bound, never pasted), and one
// chosen among them is refused.
bool parametry(const PrintJob &job, RapZrodlo &z, QString &where, QString &order,
               const QString &registerField = QString())
{
    if (RepParamExists(job.parametry)) {
        const RepWhere w = RepParamWhere(job.parametry);
        if (!w.ok) {
            z.komunikat = w.message;
            return false;
        }
        if (!w.where.trimmed().isEmpty())
            where += (where.trimmed().isEmpty() ? QString() : QStringLiteral(" AND ")) + w.where;
        z.params = w.values;
        order = w.order;
        z.filtrOpis = w.description;
    }
    if (registerField.isEmpty() || job.rejestryUkryte.isEmpty())
        return true;
    for (int i = 1; i <= job.parametry.last(); ++i) {
        const RepParam &p = job.parametry.at(i);
        bool ok = false;
        const qint64 chosen = p.value.toLongLong(&ok);
        if (p.field.compare(registerField, Qt::CaseInsensitive) == 0 && ok && job.rejestryUkryte.contains(chosen)) {
            z.komunikat = RapRejestrUkrytyText();
            return false;
        }
    }
    QStringList marks;
    for (qint64 k : job.rejestryUkryte) {
        marks << QStringLiteral("?");
        z.params << k;
    }
    where += (where.trimmed().isEmpty() ? QString() : QStringLiteral(" AND ")) + registerField
             + QStringLiteral(" NOT IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    return true;
}

// The register a listing by parameters is narrowed to: the value of its
// "WHERE" row on the register's column, when the user chose one (compared
// by equality); none: every register.
std::optional<qint64> chosenRegister(const PrintJob &job, const QString &registerField)
{
    if (!RepParamExists(job.parametry))
        return std::nullopt;
    for (int i = 1; i <= job.parametry.last(); ++i) {
        const RepParam &p = job.parametry.at(i);
        if (p.clause.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0 && p.dataType == QLatin1String("NUMBER")
            && p.field.compare(registerField, Qt::CaseInsensitive) == 0
            && (p.op.isEmpty() || p.op == QLatin1String("=")))
            if (const auto k = wholeNumber(p.value))
                return k;
    }
    return std::nullopt;
}

} // namespace

QString RapLista::sql() const { return sqlOf(select, from, where, orderBy); }

QString RapRejestrUkrytyText()
{
    return QStringLiteral("Nie masz dostępu do rejestru kasowego wybranego w parametrze „Rejestr”. Wybierz inny "
                          "rejestr albo pozostaw ten parametr pusty (wydruk obejmie rejestry, do których masz "
                          "dostęp).");
}

QString RapPustaListaText(const QString &caption)
{
    return QStringLiteral("Okno „%1” nie pokazuje żadnych danych, więc nie ma czego drukować.").arg(caption);
}

QString RapBrakListyText(const QString &caption)
{
    return QStringLiteral("Wydruk listy drukuje to, co pokazuje okno „%1”, a tego okna nie ma. Otwórz okno „%1” i "
                          "wydrukuj jeszcze raz.")
        .arg(caption);
}

QString RapSelectNames(const QString &select)
{
    const QStringList items = SqlItems(select);
    QHash<QString, int> count;
    for (const QString &it : items)
        ++count[itemName(it).first.toCaseFolded()];
    QStringList out;
    for (const QString &it : items) {
        // Every column named outright: the engine's own naming of a column
        // of a bracketed join differs between versions.
        const auto p = plainColumn().match(it);
        if (p.hasMatch())
            out << it + QStringLiteral(" AS \"") + (count.value(p.captured(2).toCaseFolded()) > 1 ? it : p.captured(2))
                       + QLatin1Char('"');
        else
            out << it;
    }
    return out.join(QStringLiteral(", "));
}

QString RapOrderExpressions(const QString &orderBy, const QString &select)
{
    const QStringList items = SqlItems(select);
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)(\\s+.*)?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (const QString &part : SqlItems(orderBy)) {
        const auto m = numbered.match(part);
        const int column = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (column >= 1 && column <= items.size())
            out << itemName(items.at(column - 1)).second + m.captured(2);
        else
            out << part;
    }
    return out.join(QStringLiteral(", "));
}

RapZrodlo RapRecordSource(Database &db, const PrintJob &job, const RapZrodloFn &source)
{
    RapZrodlo z;
    try {
        z.naglowek = RepHeaderRead(&db);
        if (source)
            source(db, job, z);
    } catch (const Error &e) {
        z.sql.clear();
        z.params.clear();
        z.zapytanie = SetQuery();
        z.komunikat = e.error().description;
    }
    return z;
}

void RapZrodloDokument(Database &db, const PrintJob &we, RapZrodlo &z)
{
    QString where;
    if (!byNumber(z, we, "kadok", 3, "który dokument", where))
        return;
    const QString rodzaj = textOf(we.par(2));
    if (!rodzaj.isEmpty()) {
        where += QStringLiteral(" AND kadok.Inddok = ?");
        z.params << rodzaj;
    }
    const QDate data = dateOf(we.par(4));
    if (data.isValid()) {
        // The period of the document: its number may come again in another month.
        where += QStringLiteral(" AND kadok.rok = ? AND kadok.miesiac = ? AND kadok.data = ?");
        z.params << data.year() << data.month() << data;
    }
    keyedQuery(db, z, kDokSelect, kDokFrom, where, QString(), {QStringLiteral("kadok.rowid")},
               dokScope(wholeNumber(we.par(1))));
}

void RapZrodloRaport(Database &db, const PrintJob &we, RapZrodlo &z)
{
    QString where;
    if (!byNumber(z, we, "karap", 2, "który raport", where))
        return;
    const QDate data = dateOf(we.par(3));
    if (data.isValid()) {
        where += QStringLiteral(" AND karap.data = ?");
        z.params << data;
    }
    // A report and each of its documents.
    keyedQuery(db, z, kRapSelect + QStringLiteral(", ") + kRapDokSelect,
               QStringLiteral("karap INNER JOIN kadok ON karap.Indrka = kadok.Indrka AND karap.Numer = "
                              "kadok.Numrap LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk "
                              "LEFT JOIN swrka ON karap.Indrka = swrka.Indrka"),
               where, DocumentOrder(OrderScope::Register, QStringLiteral("kadok")),
               {QStringLiteral("karap.rowid"), QStringLiteral("kadok.rowid")},
               dokScope(wholeNumber(we.par(1))).table(QStringLiteral("karap"), *wholeNumber(we.par(1))));
}

namespace {

// A listing: the list's own query and its restrictions as the filter line;
// its rows keyed by `key` (the list's first source's rowid; none: taken in
// one read).
const RapLista *listing(Database &db, const PrintJob &job, const char *dataControl, const char *caption, RapZrodlo &z,
                        const char *key)
{
    const RapLista *q = lista(job, dataControl, caption, z);
    if (!q)
        return nullptr;
    z.params = q->params;
    if (key) {
        keyedQuery(db, z, q->select, q->from, q->where, q->orderBy, {QString::fromLatin1(key)}, q->scope);
    } else {
        z.sql = sqlOf(q->select, q->from, q->where, q->orderBy);
        z.zapytanie = SetQuery();
    }
    z.filtrOpis = QStringLiteral(" ") + q->filtrOpis;
    return q;
}

} // namespace

void RapZrodloListaDokumentow(Database &db, const PrintJob &job, RapZrodlo &z)
{
    listing(db, job, "dataKADOK", "Dokumenty kasowe", z, "kadok.rowid");
}

void RapZrodloListaRaportow(Database &db, const PrintJob &job, RapZrodlo &z)
{
    if (const RapLista *q = listing(db, job, "dataKARAP", "Raporty kasowe", z, "karap.rowid"))
        z.filtrOpis = QStringLiteral("Rejestr = ") + job.rejestrNazwa + QStringLiteral("  ") + q->filtrOpis;
}

void RapZrodloListaKontrahentow(Database &db, const PrintJob &job, RapZrodlo &z)
{
    listing(db, job, "dataSWKON", "Kontrahenci", z, "swkon.rowid");
}

void RapZrodloRozrachunki(Database &db, const PrintJob &job, RapZrodlo &z)
{
    // The sibling programs' invoices, a union of their tables: no row key,
    // so one read.
    listing(db, job, "dataKAROZ", "Rozrachunki", z, nullptr);
}

namespace {

// The contractors of the list, or only the chosen one (ParRap1) when
// "Zakres drukowania" is "Wskazany wiersz": the conditions and their values.
bool kontrahenci(const PrintJob &job, const RapLista &q, RapZrodlo &z, QString &where)
{
    where = q.where;
    z.params = q.params;
    if (zakres(job) == QLatin1String("Z")) {
        const auto kon = wholeNumber(job.par(1));
        if (!kon) {
            z.komunikat = QStringLiteral("Nie wskazano kontrahenta do wydruku: zaznacz wiersz listy kontrahentów.");
            return false;
        }
        where = (where.trimmed().isEmpty() ? QString() : QStringLiteral("(") + where + QStringLiteral(") AND "))
                + QStringLiteral("swkon.indkon = ?");
        z.params << *kon;
    }
    return true;
}

} // namespace

void RapZrodloKoperta(Database &db, const PrintJob &job, RapZrodlo &z)
{
    const RapLista *q = lista(job, "dataSWKON", "Kontrahenci", z);
    QString where;
    if (!q || !kontrahenci(job, *q, z, where))
        return;
    keyedQuery(db, z, q->select, q->from, where, q->orderBy, {QStringLiteral("swkon.rowid")}, q->scope);
}

void RapZrodloWizytowka(Database &db, const PrintJob &job, RapZrodlo &z)
{
    const RapLista *q = lista(job, "dataSWKON", "Kontrahenci", z);
    QString where;
    if (!q || !kontrahenci(job, *q, z, where))
        return;
    // The list's own sources are the contractors and their groups; its
    // conditions hold over this join too, its order as expressions. A row
    // per representative: the contractor's key and the representative's.
    keyedQuery(db, z, kKonSelect, kKonFrom, where, RapOrderExpressions(q->orderBy, q->select),
               {QStringLiteral("swkon.rowid"), QStringLiteral("swpko.rowid")},
               ChangeScope(q->scope)
                   .table(QStringLiteral("swkon"))
                   .table(QStringLiteral("swgko"))
                   .table(QStringLiteral("swpko")));
    z.filtrOpis = q->filtrOpis;
}

void RapZrodloDokumentyKasowe(Database &db, const PrintJob &job, RapZrodlo &z)
{
    // Every document of the cash book counts, also one whose contractor was
    // typed by hand (no contractor card: it prints the typed name), so the
    // totals equal the cash book's for the same choices. A document without
    // a card has no contractor group: with a group chosen it stays out.
    QString where;
    QString order;
    if (!parametry(job, z, where, order, QStringLiteral("kadok.Indrka")))
        return;
    // The number column sorts by period and the number's value: the
    // documents' own order (its numeric value equals Val's for every number
    // a template makes), which the index NumerOkres gives a register's
    // documents in, so the first rows come without sorting them all.
    if (order == QLatin1String("ORDER BY 4 ASC"))
        order = QStringLiteral("ORDER BY ") + DocumentOrder(OrderScope::Register, QStringLiteral("kadok"));
    else if (order == QLatin1String("ORDER BY 4 DESC"))
        order = QStringLiteral("ORDER BY ") + DocumentOrderDesc(OrderScope::Register, QStringLiteral("kadok"));
    const QString from = kDokFrom + QStringLiteral(" LEFT JOIN swkon ON kadok.Indkon = swkon.Indkon");
    keyedQuery(db, z, kDokSelect, from, where, polishOrder(db, order, kDokSelect, from),
               {QStringLiteral("kadok.rowid")},
               dokScope(chosenRegister(job, QStringLiteral("kadok.Indrka"))).table(QStringLiteral("swkon")));
}

void RapZrodloZestawienie(Database &db, const PrintJob &job, RapZrodlo &z)
{
    QString where = QStringLiteral("karap.Indrka = swrka.Indrka");
    QString order; // the summary keeps its own order
    if (!parametry(job, z, where, order, QStringLiteral("karap.Indrka")))
        return;
    keyedQuery(db, z, kRapSelect, QStringLiteral("karap, swrka"), where,
               DocumentOrder(OrderScope::Register, QStringLiteral("karap")), {QStringLiteral("karap.rowid")}, [&] {
                   ChangeScope s;
                   if (const auto k = chosenRegister(job, QStringLiteral("karap.Indrka")))
                       s.table(QStringLiteral("karap"), *k);
                   else
                       s.table(QStringLiteral("karap"));
                   return s.table(QStringLiteral("swrka"));
               }());
}

} // namespace lumo
