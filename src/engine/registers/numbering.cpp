#include "engine/registers/numbering.h"

#include "core/apperror.h"
#include "core/database.h"
#include "engine/registers/documentorder.h"
#include "platform/busy.h"

namespace lumo {

namespace {

// The numbered tables this module knows. A caller's table names only pick
// from these lists; the SQL is built from the names written here.
const char *const kDocumentTables[] = {"kadok", "karap"};
struct RegisterTable {
    const char *table;
    const char *keyColumn; // "ind" followed by the last three letters of the table
};
const RegisterTable kRegisterTables[] = {{"swrka", "indrka"}};
const char *const kDateColumns[] = {"data"};

const QString kFailure = QStringLiteral("?");
const QString kBadDate = QStringLiteral("? - Błędna data");

template <size_t N>
QString known(const char *const (&names)[N], const QString &name, const char *what)
{
    for (const char *n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(n);
    Raise(ErrNo::TableNotFound,
          QStringLiteral("Numeracja nie obsługuje %1 \"%2\".").arg(QString::fromUtf8(what), name));
}

const RegisterTable &knownRegister(const QString &registerTable)
{
    for (const RegisterTable &r : kRegisterTables)
        if (registerTable.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0)
            return r;
    Raise(ErrNo::TableNotFound, QStringLiteral("Numeracja nie obsługuje tabeli rejestrów \"%1\".").arg(registerTable));
}

// The names of one numbered document table, checked against the known ones.
struct Names {
    QString doc;  // document table
    QString key;  // register key column
    QString date; // date column
};

Names names(const QString &docTable, const QString &registerTable, const QString &dateColumn = {})
{
    Names n;
    n.doc = known(kDocumentTables, docTable, "tabeli");
    n.key = QString::fromLatin1(knownRegister(registerTable).keyColumn);
    if (!dateColumn.isNull())
        n.date = known(kDateColumns, dateColumn, "kolumny daty");
    return n;
}

// A register key as a whole number; a value that is none is a type mismatch.
qint64 wholeKey(const QVariant &key)
{
    bool ok = false;
    const qint64 k = key.toLongLong(&ok);
    if (!ok)
        Raise(ErrNo::TypeMismatch, QStringLiteral("Niezgodność typów: klucz rejestru."));
    return k;
}

bool isNullKey(const QVariant &key) { return !key.isValid() || key.isNull(); }

QDate storedDate(const QVariant &v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }

bool flag(const QVariant &v) { return v.isValid() && !v.isNull() && v.toLongLong() != 0; }

// An error of numbering: into *errors when the caller reports it itself
// once its work is over (a save holding the write lock), else reported now.
void report(QList<DeferredError> *errors, const QString &label, const Error &e)
{
    if (errors)
        errors->append({label, e.error()});
    else
        ErrorReport(label, e);
}

// A message for the user, into *komunikat when the caller wants it.
void tell(MessageRequest *komunikat, const QString &text, MsgIcon icon)
{
    if (!komunikat)
        return;
    *komunikat = MessageRequest();
    komunikat->text = text;
    komunikat->icon = icon;
}

// The last number of the date's period under the register's settings s.
// Empty text on a failure that was already shown or reported.
QString lastNumber(Database &db, const QString &docTable, const QString &registerTable, const QString &dateColumn,
                   qint64 registerKey, const QDate &date, qint64 &lastNo, QDate &lastDate, const NumerSzablon &s,
                   MessageRequest *komunikat, QList<DeferredError> *errors)
{
    try {
        const Names n = names(docTable, registerTable, dateColumn);
        QString where = QStringLiteral(" WHERE %1 = ? AND rok = ?").arg(n.key);
        QVariantList params{registerKey, date.isValid() ? date.year() : 0};
        if (s.NumMiesieczna) {
            if (!date.isValid() || date.month() <= 0) {
                tell(komunikat, NumeracjaTexts::brakDaty(), MsgIcon::Information);
                return QString();
            }
            where += QStringLiteral(" AND miesiac = ?");
            params << date.month();
        }
        Statement st(db, QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %1 DESC LIMIT 1")
                             .arg(NumberValue(), n.date, n.doc, where));
        st.bindAll(params);
        QDate formatDate = date;
        if (st.step()) {
            lastNo = st.value(0).toLongLong();
            lastDate = storedDate(st.value(1));
            formatDate = lastDate;
        } else {
            lastNo = 0;
            lastDate = NumerBrakDaty();
        }
        return NumberUtworz(lastNo, formatDate, s.NumSzablon);
    } catch (const Error &e) {
        report(errors, QStringLiteral("NumerOstatni:%1:%2:%3").arg(docTable, registerTable, dateColumn), e);
        return QString();
    }
}

} // namespace

namespace NumeracjaTexts {
QString brakDaty()
{
    return QStringLiteral("Brak daty dokumentu. Przy numeracji miesięcznej wymagane "
                          "jest wprowadzenie daty wystawienia dokumentu.");
}
QString brakDefinicji()
{
    return QStringLiteral("Brak definicji sposobu numeracji. Zdefiniuj sposób numeracji - "
                          "menu Narzędzia polecenie Parametry rejestru.");
}
QString szablonZaDlugi(const QString &najdluzszy)
{
    return QStringLiteral("Postać numeru jest za długa: numer może mieć najwyżej %1 znaków, a w okresie numeracji "
                          "(do %2 dokumentów) numer utworzony według tej postaci miałby ich do %3, na przykład "
                          "\"%4\". Skróć tekst albo usuń jeden ze składników numeru i spróbuj ponownie.")
        .arg(NumerDlugoscMax)
        .arg(QStringLiteral("99 999"))
        .arg(najdluzszy.size())
        .arg(najdluzszy);
}
QString tekstZNumerem()
{
    return QStringLiteral("Tekst w postaci numeru nie może zawierać słowa \"Numer\": program wstawiłby w jego miejsce "
                          "numer dokumentu. Zmień tekst i spróbuj ponownie.");
}
QString numerZaDlugi(const QString &numer)
{
    return QStringLiteral("Nie można nadać następnego numeru: numer \"%1\" miałby %2 znaków, a numer w rejestrze "
                          "kasowym może mieć najwyżej %3 znaków. Numeracja tego rejestru nie mieści się już w tym "
                          "okresie. Załóż rejestr kasowy z krótszą postacią numeru (menu Narzędzia, polecenie "
                          "Kreator rejestrów kasowych) i wprowadzaj dokumenty w nim.")
        .arg(numer)
        .arg(numer.size())
        .arg(NumerDlugoscMax);
}
} // namespace NumeracjaTexts

QString NumerNajdluzszy(const QString &templ)
{
    return NumberUtworz(NumerLicznikMax, QDate(QDate::currentDate().year(), 12, 31), templ);
}

QString NumerSzablonOdmowa(const QString &templ)
{
    if (templ.count(QLatin1String("Numer")) > 1)
        return NumeracjaTexts::tekstZNumerem();
    const QString najdluzszy = NumerNajdluzszy(templ);
    if (najdluzszy.size() > NumerDlugoscMax)
        return NumeracjaTexts::szablonZaDlugi(najdluzszy);
    return QString();
}

QDate NumerBrakDaty() { return QDate(2000, 12, 31); }

bool NumerBledny(const QString &number) { return number == kFailure || number.startsWith(QLatin1String("? - ")); }

bool NumerSzablonPoprawny(const QString &templ) { return templ.contains(QLatin1String("Numer")); }

bool NumerSzablonOdczyt(Database &db, const QString &registerTable, const QVariant &registerKey, NumerSzablon &s,
                        QList<DeferredError> *errors)
{
    if (isNullKey(registerKey))
        return false;
    try {
        const RegisterTable &r = knownRegister(registerTable);
        Statement st(db, QStringLiteral("SELECT NumSzablon, NumMiesieczna, NumEdycja, NumAuto "
                                        "FROM %1 WHERE %2 = ?")
                             .arg(QLatin1String(r.table), QLatin1String(r.keyColumn)));
        st.bind(1, wholeKey(registerKey));
        if (!st.step()) {
            s.NumSzablon = QStringLiteral("Numer");
            return false;
        }
        s.NumSzablon = st.value(0).toString();
        s.NumMiesieczna = flag(st.value(1));
        s.NumEdycja = flag(st.value(2));
        s.NumAuto = flag(st.value(3));
        // A template without "Numer" cannot number anything (the search for a
        // free number would never end): it counts as no numbering defined.
        return !s.NumSzablon.isEmpty() && NumerSzablonPoprawny(s.NumSzablon);
    } catch (const Error &e) {
        report(errors, QStringLiteral("NumerSzablonOdczyt:") + registerTable, e);
        return false;
    }
}

QString NumberUtworz(qint64 number, const QDate &date, const QString &templ)
{
    // Plain text work: nothing here fails but a date the template needs.
    const bool needsMonth = templ.contains(QStringLiteral("/Miesiąc"));
    const bool needsYear = templ.contains(QLatin1String("/Rok[4]")) || templ.contains(QLatin1String("/Rok[2]"));
    if ((needsMonth && (!date.isValid() || date.month() <= 0)) || (needsYear && (!date.isValid() || date.year() <= 0)))
        return kBadDate;
    QString s = templ;
    s.replace(QLatin1String("Numer"), QString::number(number));
    if (s.contains(QStringLiteral("/Miesiąc")))
        s.replace(QStringLiteral("Miesiąc"), QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')));
    if (s.contains(QLatin1String("/Rok[4]")))
        s.replace(QLatin1String("Rok[4]"), QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
    if (s.contains(QLatin1String("/Rok[2]")))
        s.replace(QLatin1String("Rok[2]"), QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0')));
    return s;
}

QString NumerOstatni(Database &db, const QString &docTable, const QString &registerTable, const QString &dateColumn,
                     qint64 registerKey, const QDate &date, qint64 &lastNo, QDate &lastDate, MessageRequest *komunikat,
                     QList<DeferredError> *errors)
{
    NumerSzablon s;
    if (!NumerSzablonOdczyt(db, registerTable, registerKey, s, errors)) {
        tell(komunikat, NumeracjaTexts::brakDefinicji(), MsgIcon::Exclamation);
        return QString();
    }
    return lastNumber(db, docTable, registerTable, dateColumn, registerKey, date, lastNo, lastDate, s, komunikat,
                      errors);
}

QString NumerNastepny(Database &db, const QString &docTable, const QString &registerTable, const QString &dateColumn,
                      qint64 registerKey, const QDate &date, MessageRequest *komunikat, QList<DeferredError> *errors)
{
    // One read of the database for the whole search: the numbers it sees stay
    // the same, and the file is not locked again for every candidate. A
    // guard works inside the caller's transaction (as a savepoint) as well as
    // outside one. Nothing is written, so leaving it undoes nothing.
    try {
        Transaction snapshot(db);
        NumerSzablon s;
        if (!NumerSzablonOdczyt(db, registerTable, registerKey, s, errors))
            return kFailure;
        if (!s.NumAuto)
            return QString();
        qint64 last = 0;
        QDate lastDate;
        // A failed look-up of the last number (already shown or reported)
        // must not restart the numbering at 1.
        if (lastNumber(db, docTable, registerTable, dateColumn, registerKey, date, last, lastDate, s, komunikat, errors)
                .isEmpty())
            return kFailure;
        const Names n = names(docTable, registerTable);
        Statement exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND Numer = ? LIMIT 1").arg(n.doc, n.key));
        // The template holds "Numer", so every candidate differs and grows:
        // the search ends after at most as many steps as the register has rows.
        for (qint64 next = last + 1;; ++next) {
            const QString candidate = NumberUtworz(next, date, s.NumSzablon);
            if (NumerBledny(candidate))
                return kFailure;
            exists.reset();
            exists.bind(1, registerKey);
            exists.bind(2, candidate);
            if (exists.step())
                continue;
            // A number the column cannot hold is said, never cut.
            if (candidate.size() > NumerDlugoscMax) {
                tell(komunikat, NumeracjaTexts::numerZaDlugi(candidate), MsgIcon::Exclamation);
                return kFailure;
            }
            return candidate;
        }
    } catch (const Error &) {
        return kFailure;
    }
}

QString NumerOstatniKartoteki(Database &db, const QString &docTable, const QString &registerTable,
                              const QString &dateColumn, qint64 registerKey, QDate &lastDate,
                              QList<DeferredError> *errors)
{
    try {
        const Names n = names(docTable, registerTable, dateColumn);
        // The register's last row in document order.
        Statement st(db, QStringLiteral("SELECT Numer, %1 FROM %2 WHERE %3 = ? ORDER BY %4 LIMIT 1")
                             .arg(n.date, n.doc, n.key, DocumentOrderDesc()));
        st.bind(1, registerKey);
        if (!st.step()) {
            lastDate = NumerBrakDaty();
            return QString();
        }
        lastDate = storedDate(st.value(1));
        return st.value(0).toString();
    } catch (const Error &e) {
        report(errors, QStringLiteral("NumerOstatniKartoteki:%1:%2:%3").arg(docTable, registerTable, dateColumn), e);
        return QString();
    }
}

bool PustaKartoteka(Database &db, const QString &table, const QString &registerTable, const QVariant &registerKey,
                    qint64 &count)
{
    if (isNullKey(registerKey))
        return true;
    BusyCursor wait;
    try {
        const Names n = names(table, registerTable);
        const qint64 rows =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(n.doc, n.key), {wholeKey(registerKey)})
                .toLongLong();
        if (rows == 0)
            return true;
        count = rows;
        return false;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("ModPrgFun:PustaKartoteka:") + table, e);
        return false;
    }
}

bool NumerKlucz(Database &db, const QString &docTable, const QString &registerTable, const QVariant &registerKey,
                const QString &number, QString &key)
{
    try {
        const Names n = names(docTable, registerTable);
        Statement st(db, QStringLiteral("SELECT rok, miesiac, %1 FROM %2 WHERE %3 = ? AND Numer = ? LIMIT 1")
                             .arg(NumberValue(), n.doc, n.key));
        st.bindAll({wholeKey(registerKey), number});
        if (!st.step())
            return false;
        const QString k = st.value(0).toString() + (QStringLiteral("0") + st.value(1).toString()).right(2)
                          + (QStringLiteral("00000") + QString::number(st.value(2).toLongLong())).right(5);
        if (k.size() != 11)
            return false;
        key = k;
        return true;
    } catch (const Error &) {
        return false;
    }
}

} // namespace lumo
