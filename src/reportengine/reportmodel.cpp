#include "reportengine/reportmodel.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordset.h"
#include "engine/reports/expopcje.h"
#include "reportengine/reportlayout.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>

namespace lumo::report {

// Where a report's rows come from.
class RowSource {
public:
    virtual ~RowSource() = default;
    // A reader of the named layout fields from row `from` on.
    virtual std::unique_ptr<RowReader> read(const Report &r, const QStringList &names, int from) = 0;
    virtual int count() = 0;
    virtual const RowTable *table() const { return nullptr; }
};

namespace {

// A stored value as a report holds it for a field of that kind: amounts as
// Currency (stored in ten-thousandths), dates as QDate, yes/no as bool.
QVariant cellOf(const QVariant &v, FieldKind kind, const QString &name)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (kind) {
    case FieldKind::Amount:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v;
        return QVariant::fromValue(Currency::fromRaw(StoredInteger(v, name)));
    case FieldKind::Date:
        if (v.metaType().id() == QMetaType::QDate)
            return v;
        if (v.metaType().id() == QMetaType::QDateTime)
            return QVariant(v.toDateTime().date());
        return QVariant(QDate::fromString(v.toString().left(10), Qt::ISODate));
    case FieldKind::Integer: return QVariant(StoredInteger(v, name));
    case FieldKind::YesNo:
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            return QVariant(!(s.isEmpty() || s == QLatin1String("0")
                              || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0));
        }
        return QVariant(v.toBool());
    case FieldKind::Text: return QVariant(v.toString());
    case FieldKind::Number: break;
    }
    return v;
}

int indexOf(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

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
    std::unique_ptr<RowReader> read(const Report &, const QStringList &, int) override
    {
        return std::make_unique<TableReader>(m_t);
    }
    int count() override { return m_t.rowCount(); }
    const RowTable *table() const override { return &m_t; }

private:
    RowTable m_t;
};

// The query's columns of the names (case-insensitive); a missing one throws.
std::vector<int> queryColumns(Statement &st, const QStringList &names, const QString &report)
{
    QStringList have;
    for (int i = 0; i < st.columnCount(); ++i)
        have << st.columnName(i);
    std::vector<int> out;
    for (const QString &n : names) {
        const int c = indexOf(have, n);
        if (c < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(report, n));
        out.push_back(c);
    }
    return out;
}

// The rows of a query from a row on, converted as they are read; the rows
// let go are dropped.
class QueryReader final : public RowReader {
public:
    QueryReader(Database &db, const QString &sql, const QVariantList &params, const Report &r, const QStringList &names,
                int from, int *count)
        : m_st(db, sql), m_names(names), m_count(count)
    {
        m_st.bindAll(params);
        m_columns = queryColumns(m_st, names, r.name);
        for (const QString &n : names) {
            const int fi = r.fieldIndex(n);
            m_kinds.push_back(fi >= 0 ? r.fields[size_t(fi)].kind : FieldKind::Text);
        }
        // The rows before `from` are stepped over, never converted.
        while (m_base < from && !m_done) {
            if (m_st.step())
                ++m_base;
            else
                finish();
        }
    }
    bool has(int row) override
    {
        while (!m_done && row >= m_base + int(m_rows.size())) {
            if (!m_st.step()) {
                finish();
                break;
            }
            std::vector<QVariant> cells;
            cells.reserve(m_columns.size());
            sqlite3_stmt *h = m_st.handle();
            for (size_t i = 0; i < m_columns.size(); ++i)
                cells.push_back(cellOf(ColumnValue(h, m_columns[i]), m_kinds[i], m_names[int(i)]));
            m_rows.push_back(std::move(cells));
        }
        return row >= 0 && row < m_base + int(m_rows.size());
    }
    const QVariant &at(int row, int column) const override
    {
        if (row < m_base)
            Raise(ErrNo::General, QStringLiteral("Wiersz %1 raportu nie jest już czytany.").arg(row + 1));
        return m_rows[size_t(row - m_base)][size_t(column)];
    }
    void keepFrom(int row) override
    {
        while (m_base < row && !m_rows.empty()) {
            m_rows.pop_front();
            ++m_base;
        }
        // Rows not read yet are stepped over.
        while (m_base < row && !m_done) {
            if (m_st.step())
                ++m_base;
            else
                finish();
        }
    }
    int first() const override { return m_base; }
    int column(const QString &name) const override { return indexOf(m_names, name); }

private:
    void finish()
    {
        m_done = true;
        *m_count = m_base + int(m_rows.size());
    }

    Statement m_st;
    QStringList m_names;
    std::vector<int> m_columns;
    std::vector<FieldKind> m_kinds;
    std::deque<std::vector<QVariant>> m_rows;
    int m_base = 0;
    bool m_done = false;
    int *m_count;
};

