#include "core/recordset.h"

#include <sqlcipher/sqlite3.h>

#include <cmath>

namespace lumo {

namespace {

const QString kSource = QStringLiteral("DAO.Recordset");
const QString kRowidName = QStringLiteral("__rowid__");
constexpr long kFieldNotUpdatable = 3164;

[[noreturn]] void fail(long number, const QString &text)
{
    throw Error(number, kSource, text);
}

[[noreturn]] void noCurrentRecord()
{
    fail(ErrNo::NoCurrentRecord, QStringLiteral("Brak bieżącego rekordu."));
}

[[noreturn]] void notUpdatable()
{
    fail(ErrNo::ReadOnly,
         QStringLiteral("Nie można zaktualizować. Baza danych lub obiekt jest tylko do odczytu."));
}

bool isPlainIdentifier(const QString &s)
{
    if (s.isEmpty() || s.size() > 64)
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

} // namespace

struct Recordset::Impl {
    Database *db = nullptr;
    std::unique_ptr<Statement> st;
    QString sql;
    QVariantList params;
    bool isOpen = false;
    bool tableMode = false;
    QString table;

    int ncols = 0;      // columns of the result (with the hidden rowid in table mode)
    int nfields = 0;    // columns the caller sees
    QStringList names;
    QHash<QString, int> exact;   // names as the query spelled them
    QHash<QString, int> folded;  // case-folded names

    // Fetched rows, one after the other, ncols cells each. The statement is
    // stepped only as far as the caller moves.
    QVector<QVariant> cells;
    int rows = 0;
    bool done = true;
    int pos = -1;
    bool afterDelete = false;  // the current row was deleted; a move leaves it

    EditMode mode = EditMode::None;
    QVector<QVariant> buf;
    QVector<bool> changed;

    bool fetchOne()
    {
        if (done)
            return false;
        sqlite3_stmt *h = st->handle();
        const int rc = sqlite3_step(h);
        if (rc == SQLITE_ROW) {
            for (int i = 0; i < ncols; ++i)
                cells.append(ColumnValue(h, i));
            ++rows;
            return true;
        }
        done = true;
        sqlite3_reset(h);   // lets go of the engine's read lock
        if (rc != SQLITE_DONE)
            db->raise(rc);
        return false;
    }
    void ensure(int row)
    {
        while (rows <= row && fetchOne()) {
        }
    }
    void fetchAll()
    {
        while (fetchOne()) {
        }
    }
    bool hasCurrent() const { return isOpen && !afterDelete && pos >= 0 && pos < rows; }
    const QVariant *row(int r) const { return cells.constData() + qsizetype(r) * ncols; }

