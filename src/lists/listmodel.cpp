#include "lists/listmodel.h"

#include "core/currency.h"
#include "core/schema.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <optional>
#include <sqlcipher/sqlite3.h>

namespace lumo {

QString ListQuery::whereText() const
{
    QStringList parts;
    for (const ListCondition &c : conditions)
        if (!c.sql.trimmed().isEmpty())
            parts << QStringLiteral("(") + c.sql.trimmed() + QStringLiteral(")");
    return parts.join(QStringLiteral(" AND "));
}

QVariantList ListQuery::params() const
{
    QVariantList out;
    for (const ListCondition &c : conditions)
        if (!c.sql.trimmed().isEmpty())
            out += c.params;
    return out;
}

QString ListQuery::sqlWithSelect(const QString &selectList) const
{
    QString sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + from;
    const QString where = whereText();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

namespace {

// True when the column alone keys the table: its AutoNumber, or a unique
// index of that one column.
bool keysTable(const QString &table, const QString &column)
{
    const TableDef *t = SchemaTable(table);
    if (!t)
        return false;
    if (t->primaryKey.size() == 1 && t->primaryKey.first().compare(column, Qt::CaseInsensitive) == 0)
        return true;
    for (const IndexDef &ix : t->indexes)
        if (ix.unique && ix.fields.size() == 1 && ix.fields.first().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString ListQuery::countSql() const
{
    // "base LEFT JOIN t ON base.x = t.key ...": such a join keeps every row
    // of the base once and adds none, so the count leaves it out unless a
    // condition names the table. Any other form of sources is counted whole.
    static const QRegularExpression base(QStringLiteral("^\\s*(\\w+)"));
    static const QRegularExpression join(
        QStringLiteral("^\\s+LEFT\\s+(?:OUTER\\s+)?JOIN\\s+(\\w+)\\s+ON\\s+(\\w+)\\.(\\w+)\\s*=\\s*(\\w+)\\.(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString where = whereText();
    QString sources = from;
    const QRegularExpressionMatch b = base.match(from);
    if (b.hasMatch()) {
        QString kept = b.captured(1);
        int at = b.capturedEnd();
        bool plain = true;
        while (plain && at < from.size() && !from.mid(at).trimmed().isEmpty()) {
            const QRegularExpressionMatch j = join.match(from.mid(at));
            if (!j.hasMatch()) {
                plain = false;
                break;
            }
            const QString table = j.captured(1);
            // The joined table's own column of the equality.
            QString key;
            if (j.captured(2).compare(table, Qt::CaseInsensitive) == 0)
                key = j.captured(3);
            else if (j.captured(4).compare(table, Qt::CaseInsensitive) == 0)
                key = j.captured(5);
            const QRegularExpression named(QStringLiteral("\\b") + QRegularExpression::escape(table)
                                               + QStringLiteral("\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
            if (key.isEmpty() || !keysTable(table, key) || named.match(where).hasMatch())
                kept += j.captured(0);
            at += int(j.capturedEnd());
        }
        if (plain)
            sources = kept;
    }
    // (A DISTINCT list counts its distinct rows.)
    const QString s = select.trimmed();
    if (s.startsWith(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
        return QStringLiteral("SELECT count(*) FROM (") + sqlWithSelect(s) + QLatin1Char(')');
    QString sql = QStringLiteral("SELECT count(*) FROM ") + sources;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

QString ListQuery::sql() const
{
    QString sql = sqlWithSelect(select);
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

namespace {

QString dateText(const QString &stored, bool withTime)
{
    // Stored as "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
    if (stored.size() >= 10 && stored[4] == QLatin1Char('-') && stored[7] == QLatin1Char('-')) {
        QString out = stored.mid(8, 2) + QLatin1Char('.') + stored.mid(5, 2) + QLatin1Char('.') + stored.left(4);
        if (withTime && stored.size() > 11)
            out += QLatin1Char(' ') + stored.mid(11);
        return out;
    }
    return stored;
}

QString numberText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Double) {
        QString s = QString::number(v.toDouble(), 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    return v.toString();
}

} // namespace

QVariant TypedCell(const QVariant &v, ColumnKind kind)
{
    if (kind != ColumnKind::Money || v.isNull() || !v.isValid() || v.metaType() == QMetaType::fromType<Currency>())
        return v;
    if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int)
        return QVariant::fromValue(Currency::fromRaw(v.toLongLong()));
    if (v.metaType().id() == QMetaType::Double)
        return QVariant::fromValue(Currency::fromRaw(qint64(std::llround(v.toDouble()))));
    if (auto c = Currency::parse(v.toString()))
        return QVariant::fromValue(*c);
    return v;
}

QString FormatCell(const QVariant &v, ColumnKind kind)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (kind) {
    case ColumnKind::Money: {
        const QVariant t = TypedCell(v, kind);
        if (t.metaType() == QMetaType::fromType<Currency>())
            return t.value<Currency>().format(2);
        return v.toString();
    }
    case ColumnKind::Date: return dateText(v.toString(), false);
    case ColumnKind::DateTime: return dateText(v.toString(), true);
    case ColumnKind::YesNo:
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString();
            bool ok = false;
            const qint64 n = s.toLongLong(&ok);
            return ok ? (n ? QStringLiteral("Tak") : QStringLiteral("Nie")) : s;
        }
        return v.toLongLong() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case ColumnKind::Number: return numberText(v);
    case ColumnKind::Text:
    case ColumnKind::Auto: break;
    }
    if (v.metaType().id() == QMetaType::Double)
        return numberText(v);
    return v.toString();
}

namespace {

// The items of an ORDER BY list: split at the commas outside brackets and quotes.
QStringList orderItems(const QString &order)
{
    QStringList items;
    int depth = 0;
    QChar quote;
    QString item;
    for (const QChar c : order) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << item.trimmed();
            item.clear();
            continue;
        }
        item += c;
    }
    if (!item.trimmed().isEmpty())
        items << item.trimmed();
    return items;
}

} // namespace

QString ReversedOrder(const QString &orderBy)
{
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &item : orderItems(orderBy)) {
        const QRegularExpressionMatch m = direction.match(item);
        if (!m.hasMatch())
            out << item + QStringLiteral(" DESC");
        else
            out << item.left(m.capturedStart())
                       + (m.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral(" ASC")
                              : QStringLiteral(" DESC"));
    }
    return out.join(QStringLiteral(", "));
}

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}
ListModel::~ListModel() = default;

void ListModel::reset()
{
    m_pages.clear();
    m_lastRead = -2;
    m_run = 1;
    m_db = nullptr;
    m_rows = 0;
    m_total = -1;
    m_cols = 0;
    m_names.clear();
    m_kinds.clear();
    m_forwardSql.clear();
    m_backwardSql.clear();
    m_params.clear();
}

void ListModel::clear()
{
    beginResetModel();
    reset();
    endResetModel();
}

void ListModel::detectKinds(sqlite3_stmt *h)
{
    m_kinds = QVector<ColumnKind>(m_cols, ColumnKind::Auto);
    for (int i = 0; i < m_cols; ++i) {
        const char *table = sqlite3_column_table_name(h, i);
        const char *origin = sqlite3_column_origin_name(h, i);
        if (table && origin) {
            if (const FieldDef *f = SchemaField(QString::fromUtf8(table), QString::fromUtf8(origin))) {
                switch (f->type) {
                case OldType::Currency: m_kinds[i] = ColumnKind::Money; break;
                case OldType::Date: m_kinds[i] = ColumnKind::Date; break;
                case OldType::DateTime: m_kinds[i] = ColumnKind::DateTime; break;
                case OldType::YesNo: m_kinds[i] = ColumnKind::YesNo; break;
                case OldType::Text:
                case OldType::Memo: m_kinds[i] = ColumnKind::Text; break;
                case OldType::Binary: break;
                default: m_kinds[i] = ColumnKind::Number; break;
                }
                continue;
            }
        }
        const QString decl = QString::fromUtf8(sqlite3_column_decltype(h, i)).toUpper();
        if (decl.contains(QLatin1String("CURRENCY")) || decl.contains(QLatin1String("MONEY")))
            m_kinds[i] = ColumnKind::Money;
        else if (decl == QLatin1String("DATE"))
            m_kinds[i] = ColumnKind::Date;
        else if (decl == QLatin1String("DATETIME"))
            m_kinds[i] = ColumnKind::DateTime;
        else if (decl.contains(QLatin1String("BOOL")) || decl == QLatin1String("YESNO"))
            m_kinds[i] = ColumnKind::YesNo;
    }
}

void ListModel::setQuery(Database &db, const ListQuery &q)
{
    beginResetModel();
    reset();
    m_query = q;
    try {
        m_db = &db;
        m_params = q.params();
        // The list's order, then every column: a total order whose reverse
        // reads the same rows backwards.
        const QString plain = q.sqlWithSelect(q.select);
        {
            // Prepared, never stepped: it tells the columns and holds nothing.
            Statement probe(db, plain);
            m_cols = probe.columnCount();
            for (int i = 0; i < m_cols; ++i)
                m_names << probe.columnName(i);
            detectKinds(probe.handle());
        }
        // The query keeps that whole order, so that a listing printed from
        // it lists the rows as the window shows them. A list without an
        // order is read forwards only.
        const QString order = q.orderBy.trimmed();
        m_forwardSql = plain;
        if (!order.isEmpty()) {
            QStringList ties, tiesBack;
            for (int c = 1; c <= m_cols; ++c) {
                ties << QString::number(c);
                tiesBack << QString::number(c) + QStringLiteral(" DESC");
            }
            m_query.orderBy = order + QStringLiteral(", ") + ties.join(QStringLiteral(", "));
            m_forwardSql += QStringLiteral(" ORDER BY ") + m_query.orderBy;
            m_backwardSql = plain + QStringLiteral(" ORDER BY ") + ReversedOrder(order) + QStringLiteral(", ")
                            + tiesBack.join(QStringLiteral(", "));
        }
        // The rows of a reading are bound, so that the text stays one and
        // its prepared statement is kept for the next page.
        m_forwardSql += QStringLiteral(" LIMIT ? OFFSET ?");
        if (!m_backwardSql.isEmpty())
            m_backwardSql += QStringLiteral(" LIMIT ? OFFSET ?");
        m_rows = reach(m_batch);
    } catch (...) {
        reset();
        endResetModel();
        throw;
    }
    endResetModel();
}

// Pages firstPage..lastPage read by one short reading, forwards from their
// first row or backwards from their last, whichever end is nearer, and the
// last pagesKept of them kept; the statement goes back to the engine reset
// before this returns, so that between two reads the list holds nothing of
// the file. A forward reading that ends early makes the count known.
// Throws Error.
void ListModel::readPages(int firstPage, int lastPage) const
{
    const int first = firstPage * pageRows;
    int end = (lastPage + 1) * pageRows;
    if (m_total >= 0)
        end = qMin(end, m_total);
    if (end <= first)
        return;
    const int keepFrom = qMax(firstPage, lastPage - pagesKept + 1);
    QVector<Page> pages(lastPage - keepFrom + 1);
    for (Page &page : pages)
        page.cells = QVector<QVariant>(qsizetype(pageRows) * m_cols);
    const bool backward = m_total >= 0 && !m_backwardSql.isEmpty() && m_total - end < first;
    int got = 0;
    {
        Statement st(*m_db, backward ? m_backwardSql : m_forwardSql);
        QVariantList params = m_params;
        params << (end - first) << (backward ? m_total - end : first);
        st.bindAll(params);
        for (; got < end - first && st.step(); ++got) {
            const int r = backward ? end - 1 - got : first + got;
            if (r / pageRows < keepFrom)
                continue;
            QVariant *row = pages[r / pageRows - keepFrom].cells.data() + qsizetype(r % pageRows) * m_cols;
            for (int c = 0; c < m_cols; ++c)
                row[c] = st.value(c);
        }
    }
    // Backwards, rows another station removed meanwhile stay empty.
    int known = end;
    if (!backward && got < end - first) {
        known = first + got;
        if (m_total < 0)
            m_total = known;
    }
    for (int p = keepFrom; p <= lastPage; ++p) {
        Page &page = pages[p - keepFrom];
        page.rows = qBound(0, known - p * pageRows, pageRows);
        if (page.rows == 0 && p > firstPage)
            break;
        page.cells.resize(qsizetype(page.rows) * m_cols);
        keep(p, std::move(page));
    }
}

ListModel::Page &ListModel::keep(int index, Page &&page) const
{
    auto it = m_pages.find(index);
    if (it == m_pages.end() && m_pages.size() >= pagesKept) {
        auto oldest = m_pages.begin();
        for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
            if (p.value().used < oldest.value().used)
                oldest = p;
        m_pages.erase(oldest);
    }
    it = m_pages.insert(index, std::move(page));
    it.value().used = ++m_clock;
    return it.value();
}

const ListModel::Page *ListModel::pageOf(int row, bool rethrow) const
{
    const int index = row / pageRows;
    auto it = m_pages.find(index);
    if (it == m_pages.end()) {
        // Paging on from the page read last, each reading takes twice the
        // pages of the one before (up to runPages): every reading skips the
        // rows before it, so fewer readings cost less, and each is still short.
        int firstPage = index, lastPage = index;
        if (index == m_lastRead + 1 || index == m_lastRead - 1)
            m_run = qMin(m_run * 2, runPages);
        else
            m_run = 1;
        if (index == m_lastRead + 1)
            lastPage = index + m_run - 1;
        else if (index == m_lastRead - 1)
            firstPage = qMax(0, index - m_run + 1);
        if (m_total >= 0)
            lastPage = qMax(index, qMin(lastPage, (m_total - 1) / pageRows));
        m_lastRead = index > m_lastRead ? lastPage : firstPage;
        try {
            readPages(firstPage, lastPage);
        } catch (const Error &) {
            if (rethrow)
                throw;
            return nullptr;
        }
        it = m_pages.find(index);
        if (it == m_pages.end())
            return nullptr;
    }
    it.value().used = ++m_clock;
    return &it.value();
}

// Makes the rows up to target known, reading the pages not kept yet in one
// short reading, until the rows run out; returns the rows known then.
// Throws Error.
int ListModel::reach(int target)
{
    if (!m_db)
        return 0;
    if (m_total >= 0)
        target = qMin(target, m_total);
    if (target > m_rows) {
        int firstPage = m_rows / pageRows;
        int lastPage = (target - 1) / pageRows;
        while (firstPage <= lastPage && m_pages.contains(firstPage))
            ++firstPage;
        if (firstPage <= lastPage) {
            // Going on from the last reading: read ahead as pageOf does.
            m_run = firstPage == m_lastRead + 1 ? qMin(m_run * 2, runPages) : 1;
            lastPage = qMax(lastPage, firstPage + m_run - 1);
            readPages(firstPage, lastPage);
            m_lastRead = lastPage;
        }
    }
    return m_total >= 0 ? qMin(target, m_total) : target;
}

bool ListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_db && (m_total < 0 || m_rows < m_total);
}

void ListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Work out how many rows arrive before telling the view. A reading that
    // fails ends the list where it is.
    int known = m_rows;
    try {
        known = qMax(m_rows, reach(m_rows + m_batch));
    } catch (const Error &) {
        m_total = m_rows;
    }
    if (known > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, known - 1);
        m_rows = known;
        endInsertRows();
    }
}

void ListModel::fetchAll()
{
    if (!m_db)
        return;
    if (m_total < 0) {
        try {
            Statement st(*m_db, m_query.countSql());
            st.bindAll(m_params);
            m_total = st.step() ? int(st.value(0).toLongLong()) : 0;
        } catch (const Error &) {
            return;
        }
    }
    if (m_total > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, m_total - 1);
        m_rows = m_total;
        endInsertRows();
    }
}

bool ListModel::hasRow(const ListCondition &c) const
{
    if (!m_db)
        return false;
    ListQuery q = m_query;
    q.conditions.append(c);
    try {
        Statement st(*m_db, q.sqlWithSelect(QStringLiteral("1")) + QStringLiteral(" LIMIT 1"));
        st.bindAll(q.params());
        return st.step();
    } catch (const Error &) {
        return true;
    }
}

int ListModel::totalRows()
{
    fetchAll();
    return m_rows;
}

int ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int ListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_cols; }

QString ListModel::caption(int column) const
{
    if (column >= 0 && column < m_captions.size())
        return m_captions[column];
    return m_names.value(column);
}

ColumnKind ListModel::kind(int column) const
{
    if (column >= 0 && column < m_declared.size() && m_declared[column] != ColumnKind::Auto)
        return m_declared[column];
    return column >= 0 && column < m_kinds.size() ? m_kinds[column] : ColumnKind::Auto;
}

QVariant ListModel::value(int row, int column) const
{
    if (!m_db || row < 0 || row >= m_rows || column < 0 || column >= m_cols)
        return QVariant();
    const Page *page = pageOf(row);
    const int at = row % pageRows;
    if (!page || at >= page->rows)
        return QVariant();
    return page->cells[qsizetype(at) * m_cols + column];
}

QString ListModel::cellText(int row, int column) const { return FormatCell(value(row, column), kind(column)); }

QString ListModel::plainText(int row, int column) const
{
    if (kind(column) != ColumnKind::Money)
        return cellText(row, column);
    const QVariant v = value(row, column);
    if (v.isNull() || !v.isValid())
        return QString();
    const QVariant c = TypedCell(v, ColumnKind::Money);
    if (c.metaType() != QMetaType::fromType<Currency>())
        return v.toString();
    return c.value<Currency>().toPlainString().replace(QLatin1Char('.'), QLatin1Char(','));
}

QString JoinLines(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QStringList lines;
    for (const QString &l : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString t = l.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join(QStringLiteral(", "));
}

QString ListModel::displayText(int row, int column) const
{
    const QString t = cellText(row, column);
    return m_joined.contains(column) ? JoinLines(t) : t;
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const ColumnKind k = kind(index.column());
        if (k == ColumnKind::Money || k == ColumnKind::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant ListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (o == Qt::Horizontal)
        return caption(section);
    return QVariant();
}

} // namespace lumo