class QuerySource final : public RowSource {
public:
    QuerySource(Database &db, QString sql, QVariantList params)
        : m_db(db), m_sql(std::move(sql)), m_params(std::move(params))
    {}
    std::unique_ptr<RowReader> read(const Report &r, const QStringList &names, int from) override
    {
        return std::make_unique<QueryReader>(m_db, m_sql, m_params, r, names, from, &m_count);
    }
    int count() override
    {
        if (m_count < 0) {
            QString inner = m_sql.trimmed();
            while (inner.endsWith(QLatin1Char(';')))
                inner.chop(1);
            Statement st(m_db, QStringLiteral("SELECT count(*) FROM (") + inner + QStringLiteral("\n)"));
            st.bindAll(m_params);
            m_count = st.step() ? int(st.value(0).toLongLong()) : 0;
        }
        return m_count;
    }
    Database &db() { return m_db; }
    const QString &sql() const { return m_sql; }
    const QVariantList &params() const { return m_params; }

private:
    Database &m_db;
    QString m_sql;
    QVariantList m_params;
    int m_count = -1;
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

int RowTable::column(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RowTable::setColumns(const QStringList &names)
{
    m_names = names;
    m_cells.clear();
    m_rows = 0;
}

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

QString Report::documentName() const { return m_documentName.isEmpty() ? name : m_documentName; }

void Report::setDocumentName(const QString &documentName)
{
    m_documentName = documentName.simplified().isEmpty() ? QString() : ExpBezpiecznaNazwa(documentName.simplified());
}

void Report::onFormat(const QString &sectionName, FormatRoutine routine)
{
    section(sectionName).format = std::move(routine);
}

int Report::fieldIndex(const QString &field) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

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
        QStringList names;
        for (const FieldDef &f : fields)
            names << f.name;
        own = m_source->read(*this, names, row);
        rd = own.get();
    }
    if (!rd->has(row))
        return QVariant();
    const int c = rd->column(field);
    if (c < 0)
        Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma pola o nazwie %2.").arg(name, field));
    return rd->at(row, c);
}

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
    if (!rs.bof() || !rs.eof())
        rs.moveFirst();
    while (!rs.eof()) {
        row.clear();
        for (const FieldDef &f : fields)
            row << cellOf(rs.value(f.name), f.kind, f.name);
        t.appendRow(row);
        rs.moveNext();
    }
    bind(std::move(t));
}

void Report::bind(RowTable rows)
{
    for (const FieldDef &f : fields)
        if (rows.column(f.name) < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f.name));
    m_source = std::make_shared<TableSource>(std::move(rows));
    m_all.reset();
    relayout();
}

void Report::bind(Database &db, const QString &sql, const QVariantList &params)
{
    {
        Statement st(db, sql);
        QStringList names;
        for (const FieldDef &f : fields)
            names << f.name;
        queryColumns(st, names, name);
    }
    m_source = std::make_shared<QuerySource>(db, sql, params);
    m_all.reset();
    relayout();
}

const RowTable &Report::rows()
{
    static const RowTable none;
    if (!m_source)
        return none;
    if (const RowTable *t = m_source->table())
        return *t;
    if (!m_all) {
        QStringList names;
        for (const FieldDef &f : fields)
            names << f.name;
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

int Report::column(const QString &field) const
{
    if (!m_source)
        return -1;
    if (const RowTable *t = m_source->table())
        return t->column(field);
    return indexOf(printedFields(), field);
}

std::unique_ptr<RowReader> Report::readRows(int from)
{
    if (!m_source)
        return std::make_unique<TableReader>(rows());
    return m_source->read(*this, printedFields(), std::max(0, from));
}

QSizeF Report::pageSizeTwips() const
{
    QSizeF s = pageSize.size(QPageSize::Inch) * TwipsPerInch;
    if (orientation == QPageLayout::Landscape)
        s.transpose();
    return s;
}

QMarginsF Report::effectiveMargins() const
{
    return QMarginsF(std::max({margins.left(), unprintable.left(), minimumMargins.left()}),
                     std::max({margins.top(), unprintable.top(), minimumMargins.top()}),
                     std::max({margins.right(), unprintable.right(), minimumMargins.right()}),
                     std::max({margins.bottom(), unprintable.bottom(), minimumMargins.bottom()}));
}

QPageLayout Report::pageLayout() const
{
    QPageLayout l(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

Pages &Report::pages()
{
    if (!m_pages)
        m_pages = std::make_unique<Pages>(*this);
    return *m_pages;
}

int Report::pageCount() { return pages().count(); }

void Report::relayout() { m_pages.reset(); }

static QString numberText(double d)
{
    QString s = QString::number(d, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString FormatValue(const QVariant &v, ValueFormat format, FieldKind kind)
{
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
        if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().format(2);
        auto c = Currency::parse(v.toString());
        return c ? c->format(2) : v.toString();
    }
    case ValueFormat::Date: {
        QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (!d.isValid())
            d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : v.toString();
    }
    case ValueFormat::DateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    case ValueFormat::Integer: return QString::number(v.toLongLong());
    case ValueFormat::Number:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().format(4, false);
        return numberText(v.toDouble());
    case ValueFormat::YesNo: return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case ValueFormat::Text:
    case ValueFormat::AmountOrZero:
    case ValueFormat::Auto: break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().format(2);
    return v.toString();
}

} // namespace lumo::report