    void requireOpen() const
    {
        if (!isOpen)
            fail(ErrNo::General, QStringLiteral("Obiekt Recordset jest zamknięty."));
    }
    void leaveEdit()
    {
        mode = EditMode::None;
        buf.clear();
        changed.clear();
    }
    void run()
    {
        st.reset();
        cells.clear();
        rows = 0;
        pos = -1;
        afterDelete = false;
        leaveEdit();
        isOpen = false;
        done = true;

        st = std::make_unique<Statement>(*db, sql);
        st->bindAll(params);
        ncols = st->columnCount();
        nfields = tableMode ? ncols - 1 : ncols;
        names.clear();
        exact.clear();
        folded.clear();
        for (int i = 0; i < nfields; ++i)
            names << st->columnName(i);
        // Backwards, so that the first of two equal names wins.
        for (int i = nfields - 1; i >= 0; --i) {
            exact.insert(names[i], i);
            folded.insert(names[i].toCaseFolded(), i);
        }
        isOpen = true;
        done = false;
        pos = 0;
        ensure(0);
    }
    int index(const QString &name) const
    {
        auto it = exact.constFind(name);
        if (it != exact.constEnd())
            return it.value();
        return folded.value(name.toCaseFolded(), -1);
    }
    int requireIndex(const QString &name) const
    {
        const int i = index(name);
        if (i < 0)
            fail(ErrNo::FieldNotFound,
                 QStringLiteral("Nie odnaleziono elementu w tej kolekcji (pole '%1').").arg(name));
        return i;
    }
    const QVariant &cell(int i) const
    {
        requireOpen();
        if (i < 0 || i >= nfields)
            fail(ErrNo::FieldNotFound,
                 QStringLiteral("Nie odnaleziono elementu w tej kolekcji (pole nr %1).").arg(i));
        if (mode != EditMode::None)
            return buf[i];
        if (!hasCurrent())
            noCurrentRecord();
        return row(pos)[i];
    }
    void requireTable() const
    {
        requireOpen();
        if (!tableMode)
            notUpdatable();
    }
    // Reads one row of the table again, as the engine stored it.
    bool reread(qint64 rowid, QVector<QVariant> &out)
    {
        Statement s(*db, QStringLiteral("SELECT *, rowid AS __rowid__ FROM %1 WHERE rowid = ?")
                             .arg(QuoteIdentifier(table)));
        s.bind(1, rowid);
        if (!s.step())
            return false;
        out.resize(ncols);
        for (int i = 0; i < ncols && i < s.columnCount(); ++i)
            out[i] = s.value(i);
        return true;
    }
};

Recordset::Recordset(Database &db) : d(std::make_unique<Impl>())
{
    d->db = &db;
}

Recordset::~Recordset() = default;

void Recordset::open(const QString &sql, const QVariantList &params)
{
    close();
    d->sql = sql;
    d->params = params;
    d->tableMode = false;
    d->table.clear();
    d->run();
}

void Recordset::openTable(const QString &table, const QString &where, const QVariantList &params,
                          const QString &orderBy)
{
    close();
    if (!isPlainIdentifier(table) || !d->db->tableExists(table))
        throw Error(ErrNo::TableNotFound, QStringLiteral("DAO.Database"),
                    QStringLiteral("Nie można odnaleźć tabeli wejściowej lub kwerendy '%1'.").arg(table));
    QString sql = QStringLiteral("SELECT *, rowid AS __rowid__ FROM %1").arg(QuoteIdentifier(table));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE (") + where + QLatin1Char(')');
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    d->sql = sql;
    d->params = params;
    d->tableMode = true;
    d->table = table;
    d->run();
}

bool Recordset::isOpen() const { return d->isOpen; }

void Recordset::close()
{
    d->st.reset();
    d->cells.clear();
    d->cells.squeeze();
    d->rows = 0;
    d->pos = -1;
    d->done = true;
    d->afterDelete = false;
    d->isOpen = false;
    d->leaveEdit();
}

void Recordset::requery()
{
    d->requireOpen();
    d->run();
}

bool Recordset::eof() const
{
    return !d->isOpen || (!d->afterDelete && d->pos >= d->rows);
}

bool Recordset::bof() const
{
    return !d->isOpen || (!d->afterDelete && (d->pos < 0 || (d->rows == 0 && d->done)));
}

void Recordset::moveFirst()
{
    d->requireOpen();
    d->leaveEdit();
    d->ensure(0);
    if (d->rows == 0)
        noCurrentRecord();
    d->afterDelete = false;
    d->pos = 0;
}

void Recordset::moveNext()
{
    d->requireOpen();
    d->leaveEdit();
    if (d->afterDelete) {
        d->afterDelete = false;   // the row after the deleted one took its place
    } else {
        if (eof())
            noCurrentRecord();
        ++d->pos;
    }
    d->ensure(d->pos);
}

void Recordset::movePrevious()
{
    d->requireOpen();
    d->leaveEdit();
    if (d->afterDelete) {
        d->afterDelete = false;
        --d->pos;
        return;
    }
    if (bof())
        noCurrentRecord();
    --d->pos;
}

void Recordset::moveLast()
{
    d->requireOpen();
    d->leaveEdit();
    d->fetchAll();
    if (d->rows == 0)
        noCurrentRecord();
    d->afterDelete = false;
    d->pos = d->rows - 1;
}

void Recordset::move(int absolutePosition)
{
    d->requireOpen();
    d->leaveEdit();
    d->ensure(absolutePosition);
    if (absolutePosition < 0 || absolutePosition >= d->rows)
        noCurrentRecord();
    d->afterDelete = false;
    d->pos = absolutePosition;
}

int Recordset::absolutePosition() const
{
    return d->hasCurrent() ? d->pos : -1;
}

int Recordset::recordCount()
{
    if (!d->isOpen)
        return 0;
    d->fetchAll();
    return d->rows;
}

int Recordset::fieldCount() const { return d->isOpen ? d->nfields : 0; }

QString Recordset::fieldName(int i) const
{
    if (i < 0 || i >= d->names.size())
        fail(ErrNo::FieldNotFound,
             QStringLiteral("Nie odnaleziono elementu w tej kolekcji (pole nr %1).").arg(i));
    return d->names[i];
}

int Recordset::fieldIndex(const QString &name) const { return d->index(name); }

QVariant Recordset::value(const QString &name) const
{
    d->requireOpen();
    return d->cell(d->requireIndex(name));
}

QVariant Recordset::value(int i) const { return d->cell(i); }

bool Recordset::isNull(const QString &name) const { return value(name).isNull(); }

QString Recordset::text(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? QString() : v.toString();
}

qint64 Recordset::integer(const QString &name) const
{
    const QVariant v = value(name);
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return static_cast<qint64>(std::llrint(v.toDouble()));   // half to even
    default: {
        if (v.isNull())
            return 0;
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            fail(ErrNo::TypeMismatch, QStringLiteral("Niezgodność typów (pole '%1').").arg(name));
        return n;
    }
    }
}

Currency Recordset::currency(const QString &name) const
{
    const QVariant v = value(name);
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();   // an edit buffer value
    // Money columns hold ten-thousandths.
    return Currency::fromRaw(integer(name));
}

QDate Recordset::date(const QString &name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return QDate();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

bool Recordset::boolean(const QString &name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return !(s.isEmpty() || s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    return v.toBool();
}

void Recordset::addNew()
{
    d->requireTable();
    d->fetchAll();   // the cursor is finished before the table is written
    d->mode = EditMode::AddNew;
    d->buf = QVector<QVariant>(d->ncols);
    d->changed = QVector<bool>(d->ncols, false);
}

void Recordset::edit()
{
    d->requireTable();
    if (!d->hasCurrent())
        noCurrentRecord();
    d->fetchAll();
    d->mode = EditMode::Edit;
    d->buf = QVector<QVariant>(d->row(d->pos), d->row(d->pos) + d->ncols);
    d->changed = QVector<bool>(d->ncols, false);
}

void Recordset::setValue(const QString &name, const QVariant &v)
{
    d->requireOpen();
    const int i = d->requireIndex(name);
    if (d->mode == EditMode::None)
        fail(ErrNo::UpdateWithoutAddNew,
             QStringLiteral("Operacja Update lub CancelUpdate bez AddNew lub Edit."));
    d->buf[i] = v;
    d->changed[i] = true;
}

void Recordset::setValue(const QString &name, Currency c)
{
    setValue(name, QVariant::fromValue(c));
}

void Recordset::update()
{
    d->requireOpen();
    if (d->mode == EditMode::None)
        fail(ErrNo::UpdateWithoutAddNew,
             QStringLiteral("Operacja Update lub CancelUpdate bez AddNew lub Edit."));
    QStringList cols;
    QVariantList vals;
    for (int i = 0; i < d->nfields; ++i) {
        if (d->changed[i]) {
            cols << QuoteIdentifier(d->names[i]);
            vals << d->buf[i];
        }
    }
    const QString t = QuoteIdentifier(d->table);
    qint64 rowid = 0;
    if (d->mode == EditMode::AddNew) {
        if (cols.isEmpty()) {
            d->db->execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            d->db->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(t, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                           vals);
        }
        rowid = d->db->lastInsertId();
    } else {
        rowid = d->row(d->pos)[d->ncols - 1].toLongLong();
        if (!cols.isEmpty()) {
            vals << rowid;
            d->db->execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                               .arg(t, cols.join(QStringLiteral(" = ?, "))),
                           vals);
        }
    }
    QVector<QVariant> fresh;
    const bool found = d->reread(rowid, fresh);
    if (d->mode == EditMode::AddNew) {
        if (!found) {   // cannot happen unless a trigger removed it
            fresh = d->buf;
            fresh[d->ncols - 1] = rowid;
        }
        d->cells.append(fresh);
        ++d->rows;
        d->pos = d->rows - 1;
        d->afterDelete = false;
    } else if (found) {
        std::copy(fresh.cbegin(), fresh.cend(), d->cells.begin() + qsizetype(d->pos) * d->ncols);
    }
    d->leaveEdit();
}

void Recordset::cancelUpdate()
{
    d->leaveEdit();   // without a pending edit there is nothing to cancel
}

Recordset::EditMode Recordset::editMode() const { return d->mode; }

void Recordset::deleteCurrent()
{
    d->requireTable();
    if (d->mode != EditMode::None)
        d->leaveEdit();
    if (!d->hasCurrent())
        noCurrentRecord();
    d->fetchAll();
    const qint64 rowid = d->row(d->pos)[d->ncols - 1].toLongLong();
    d->db->execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(d->table)),
                   {rowid});
    d->cells.remove(qsizetype(d->pos) * d->ncols, d->ncols);
    --d->rows;
    d->afterDelete = true;
}

QString Recordset::table() const { return d->table; }

} // namespace lumo
