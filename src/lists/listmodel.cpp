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
    m_forward = Cursor();
    m_backward = Cursor();
    m_pages.clear();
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
            Statement probe(db, plain);
            m_cols = probe.columnCount();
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
        openCursor(m_forward, false, 0);
        for (int i = 0; i < m_cols; ++i)
            m_names << m_forward.st->columnName(i);
        detectKinds(m_forward.st->handle());
        m_rows = reach(m_batch);
    } catch (...) {
        reset();
        endResetModel();
        throw;
    }
    endResetModel();
}

void ListModel::openCursor(Cursor &c, bool backward, int offset) const
{
    c = Cursor();
    QString sql = backward ? m_backwardSql : m_forwardSql;
    if (offset > 0)
        sql += QStringLiteral(" LIMIT -1 OFFSET ") + QString::number(offset);
    c.st = std::make_unique<Statement>(*m_db, sql);
    c.st->bindAll(m_params);
    c.next = backward ? m_total - 1 - offset : offset;
}

// Rows first..end-1 from the forward reading: continued when it stands at
// or a little before first, else opened at first. Its end makes the count known.
void ListModel::readForward(int first, int end, Page &page) const
{
    if (!m_forward.st || m_forward.next > first || first - m_forward.next > 4 * pageRows)
        openCursor(m_forward, false, first);
    Statement &st = *m_forward.st;
    auto step = [&] {
        if (st.step()) {
            ++m_forward.next;
            return true;
        }
        if (m_total < 0)
            m_total = m_forward.next;
        m_forward = Cursor(); // finished: the engine's read lock goes with it
        return false;
    };
    while (m_forward.st && m_forward.next < first)
        if (!step())
            return;
    for (int r = first; r < end && m_forward.st; ++r) {
        if (!step())
            return;
        QVariant *row = page.cells.data() + qsizetype(r - first) * m_cols;
        for (int c = 0; c < m_cols; ++c)
            row[c] = st.value(c);
        page.rows = r - first + 1;
    }
}

// Rows end-1 down to first from the backward reading (the count known).
void ListModel::readBackward(int first, int end, Page &page) const
{
    if (!m_backward.st || m_backward.next < end - 1 || m_backward.next - (end - 1) > 4 * pageRows)
        openCursor(m_backward, true, m_total - end);
    Statement &st = *m_backward.st;
    auto step = [&] {
        if (st.step()) {
            --m_backward.next;
            return true;
        }
        m_backward = Cursor();
        return false;
    };
    while (m_backward.st && m_backward.next > end - 1)
        if (!step())
            return;
    page.rows = end - first;
    for (int r = end - 1; r >= first && m_backward.st; --r) {
        if (!step())
            return;
        QVariant *row = page.cells.data() + qsizetype(r - first) * m_cols;
        for (int c = 0; c < m_cols; ++c)
            row[c] = st.value(c);
    }
    if (m_backward.next < 0)
        m_backward = Cursor();
}

void ListModel::loadPage(int index, Page &page) const
{
    const int first = index * pageRows;
    int end = first + pageRows;
    if (m_total >= 0)
        end = qMin(end, m_total);
    page.rows = 0;
    if (end <= first)
        return;
    page.cells = QVector<QVariant>(qsizetype(end - first) * m_cols);
    // The nearer way: the forward reading when it is close before the page
    // or the page is nearer the start; the backward one when it is close
    // after the page or the page is nearer the end.
    const bool backwardPossible = m_total >= 0 && !m_backwardSql.isEmpty();
    const int forwardGap = m_forward.st && m_forward.next <= first ? first - m_forward.next : -1;
    const int backwardGap =
        backwardPossible && m_backward.st && m_backward.next >= end - 1 ? m_backward.next - (end - 1) : -1;
    bool backward;
    if (forwardGap >= 0 && forwardGap <= 4 * pageRows)
        backward = false;
    else if (backwardGap >= 0 && backwardGap <= 4 * pageRows)
        backward = true;
    else
        backward = backwardPossible && m_total - end < first;
    if (backward)
        readBackward(first, end, page);
    else
        readForward(first, end, page);
}

const ListModel::Page *ListModel::pageOf(int row, bool rethrow) const
{
    const int index = row / pageRows;
    auto it = m_pages.find(index);
    if (it == m_pages.end()) {
        Page page;
        try {
            loadPage(index, page);
        } catch (const Error &) {
            // Where a failed statement stands is not known: both readings
            // start again when next needed.
            m_forward = Cursor();
            m_backward = Cursor();
            if (rethrow)
                throw;
            return nullptr;
        }
        if (m_pages.size() >= pagesKept) {
            auto oldest = m_pages.begin();
            for (auto p = m_pages.begin(); p != m_pages.end(); ++p)
                if (p.value().used < oldest.value().used)
                    oldest = p;
            m_pages.erase(oldest);
        }
        it = m_pages.insert(index, std::move(page));
    }
    it.value().used = ++m_clock;
    return &it.value();
}

// Reads the pages up to target in order, until the rows run out; returns the
// rows known then. Throws Error.
int ListModel::reach(int target)
{
    if (!m_db)
        return 0;
    for (int p = m_rows / pageRows; p * pageRows < target && (m_total < 0 || p * pageRows < m_total); ++p)
        pageOf(p * pageRows, true);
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
