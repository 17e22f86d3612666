/*
 * Turns recordset values into the texts the forms show, with commas for decimal points, dd.MM.yyyy
 * dates and Prawda/Fałsz. The schema's field type chooses the text where it is known, and
 * otherwise the QVariant's own type does. Also checks a recordset's values against the schema's
 * required and zero-length rules, parses "month.year" period texts, and looks up a document date's
 * period in dboko. Reads the value of the row next to the current one and puts the recordset back
 * where it was.
 */
#include "core/recordhelpers.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordset.h"
#include "core/schema.h"
#include "core/sqlfunctions.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <limits>

namespace lumo {

namespace RecordTexts {
QString requiredField(const QString &displayName)
{
    return QStringLiteral("Wymagane jest wprowadzenie danych do pola [") + displayName
           + QStringLiteral("]. Wprowadź dane i spróbuj ponownie.");
}

QString emptyField(const QString &displayName)
{
    return QStringLiteral("Pole [") + displayName
           + QStringLiteral("] nie może być puste. Wprowadź dane i spróbuj ponownie.");
}

QString periodNotDefined()
{
    return QStringLiteral("Data dokumentu nie należy do zdefiniowanych okresów obliczeniowych bazy. "
                          "Zmień datę lub zdefiniuj okres obliczeniowy dla podanej daty. "
                          "Definicja okresów obliczeniowych - patrz: menu Słownik polecenie Okresy obliczeniowe.");
}
} // namespace RecordTexts

namespace {

// Both an invalid QVariant and a null one count as Null.
bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

bool isEmptyText(const QVariant &v)
{
    // Only a non-null QString of length zero is empty text; no other type ever is.
    return !isNullValue(v) && v.metaType().id() == QMetaType::QString && v.toString().isEmpty();
}

// "kadok.Numer" names its table; a plain name belongs to the recordset's table.
void splitFieldName(const Recordset &rs, const QString &field, QString &table, QString &name)
{
    // The last dot splits, so "a.b.c" gives table "a.b" and name "c". A leading dot (dot 0) leaves
    // ".x" a plain name of the recordset's table.
    const int dot = field.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        table = field.left(dot);
        name = field.mid(dot + 1);
    } else {
        table = rs.table();
        name = field;
    }
}

QString numberText(double d)
{
    // Fifteen significant digits hide binary noise, so 0.1+0.2 prints "0,3". A value of 1e20 or
    // more comes out in exponent form ("1e+20").
    QString s = QString::number(d, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

QString dateTimeText(const QDateTime &dt)
{
    // A time of exactly midnight is shown as the date alone, so a stored 00:00:00 never shows its
    // time.
    if (dt.time() == QTime(0, 0))
        return dateText(dt.date());
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The general text of a value whose field type is not known.
QString generalText(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return numberText(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("Prawda") : QStringLiteral("Fałsz");
    case QMetaType::QDate: return dateText(v.toDate());
    case QMetaType::QDateTime: return dateTimeText(v.toDateTime());
    default:
        // Currency is a registered custom type, not a fixed QMetaType id, so it is matched here
        // rather than by a case label.
        if (v.metaType() == QMetaType::fromType<Currency>()) {
            QString s = v.value<Currency>().toPlainString();
            return s.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        return v.toString();
    }
}

QDate storedDate(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Stored text is read from its first ten characters as yyyy-MM-dd. Text that fails gives an
    // invalid date, which dateText prints as an empty string.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QDateTime storedDateTime(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString();
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Without a full timestamp the text is tried as a date at the start of its day; if neither
    // parses, the result is invalid.
    if (!dt.isValid())
        dt = QDate::fromString(s.left(10), Qt::ISODate).startOfDay();
    return dt;
}

// A whole number rounded half to even into [lo, hi]; false when it does not fit.
template <class T>
bool roundInto(double v, T &out)
{
    if (!std::isfinite(v))
        return false;
    // Half to even, so 2.5 becomes 2 and 3.5 becomes 4.
    const double r = std::nearbyint(v); // the default rounding mode: half to even
    // The range is compared as a double before the cast, so a value outside T's range leaves out
    // unchanged. For a quint8, 256 returns false.
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        return false;
    out = T(r);
    return true;
}

} // namespace

QString FieldCheckMessage(const FieldCheck &c)
{
    const FieldDef *f = SchemaField(c.table, c.field);
    // A field the schema does not know is named by its raw field name.
    const QString name = f ? f->displayName() : c.field;
    switch (c.problem) {
    case FieldProblem::Required: return RecordTexts::requiredField(name);
    case FieldProblem::ZeroLength: return RecordTexts::emptyField(name);
    // Any other problem carries its own description.
    default: return c.description;
    }
}

QString RstCheckText(const Recordset &rs, const QString &table)
{
    const TableDef *t = SchemaTable(table);
    if (!t)
        throw Error(ErrNo::TableNotFound, QStringLiteral("DAO.Database"),
                    QStringLiteral("Nie można odnaleźć tabeli '%1'.").arg(table));
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const QString name = rs.fieldName(i);
        const FieldDef *f = t->field(name);
        if (!f)
            throw Error(ErrNo::FieldNotFound, QStringLiteral("DAO.Recordset"),
                        QStringLiteral("Tabela '%1' nie ma pola '%2'.").arg(t->name, name));
        // Autonumber fields are passed over. The check returns at the first Required or ZeroLength
        // problem and ignores the other kinds.
        if (f->type == OldType::AutoNumber)
            continue;
        const FieldCheck c = SchemaCheckValue(*t, *f, rs.value(i));
        if (c.problem == FieldProblem::Required || c.problem == FieldProblem::ZeroLength)
            return FieldCheckMessage(c);
    }
    return QString();
}

QVariant RstToText(const Recordset &rs, const QString &field)
{
    QString table, name;
    splitFieldName(rs, field, table, name);
    try {
        // The value is read by the name as given; the split only serves the schema lookup.
        const QVariant v = rs.value(field);
        if (isNullValue(v))
            return QString();
        const FieldDef *f = table.isEmpty() ? nullptr : SchemaField(table, name);
        if (!f)
            return generalText(v);
        switch (f->type) {
        case OldType::Text:
        // Text comes back unchanged and YesNo as the number 1 or 0, which is why the result is a
        // QVariant and not a QString.
        case OldType::Memo: return v;
        case OldType::YesNo: return v.toBool() ? 1 : 0;
        case OldType::Currency: return generalText(QVariant::fromValue(*StoredMoney(v)));
        case OldType::Date: return dateText(storedDate(v));
        case OldType::DateTime: return dateTimeText(storedDateTime(v));
        default: return generalText(v);
        }
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("RstToText(") + table + QLatin1Char('.') + name + QLatin1Char(')'), e);
        return QString();
    }
}

QString ValueText(const QVariant &v) { return isNullValue(v) ? QString() : generalText(v); }

QVariant NullIfEmpty(const QVariant &value) { return isEmptyText(value) ? QVariant() : value; }

void OkresParse(const QVariant &period, quint8 &month, qint16 &year)
{
    // Null clears both outputs to 0, but text with no dot after its first character leaves them as
    // they were.
    if (isNullValue(period)) {
        month = 0;
        year = 0;
        return;
    }
    const QString text = period.toString();
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return;
    // Each part is rounded on its own, and a part that does not fit leaves its output unchanged.
    // For example, "3.70000" sets month 3 but leaves year alone, since 70000 exceeds qint16.
    roundInto(SqlVal(text.left(dot)), month);
    roundInto(SqlVal(text.mid(dot + 1)), year);
}

bool OkresCheck(Database &db, const QVariant &documentDate, qint16 &year, quint8 &month)
{
    QDate d;
    if (!isNullValue(documentDate)) {
        if (documentDate.metaType().id() == QMetaType::QDate || documentDate.metaType().id() == QMetaType::QDateTime)
            d = storedDate(documentDate);
        else
            d = QDate::fromString(SqlDateValue(documentDate.toString()), Qt::ISODate);
    }
    // year and month are in-out: a valid date overwrites them (2024-03-15 gives 2024 and 3), while
    // a Null or unparsable date keeps the caller's values for the lookup.
    if (d.isValid()) {
        year = qint16(d.year());
        month = quint8(d.month());
    }
    return db.scalar(QStringLiteral("SELECT 1 FROM dboko WHERE Rok = ? AND Miesiac = ?"), {int(year), int(month)})
        .isValid();
}

QVariant RstNeighbourValue(Recordset &rs, const QString &field)
{
    // Each step that fails is passed over and the next one runs.
    auto attempt = [](auto &&step) {
        try {
            step();
        } catch (const Error &) {
        }
    };
    QVariant v;
    // Each move and read may fail on its own without stopping the ones after it, so the position
    // may not be restored.
    attempt([&] { rs.moveNext(); });
    if (!rs.eof()) {
        attempt([&] { v = rs.value(field); });
        attempt([&] { rs.movePrevious(); });
        return v;
    }
    // After moveNext hit EOF, the first movePrevious comes back to the starting row and the second
    // reaches the row before it.
    attempt([&] { rs.movePrevious(); });
    attempt([&] { rs.movePrevious(); });
    if (!rs.bof()) {
        attempt([&] { v = rs.value(field); });
        attempt([&] { rs.moveNext(); });
        return v;
    }
    // The result is invalid when the current row is the only one.
    return QVariant();
}

} // namespace lumo
