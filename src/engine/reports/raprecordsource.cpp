#include "engine/reports/raprecordsource.h"

#include "engine/reports/repstyle.h"

#include "core/apperror.h"
#include "core/database.h"
#include "engine/reports/repparam.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <utility>

namespace lumo {

namespace {

RapListy &listy()
{
    static RapListy l;
    return l;
}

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
const QString kKonFrom = QStringLiteral(
    "swgko INNER JOIN (swkon LEFT JOIN swpko ON swkon.Indkon = swpko.Indkon) ON swgko.indgko = swkon.indgko");

bool among(const QString &s, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (s == QLatin1String(n))
            return true;
    return false;
}

// Splits at the commas outside brackets and quoted texts.
QStringList splitItems(const QString &text)
{
    QStringList out;
    int depth = 0;
    QChar quote;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            out << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    const QString last = text.mid(start).trimmed();
    if (!last.isEmpty() || !out.isEmpty())
        out << last;
    return out;
}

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

struct Lista {
    const char *data;
    const char *caption;
};

std::optional<RapLista> lista(const Lista &l, RapZrodlo &z)
{
    std::optional<RapLista> out;
    if (listy())
        out = listy()(QString::fromLatin1(l.data));
    if (!out)
        z.komunikat = QStringLiteral("Wydruk listy drukuje to, co pokazuje okno „%1”, a tego okna nie ma. Otwórz "
                                     "okno „%1” i wydrukuj jeszcze raz.")
                          .arg(QString::fromUtf8(l.caption));
    return out;
}

const Lista kLDok{"dataKADOK", "Dokumenty kasowe"};
const Lista kLRap{"dataKARAP", "Raporty kasowe"};
const Lista kLKon{"dataSWKON", "Kontrahenci"};
const Lista kLRoz{"dataKAROZ", "Rozrachunki"};

// The first parameter's value of the open print dialog ("Zakres drukowania").
QString zakres()
{
    const RepParamTable &t = RapParametry();
    return t.last() >= 1 ? textOf(t.at(1).value) : QString();
}

// One document or report of a table, chosen by its register (ParRap1) and
// number (ParRap `numer`): the conditions and their values; false, with the
// message, when either is missing.
bool byNumber(RapZrodlo &z, const RapWejscie &we, const char *table, int numer, const char *what, QString &where)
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
bool parametry(RapZrodlo &z, QString &where, QString &order)
{
    if (!RepParamExists())
        return true;
    const RepWhere w = RepParamWhere();
    if (!w.ok) {
        z.komunikat = w.message;
        return false;
    }
    if (!w.where.trimmed().isEmpty())
        where += QStringLiteral(" AND ") + w.where;
    z.params = w.values;
    order = w.order;
    z.filtrOpis = w.description;
    return true;
}

void build(Database &db, const QString &n, const RapWejscie &we, RapZrodlo &z)
{
    Q_UNUSED(db)
    if (among(n, {"rapDOKKP1", "rapDOKKP2", "rapDOKKP3"})) {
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
        z.sql = sqlOf(kDokSelect, kDokFrom, where, QString());
        return;
    }
    if (n.startsWith(QLatin1String("rapDOKRK")) && n.size() == 9 && n.at(8) >= QLatin1Char('1')
        && n.at(8) <= QLatin1Char('6')) {
        QString where;
        if (!byNumber(z, we, "karap", 2, "który raport", where))
            return;
        const QDate data = dateOf(we.par(3));
        if (data.isValid()) {
            where += QStringLiteral(" AND karap.data = ?");
            z.params << data;
        }
        z.sql = sqlOf(kRapSelect + QStringLiteral(", ") + kRapDokSelect,
                      QStringLiteral("karap INNER JOIN kadok ON karap.Indrka = kadok.Indrka AND karap.Numer = "
                                     "kadok.Numrap LEFT JOIN swopk ON kadok.Indopk = swopk.Indopk "
                                     "LEFT JOIN swrka ON karap.Indrka = swrka.Indrka"),
                      where, QStringLiteral("kadok.Rok, kadok.Miesiac, Val(kadok.Numer), kadok.Numer"));
        return;
    }
    if (among(n, {"rapKADOK1", "rapKADOK2", "rapKADOK3", "rapKADOK4", "rapKADOK6", "rapKARAP1", "rapSWKON1",
                  "rapSWKON2", "rapSWKON3", "rapSWKON4", "rapKAROZ1"})) {
        const Lista &l = n.startsWith(QLatin1String("rapKADOK"))   ? kLDok
                         : n.startsWith(QLatin1String("rapKARAP")) ? kLRap
                         : n.startsWith(QLatin1String("rapSWKON")) ? kLKon
                                                                   : kLRoz;
        const auto q = lista(l, z);
        if (!q)
            return;
        z.sql = sqlOf(q->select, q->from, q->where, q->orderBy);
        z.params = q->params;
        z.filtrOpis = &l == &kLRap
                          ? QStringLiteral("Rejestr = ") + we.rejestrNazwa + QStringLiteral("  ") + q->filtrOpis
                          : QStringLiteral(" ") + q->filtrOpis;
        return;
    }
    if (among(n, {"rapKOKON1", "rapWIKON1", "rapWIKON2"})) {
        const auto q = lista(kLKon, z);
        if (!q)
            return;
        QString where = q->where;
        z.params = q->params;
        if (zakres() == QLatin1String("Z")) {
            const auto kon = wholeNumber(we.par(1));
            if (!kon) {
                z.komunikat = QStringLiteral("Nie wskazano kontrahenta do wydruku: zaznacz wiersz listy kontrahentów.");
                return;
            }
            where = (where.trimmed().isEmpty() ? QString() : QStringLiteral("(") + where + QStringLiteral(") AND "))
                    + QStringLiteral("swkon.indkon = ?");
            z.params << *kon;
        }
        if (n == QLatin1String("rapKOKON1")) {
            z.sql = sqlOf(q->select, q->from, where, q->orderBy);
        } else {
            // The list's own sources are the contractors and their groups; its
            // conditions hold over this join too, its order as expressions.
            z.sql = sqlOf(kKonSelect, kKonFrom, where, RapOrderExpressions(q->orderBy, q->select));
            z.filtrOpis = q->filtrOpis;
        }
        return;
    }
    if (n.startsWith(QLatin1String("rapRPDOK")) && n.size() == 9 && n.at(8) >= QLatin1Char('1')
        && n.at(8) <= QLatin1Char('5')) {
        // Documents without a contractor are not part of these reports.
        QString where = QStringLiteral("kadok.Indkon = swkon.Indkon");
        QString order;
        if (!parametry(z, where, order))
            return;
        // The number column sorts by period and the number's value.
        if (order == QLatin1String("ORDER BY 4 ASC"))
            order = QStringLiteral("ORDER BY kadok.rok, kadok.miesiac, Val(kadok.numer)");
        else if (order == QLatin1String("ORDER BY 4 DESC"))
            order = QStringLiteral("ORDER BY kadok.rok DESC, kadok.miesiac DESC, Val(kadok.numer) DESC");
        z.sql = sqlOf(kDokSelect, kDokFrom + QStringLiteral(", swkon"), where, QString());
        if (!order.isEmpty())
            z.sql += QLatin1Char(' ') + order;
        return;
    }
    if (n == QLatin1String("rapKAZRK1")) {
        QString where = QStringLiteral("karap.Indrka = swrka.Indrka");
        QString order; // the summary keeps its own order
        if (!parametry(z, where, order))
            return;
        z.sql = sqlOf(kRapSelect, QStringLiteral("karap, swrka"), where,
                      QStringLiteral("karap.rok, karap.miesiac, Val(karap.numer), karap.numer"));
        return;
    }
}

} // namespace

QString RapLista::sql() const { return sqlOf(select, from, where, orderBy); }

RapListy setRapListy(RapListy source) { return std::exchange(listy(), std::move(source)); }

QString RapDesigner(const QString &n)
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const char *own :
             {"rapDOKKP1", "rapDOKKP2", "rapDOKKP3", "rapKADOK1", "rapKADOK2", "rapKADOK3", "rapKADOK4", "rapKADOK6",
              "rapKAZRK1", "rapDOKRK1", "rapDOKRK2", "rapDOKRK3", "rapDOKRK4", "rapDOKRK5", "rapDOKRK6", "rapKARAP1",
              "rapWIKON1", "rapKOKON1", "rapSWKON1", "rapSWKON2", "rapSWKON3", "rapSWKON4", "rapKAROZ1"})
            m.insert(QString::fromLatin1(own), QString::fromLatin1(own));
        for (int i = 1; i <= 5; ++i)
            m.insert(QStringLiteral("rapRPDOK%1").arg(i), QStringLiteral("rapKADOK%1").arg(i));
        m.insert(QStringLiteral("rapWIKON2"), QStringLiteral("rapWIKON1"));
        return m;
    }();
    return map.value(n);
}

QString RapBrakSzablonuText(const QString &szablon)
{
    return QStringLiteral("Szablon wydruku „%1” nie jest częścią tego programu: nie ma czego drukować.").arg(szablon);
}

QString RapSelectNames(const QString &select)
{
    const QStringList items = splitItems(select);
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
    const QStringList items = splitItems(select);
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)(\\s+.*)?$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (const QString &part : splitItems(orderBy)) {
        const auto m = numbered.match(part);
        const int column = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (column >= 1 && column <= items.size())
            out << itemName(items.at(column - 1)).second + m.captured(2);
        else
            out << part;
    }
    return out.join(QStringLiteral(", "));
}

RapZrodlo RapRecordSource(Database &db, const QString &szablon, const RapWejscie &we)
{
    RapZrodlo z;
    if (RapDesigner(szablon).isEmpty()) {
        z.komunikat = RapBrakSzablonuText(szablon);
        return z;
    }
    z.naglowek = RepHeaderRead(&db);
    try {
        build(db, szablon, we, z);
    } catch (const Error &e) {
        z.sql.clear();
        z.params.clear();
        z.komunikat = e.error().description;
    }
    return z;
}

} // namespace lumo
