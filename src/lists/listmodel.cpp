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

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}
ListModel::~ListModel() = default;

void ListModel::clear()
{
    beginResetModel();
    m_rs.reset();
    m_rows = 0;
    m_done = true;
    m_cols = 0;
    m_kinds.clear();
    endResetModel();
}

void ListModel::detectKinds(Database &db)
{
    m_kinds = QVector<ColumnKind>(m_cols, ColumnKind::Auto);
    Statement st(db, m_query.sql());
    sqlite3_stmt *h = st.handle();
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
    m_query = q;
    m_rs.reset();
    m_rows = 0;
    m_done = true;
    m_cols = 0;
    try {
        auto rs = std::make_unique<Recordset>(db);
        rs->open(q.sql(), q.params());
        m_cols = rs->fieldCount();
        m_rs = std::move(rs);
        m_done = false;
        detectKinds(db);
        grow(m_batch);
    } catch (...) {
        m_rs.reset();
        m_cols = 0;
        m_rows = 0;
        m_done = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

// Makes up to target rows known (without telling the view).
void ListModel::grow(int target)
{
    if (m_done || !m_rs || target <= m_rows)
        return;
    try {
        m_rs->move(target - 1);
        m_rows = target;
    } catch (const Error &) {
        // Fewer rows than asked for: every row has now been read.
        m_rows = m_rs->recordCount();
        m_done = true;
    }
}

bool ListModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !m_done && m_rs; }

void ListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int before = m_rows;
    ListModel *self = this;
    // Work out how many rows arrive before telling the view.
    int target = before + m_batch;
    bool done = false;
    int known = before;
    try {
        m_rs->move(target - 1);
        known = target;
    } catch (const Error &) {
        known = m_rs->recordCount();
        done = true;
    }
    if (known > before) {
        self->beginInsertRows(QModelIndex(), before, known - 1);
        m_rows = known;
        m_done = done;
        self->endInsertRows();
    } else {
        m_done = done;
    }
}

void ListModel::fetchAll()
{
    if (m_done || !m_rs)
        return;
    const int before = m_rows;
    const int all = m_rs->recordCount();
    if (all > before) {
        beginInsertRows(QModelIndex(), before, all - 1);
        m_rows = all;
        m_done = true;
        endInsertRows();
    }
    m_done = true;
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
    return m_rs && column >= 0 && column < m_cols ? m_rs->fieldName(column) : QString();
}

ColumnKind ListModel::kind(int column) const
{
    if (column >= 0 && column < m_declared.size() && m_declared[column] != ColumnKind::Auto)
        return m_declared[column];
    return column >= 0 && column < m_kinds.size() ? m_kinds[column] : ColumnKind::Auto;
}

QVariant ListModel::value(int row, int column) const
{
    if (!m_rs || row < 0 || row >= m_rows || column < 0 || column >= m_cols)
        return QVariant();
    m_rs->move(row);
    return m_rs->value(column);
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
