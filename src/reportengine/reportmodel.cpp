/*
 * Implements the report model: name look-ups over sections and objects, the copied row table,
 * binding rows, and the text a value prints as. Each bind checks the layout's fields against the
 * data, stores a row source (a copied RowTable or a shared RowSet behind the local RowSource
 * classes), and drops the cached full table and the laid-out pages so the next pages() lays out
 * afresh. value(), rows(), readRows() and column() all read through readers opened on that source.
 * While the pages are laid out, the layout sets currentRows, and value() reads from it instead of
 * opening its own reader. FormatValue turns a cell into its printed text from the format and the
 * field's kind.
 */
#include "reportengine/reportmodel.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordset.h"
#include "engine/reports/expopcje.h"
#include "reportengine/reportlayout.h"
#include "reportengine/rowset.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace lumo::report {

// Where a report's rows come from.
class RowSource {
public:
    virtual ~RowSource() = default;
    // A reader of the named layout fields from row `from` on.
    virtual std::unique_ptr<RowReader> read(const Report &r, const QStringList &names, int from) = 0;
    virtual int count() = 0;
    // Only the table source overrides this. A null result tells rows() and column() that the rows
    // sit in a set and must be read through a reader.
    virtual const RowTable *table() const { return nullptr; }
};

namespace {

// Reads straight from a RowTable it does not own, so the table must outlive the reader. Every row
// stays held, which is why keepFrom does nothing and first is always 0.
class TableReader final : public RowReader {
public:
    explicit TableReader(const RowTable &t) : m_t(t) {}
    bool has(int row) override { return row >= 0 && row < m_t.rowCount(); }
    const QVariant &at(int row, int column) const override { return m_t.at(row, column); }
    void keepFrom(int) override {}
    int first() const override { return 0; }
    int column(const QString &name) const override { return m_t.column(name); }

private:
    const RowTable &m_t;
};

class TableSource final : public RowSource {
public:
    explicit TableSource(RowTable t) : m_t(std::move(t)) {}
    // The report, names and start row are ignored: the reader covers the whole table, with rows
    // numbered from 0 and the table's own columns.
    std::unique_ptr<RowReader> read(const Report &, const QStringList &, int) override
    {
        return std::make_unique<TableReader>(m_t);
    }
    int count() override { return m_t.rowCount(); }
    const RowTable *table() const override { return &m_t; }

private:
    RowTable m_t;
};

// Shares the RowSet with anyone else holding it, such as callers of rowSet(). Reads and counts go
// straight to the set.
class SetSource final : public RowSource {
public:
    explicit SetSource(std::shared_ptr<const RowSet> set) : m_set(std::move(set)) {}
    std::unique_ptr<RowReader> read(const Report &r, const QStringList &names, int from) override
    {
        return m_set->read(r, names, from);
    }
    int count() override { return m_set->count(); }
    const std::shared_ptr<const RowSet> &set() const { return m_set; }

private:
    std::shared_ptr<const RowSet> m_set;
};

} // namespace

QVariant FormatContext::value(const QString &field) const { return report.value(row, field); }

ReportObject *Section::findObject(const QString &n) const
{
    for (auto &o : objects)
        if (o->name == n)
            return o.get();
    return nullptr;
}

// The comparison ignores case, so of two names differing only in case, the first wins.
int RowTable::column(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Drops every row, so the columns must be set before any appendRow.
void RowTable::setColumns(const QStringList &names)
{
    m_names = names;
    m_cells.clear();
    m_rows = 0;
}

// Cells are stored row after row, one per column. A short list is padded with Null and extra
// values are dropped: with 3 columns, {a, b} is stored as a, b, Null.
void RowTable::appendRow(const QVariantList &values)
{
    for (int i = 0; i < m_names.size(); ++i)
        m_cells.push_back(i < values.size() ? values[i] : QVariant());
    ++m_rows;
}

Report::Report() = default;
Report::~Report() = default;

Section *Report::findSection(const QString &n) const
{
    for (auto &s : sections)
        if (s->name == n)
            return s.get();
    return nullptr;
}

// Sections are searched in order, so a name used in two sections finds the earlier one.
ReportObject *Report::findObject(const QString &n) const
{
    for (auto &s : sections)
        if (ReportObject *o = s->findObject(n))
            return o;
    return nullptr;
}

Section &Report::section(const QString &n)
{
    if (Section *s = findSection(n))
        return *s;
    Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma sekcji o nazwie %2.").arg(name, n));
}

ReportObject &Report::object(const QString &n)
{
    if (ReportObject *o = findObject(n))
        return *o;
    Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma obiektu o nazwie %2.").arg(name, n));
}

void Report::forEachObject(const std::function<void(Section &, ReportObject &)> &f)
{
    for (auto &s : sections)
        for (auto &o : s->objects)
            f(*s, *o);
}

std::vector<ReportObject *> Report::objectsWithPrefix(const QString &prefix) const
{
    std::vector<ReportObject *> out;
    for (auto &s : sections)
        for (auto &o : s->objects)
            if (o->name.startsWith(prefix, Qt::CaseSensitive))
                out.push_back(o.get());
    return out;
}

// Falls back to the designer's name while no document name is set.
QString Report::documentName() const { return m_documentName.isEmpty() ? name : m_documentName; }

void Report::setDocumentName(const QString &documentName)
{
    // Whitespace is collapsed first. A name that is then blank clears the setting, so
    // documentName() gives the designer's name again; any other name goes through
    // ExpBezpiecznaNazwa.
    m_documentName = documentName.simplified().isEmpty() ? QString() : ExpBezpiecznaNazwa(documentName.simplified());
}

void Report::onFormat(const QString &sectionName, FormatRoutine routine)
{
    // section() raises for an unknown name, so no routine is stored in that case.
    section(sectionName).format = std::move(routine);
}

int Report::fieldIndex(const QString &field) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Negative rows give Null. Outside layout, a reader is opened for this one call at the given row
// and dropped on return, so each such call reads the source again.
QVariant Report::value(int row, const QString &field) const
{
    if (row < 0)
        return QVariant();
    RowReader *rd = currentRows;
    std::unique_ptr<RowReader> own;
    if (!rd) {
        // Outside a layout (a name taken from the first row): that row of
        // every field, read for it.
        if (!m_source)
            return QVariant();
        // A set holds only the fields it was taken with, so a field is checked against its names.
        // A table holds every layout field.
        QStringList names;
        if (auto *set = dynamic_cast<SetSource *>(m_source.get()))
            names = set->set()->names();
        else
            for (const FieldDef &f : fields)
                names << f.name;
        if (detail::IndexOf(names, field) < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma pola o nazwie %2.").arg(name, field));
        own = m_source->read(*this, names, row);
        rd = own.get();
    }
    // A row past the end gives Null, while an unknown field raises.
    if (!rd->has(row))
        return QVariant();
    const int c = rd->column(field);
    if (c < 0)
        Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma pola o nazwie %2.").arg(name, field));
    return rd->at(row, c);
}

// Gathers, ignoring case, the fields used by field objects, groups and codeFields, then returns
// them in record-layout order and spelling. A name outside the layout is dropped. For example,
// layout Nr, Data, Kwota with a field object on kwota and a group on NR gives Nr, Kwota.
QStringList Report::printedFields() const
{
    QSet<QString> used;
    for (auto &s : sections)
        for (auto &o : s->objects)
            if (o->kind == ObjectKind::Field && !o->field.isEmpty())
                used.insert(o->field.toLower());
    for (const Group &g : groups)
        used.insert(g.field.toLower());
    for (const QString &f : codeFields)
        used.insert(f.toLower());
    QStringList out;
    for (const FieldDef &f : fields)
        if (used.contains(f.name.toLower()))
            out << f.name;
    return out;
}

void Report::bind(Recordset &rs)
{
    QStringList names;
    for (const FieldDef &f : fields) {
        if (!rs.hasField(f.name))
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f.name));
        names << f.name;
    }
    RowTable t;
    t.setColumns(names);
    QVariantList row;
    row.reserve(names.size());
    // An empty record set is both bof and eof, so only a non-empty one is moved to its first row.
    // Each cell is converted by CellOf for its field's kind.
    if (!rs.bof() || !rs.eof())
        rs.moveFirst();
    while (!rs.eof()) {
        row.clear();
        for (const FieldDef &f : fields)
            row << detail::CellOf(rs.value(f.name), f.kind, f.name);
        t.appendRow(row);
        rs.moveNext();
    }
    // The table has exactly the layout's columns, so the check in the table bind passes. That bind
    // also resets the cached table and the pages.
    bind(std::move(t));
}

void Report::bind(RowTable rows)
{
    for (const FieldDef &f : fields)
        if (rows.column(f.name) < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f.name));
    // A new source makes the copied full table and the pages stale, so both are dropped.
    m_source = std::make_shared<TableSource>(std::move(rows));
    m_all.reset();
    relayout();
}

void Report::bind(Database &db, const QString &sql, const QVariantList &params, int first)
{
    {
        // Every field of the record layout is in the query (checked before
        // anything is read).
        Statement st(db, sql);
        QStringList names;
        for (const FieldDef &f : fields)
            names << f.name;
        // The statement lives only in this block, so it is gone before RowSet::take is called.
        detail::QueryColumns(st, names, name);
    }
    // Only printedFields() are taken, so code that reads any other layout field must list it in
    // codeFields before binding.
    bind(std::shared_ptr<const RowSet>(RowSet::take(db, sql, params, printedFields(), name, first)));
}

void Report::bind(Database &db, const SetQuery &query, int first) { bind(db, query, first, RowSetReads()); }

void Report::bind(Database &db, const SetQuery &query, int first, const RowSetReads &reads)
{
    {
        Statement st(db, query.sql());
        QStringList names;
        for (const FieldDef &f : fields)
            names << f.name;
        detail::QueryColumns(st, names, name);
    }
    bind(std::shared_ptr<const RowSet>(RowSet::take(db, query, printedFields(), name, first, reads)));
}

void Report::bind(std::shared_ptr<const RowSet> rows)
{
    // Only printed fields are required; the set may carry more columns.
    for (const QString &f : printedFields())
        if (rows->column(f) < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f));
    m_source = std::make_shared<SetSource>(std::move(rows));
    m_all.reset();
    relayout();
}

std::shared_ptr<const RowSet> Report::rowSet() const
{
    auto *set = dynamic_cast<SetSource *>(m_source.get());
    return set ? set->set() : nullptr;
}

// Unbound, this gives a shared empty table, and a bound table is returned as is. A set is copied
// once into m_all through a reader from row 0. Calling keepFrom lets the reader release rows
// already copied. The copy lasts until the next bind.
const RowTable &Report::rows()
{
    static const RowTable none;
    if (!m_source)
        return none;
    if (const RowTable *t = m_source->table())
        return *t;
    if (!m_all) {
        const QStringList names = rowSet()->names();
        auto t = std::make_unique<RowTable>();
        t->setColumns(names);
        std::unique_ptr<RowReader> rd = m_source->read(*this, names, 0);
        QVariantList row;
        for (int r = 0; rd->has(r); ++r) {
            row.clear();
            for (int c = 0; c < names.size(); ++c)
                row << rd->at(r, c);
            t->appendRow(row);
            rd->keepFrom(r + 1);
        }
        m_all = std::move(t);
    }
    return *m_all;
}

int Report::rowCount() { return m_source ? m_source->count() : 0; }

// For a set, the column is the field's place in printedFields(), the order readRows() asks for,
// but only when the set has that field. For a table, it is the table's own column.
int Report::column(const QString &field) const
{
    if (!m_source)
        return -1;
    if (const RowTable *t = m_source->table())
        return t->column(field);
    const std::shared_ptr<const RowSet> set = rowSet();
    return set && set->column(field) >= 0 ? detail::IndexOf(printedFields(), field) : -1;
}

std::unique_ptr<RowReader> Report::readRows(int from)
{
    // Unbound, rows() gives the empty table, so this reader has no rows.
    if (!m_source)
        return std::make_unique<TableReader>(rows());
    // A negative start is read from row 0; a table source ignores the start anyway.
    return m_source->read(*this, printedFields(), std::max(0, from));
}

QSizeF Report::pageSizeTwips() const
{
    // For example, A4 is about 8.27 by 11.69 inches, so about 11906 by 16838 twips; landscape
    // swaps the two.
    QSizeF s = pageSize.size(QPageSize::Inch) * TwipsPerInch;
    if (orientation == QPageLayout::Landscape)
        s.transpose();
    return s;
}

QMarginsF Report::effectiveMargins() const
{
    // Each side takes the largest of the designed margin, the printer's unprintable edge and the
    // minimum: 567, 300 and 0 give 567.
    return QMarginsF(std::max({margins.left(), unprintable.left(), minimumMargins.left()}),
                     std::max({margins.top(), unprintable.top(), minimumMargins.top()}),
                     std::max({margins.right(), unprintable.right(), minimumMargins.right()}),
                     std::max({margins.bottom(), unprintable.bottom(), minimumMargins.bottom()}));
}

QPageLayout Report::pageLayout() const
{
    // Zero margins in full-page mode leave the whole paper to the report, which places everything
    // inside effectiveMargins() itself.
    QPageLayout l(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

Pages &Report::pages()
{
    // The pages are built on first use and kept until relayout() drops them.
    if (!m_pages)
        m_pages = std::make_unique<Pages>(*this);
    return *m_pages;
}

int Report::pageCount() { return pages().count(); }

void Report::relayout() { m_pages.reset(); }

// Six fixed decimals, then trailing zeros and a bare point are chopped only while a point remains,
// so zeros before the point stay. For example, 2.5 becomes 2.500000 and then 2,5, and 100 becomes
// 100.000000 and then 100.
static QString numberText(double d)
{
    QString s = QString::number(d, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString FormatValue(const QVariant &v, ValueFormat format, FieldKind kind)
{
    // Invalid or Null values print empty, except under AmountOrZero, which prints a default
    // Currency to two places.
    if (!v.isValid() || v.isNull())
        return format == ValueFormat::AmountOrZero ? Currency().format(2) : QString();
    if (format == ValueFormat::AmountOrZero)
        format = ValueFormat::Amount;
    if (format == ValueFormat::Auto) {
        switch (kind) {
        case FieldKind::Amount: format = ValueFormat::Amount; break;
        case FieldKind::Date: format = ValueFormat::Date; break;
        case FieldKind::Integer: format = ValueFormat::Integer; break;
        case FieldKind::Number: format = ValueFormat::Number; break;
        case FieldKind::YesNo: format = ValueFormat::YesNo; break;
        case FieldKind::Text: format = ValueFormat::Text; break;
        }
    }
    switch (format) {
    case ValueFormat::Amount: {
        // A stored Currency is formatted directly. Anything else is parsed from its text, and text
        // that does not parse prints unchanged.
        if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().format(2);
        auto c = Currency::parse(v.toString());
        return c ? c->format(2) : v.toString();
    }
    case ValueFormat::Date: {
        // A date-time keeps only its date. A value with no valid date is tried as text whose first
        // ten characters are year-month-day with dashes; failing that, the raw text prints.
        QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (!d.isValid())
            d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : v.toString();
    }
    case ValueFormat::DateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    case ValueFormat::Integer: return QString::number(v.toLongLong());
    case ValueFormat::Number:
        // A Currency goes through its own four-place format; other values go through numberText.
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().format(4, false);
        return numberText(v.toDouble());
    case ValueFormat::YesNo: return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case ValueFormat::Text:
    case ValueFormat::AmountOrZero:
    case ValueFormat::Auto: break;
    }
    // Text and the formats with no handling of their own end here: a Currency still prints as a
    // two-place amount, and anything else as its string.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().format(2);
    return v.toString();
}

} // namespace lumo::report
