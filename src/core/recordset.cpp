#include "core/recordset.h"

#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lumo {

namespace {

const QString kSource = QStringLiteral("DAO.Recordset");
const QString kRowidName = QStringLiteral("__rowid__");
constexpr long kFieldNotUpdatable = 3164;
constexpr long kRecordDeleted = 3167;

[[noreturn]] void fail(long number, const QString &text) { throw Error(number, kSource, text); }

[[noreturn]] void noCurrentRecord() { fail(ErrNo::NoCurrentRecord, QStringLiteral("Brak bieżącego rekordu.")); }

[[noreturn]] void notUpdatable()
{
    fail(ErrNo::ReadOnly, QStringLiteral("Nie można zaktualizować. Baza danych lub obiekt jest tylko do odczytu."));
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

// One fetched value: numbers in place, text and binary data as bytes in the
// recordset's storage (turned into a QString or QByteArray only when read).
struct Cell {
    union {
        qint64 i;
        double d;
        const char *p; // text or binary bytes in the recordset's storage
    };
    qint32 size;
    qint32 type; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
};

// Rows are kept in fixed-size chunks that never move, taken from a small
// process-wide pool: a requery or the next recordset reuses the memory of the
// last one instead of asking the system for fresh pages. The pool's chunks
// are carved from slabs whose pages the system hands over at once (one call
// instead of a page fault per 4 kB touched, which made the first read of a
// large result several times slower than the later ones); slabs stay for
// reuse. Beyond the slabs' size, chunks come from the heap and go back to it.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kPoolMax = 512; // at most 32 MB kept for reuse
constexpr size_t kSlabBytes = 2 * 1024 * 1024;
constexpr size_t kSlabMax = kPoolMax * kChunkBytes / kSlabBytes;

std::mutex g_poolMutex;
std::vector<char *> g_pool;
std::vector<char *> g_slabs;

bool inSlab(const char *c)
{
    for (const char *s : g_slabs)
        if (c >= s && c < s + kSlabBytes)
            return true;
    return false;
}

// A new slab's chunks but the first go to the pool; null when none can be had.
char *newSlab()
{
#ifdef __linux__
    if (g_slabs.size() >= kSlabMax)
        return nullptr;
    // Aligned to its size, so that the system may back it by one large page.
    void *p = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    char *raw = static_cast<char *>(p);
    char *slab = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw) + kSlabBytes - 1) & ~(kSlabBytes - 1));
    if (slab > raw)
        munmap(raw, size_t(slab - raw));
    if (slab + kSlabBytes < raw + 2 * kSlabBytes)
        munmap(slab + kSlabBytes, size_t(raw + 2 * kSlabBytes - (slab + kSlabBytes)));
    madvise(slab, kSlabBytes, MADV_HUGEPAGE);
    g_slabs.push_back(slab);
    for (size_t off = kSlabBytes - kChunkBytes; off > 0; off -= kChunkBytes)
        g_pool.push_back(slab + off);
    return slab;
#else
    return nullptr;
#endif
}

char *takeChunk()
{
    {
        std::lock_guard<std::mutex> lock(g_poolMutex);
        if (!g_pool.empty()) {
            char *c = g_pool.back();
            g_pool.pop_back();
            return c;
        }
        if (char *c = newSlab())
            return c;
    }
    return static_cast<char *>(::operator new(kChunkBytes));
}

void giveChunk(char *c)
{
    {
        std::lock_guard<std::mutex> lock(g_poolMutex);
        if (inSlab(c) || (g_slabs.empty() && g_pool.size() < kPoolMax)) {
            g_pool.push_back(c);
            return;
        }
    }
    ::operator delete(c);
}

} // namespace

struct Recordset::Impl {
    static constexpr int kReadAhead = 64; // rows read when the result opens

    ~Impl() { releaseRows(); }

    Database *db = nullptr;
    std::unique_ptr<Statement> st;
    QString sql;
    QVariantList params;
    bool isOpen = false;
    bool tableMode = false;
    QString table;

    int ncols = 0;   // columns of the result (with the hidden rowid in table mode)
    int nfields = 0; // columns the caller sees
    QStringList names;
    QHash<QString, int> exact;  // names as the query spelled them
    QHash<QString, int> folded; // case-folded names

    // Fetched rows: ncols cells each, in chunks of rowsPerChunk rows; text
    // bytes in their own chunks. The statement is stepped only as far as the
    // caller moves.
    std::vector<char *> cellChunks;
    int rowsPerChunk = 1;
    bool pooledRows = true; // a row fits a pool chunk
    int usedPlaces = 0;     // row places in use
    std::vector<int> order; // row -> place once a row was deleted; empty: the same
    std::vector<char *> textChunks;
    size_t textUsed = kChunkBytes;
    std::vector<char *> bigTexts; // values too long for a chunk
    int rows = 0;
    bool done = true;
    int pos = -1;
    bool afterDelete = false; // the current row was deleted; a move leaves it

    EditMode mode = EditMode::None;
    QVector<QVariant> buf;
    QVector<bool> changed;

    bool fetchOne()
    {
        if (done)
            return false;
        sqlite3_stmt *h = st->handle();
        db->refuseWhileWaiting();
        const int rc = sqlite3_step(h);
        db->waitOver();
        if (rc == SQLITE_ROW) {
            storeRow(h, slot(newSlot()));
            ++rows;
            return true;
        }
        done = true;
        sqlite3_reset(h); // lets go of the engine's read lock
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
    Cell *slot(int s) const
    {
        return reinterpret_cast<Cell *>(cellChunks[s / rowsPerChunk]) + qsizetype(s % rowsPerChunk) * ncols;
    }
    int newSlot()
    {
        if (usedPlaces % rowsPerChunk == 0)
            cellChunks.push_back(pooledRows ? takeChunk() : static_cast<char *>(::operator new(sizeof(Cell) * ncols)));
        if (!order.empty())
            order.push_back(usedPlaces);
        return usedPlaces++;
    }
    Cell *row(int r) const { return slot(order.empty() ? r : order[r]); }
    void removeRow(int r)
    {
        if (order.empty()) {
            order.resize(rows);
            std::iota(order.begin(), order.end(), 0);
        }
        order.erase(order.begin() + r);
        --rows;
    }
    const char *keepBytes(const char *p, int n)
    {
        if (n <= 0)
            return ""; // an empty value takes no storage (there may be no chunk yet)
        char *dst;
        if (size_t(n) > kChunkBytes / 4) {
            dst = new char[n];
            bigTexts.push_back(dst);
        } else {
            if (textUsed + n > kChunkBytes) {
                textChunks.push_back(takeChunk());
                textUsed = 0;
            }
            dst = textChunks.back() + textUsed;
            textUsed += n;
        }
        memcpy(dst, p, n);
        return dst;
    }
    void releaseRows()
    {
        for (char *c : cellChunks) {
            if (pooledRows)
                giveChunk(c);
            else
                ::operator delete(c);
        }
        for (char *c : textChunks)
            giveChunk(c);
        for (char *c : bigTexts)
            delete[] c;
        cellChunks.clear();
        textChunks.clear();
        bigTexts.clear();
        order.clear();
        usedPlaces = 0;
        rows = 0;
        textUsed = kChunkBytes;
    }
    void layRows()
    {
        const size_t rowBytes = sizeof(Cell) * size_t(qMax(ncols, 1));
        pooledRows = rowBytes <= kChunkBytes;
        rowsPerChunk = pooledRows ? int(kChunkBytes / rowBytes) : 1;
    }
    qint64 rowid(int r) const { return row(r)[ncols - 1].i; }

    void storeRow(sqlite3_stmt *h, Cell *out)
    {
        for (int i = 0; i < ncols; ++i) {
            Cell &c = out[i];
            c.type = sqlite3_column_type(h, i);
            switch (c.type) {
            case SQLITE_INTEGER: c.i = sqlite3_column_int64(h, i); break;
            case SQLITE_FLOAT: c.d = sqlite3_column_double(h, i); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const char *p = c.type == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_column_text(h, i))
                                                      : static_cast<const char *>(sqlite3_column_blob(h, i));
                c.size = sqlite3_column_bytes(h, i);
                c.p = keepBytes(p, c.size);
                break;
            }
            default: c.type = SQLITE_NULL; break;
            }
        }
    }
    QVariant toVariant(const Cell &c) const
    {
        switch (c.type) {
        case SQLITE_INTEGER: return QVariant(c.i);
        case SQLITE_FLOAT: return QVariant(c.d);
        case SQLITE_TEXT: return QVariant(QString::fromUtf8(c.p, c.size));
        case SQLITE_BLOB: return QVariant(QByteArray(c.p, c.size));
        default: return QVariant();
        }
    }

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
        releaseRows();
        pos = -1;
        afterDelete = false;
        leaveEdit();
        isOpen = false;
        done = true;

        st = std::make_unique<Statement>(*db, sql);
        st->bindAll(params);
        ncols = st->columnCount();
        nfields = tableMode ? ncols - 1 : ncols;
        layRows();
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
        // A short result (a row by its key, a dictionary) is read whole at
        // once, so that its statement is reset before the window goes on:
        // several stations share the file, and a read left open between two
        // actions stops every other station's save.
        ensure(kReadAhead - 1);
    }
    int index(const QString &name) const
    {
        auto it = exact.constFind(name);
        if (it != exact.constEnd())
            return it.value();
        if (nfields <= 32) { // a short scan is cheaper than folding the name
            for (int i = 0; i < nfields; ++i) {
                if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            }
            return -1;
        }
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
    QVariant cell(int i) const
    {
        requireOpen();
        if (i < 0 || i >= nfields)
            fail(ErrNo::FieldNotFound, QStringLiteral("Nie odnaleziono elementu w tej kolekcji (pole nr %1).").arg(i));
        if (mode != EditMode::None)
            return buf[i];
        if (!hasCurrent())
            noCurrentRecord();
        return toVariant(row(pos)[i]);
    }
    void requireTable() const
    {
        requireOpen();
        if (!tableMode)
            notUpdatable();
    }
    // Reads one row of the table again, as the engine stored it, into out.
    bool reread(qint64 id, Cell *out)
    {
        Statement st(
            *db, QStringLiteral("SELECT *, rowid AS __rowid__ FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(table)));
        st.bind(1, id);
        if (!st.step() || st.columnCount() != ncols)
            return false;
        storeRow(st.handle(), out);
        return true;
    }
};

Recordset::Recordset(Database &db) : d(std::make_unique<Impl>()) { d->db = &db; }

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
    d->releaseRows();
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

bool Recordset::eof() const { return !d->isOpen || (!d->afterDelete && d->pos >= d->rows); }

bool Recordset::bof() const { return !d->isOpen || (!d->afterDelete && (d->pos < 0 || (d->rows == 0 && d->done))); }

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
        d->afterDelete = false; // the row after the deleted one took its place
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

int Recordset::absolutePosition() const { return d->hasCurrent() ? d->pos : -1; }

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
        fail(ErrNo::FieldNotFound, QStringLiteral("Nie odnaleziono elementu w tej kolekcji (pole nr %1).").arg(i));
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

qint64 StoredInteger(const QVariant &v, const QString &name)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return static_cast<qint64>(std::llrint(v.toDouble())); // half to even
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

qint64 Recordset::integer(const QString &name) const { return StoredInteger(value(name), name); }

Currency Recordset::currency(const QString &name) const
{
    const QVariant v = value(name);
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>(); // an edit buffer value
    // Money columns hold ten-thousandths.
    return Currency::fromRaw(StoredInteger(v, name));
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
    d->fetchAll(); // the cursor is finished before the table is written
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
    d->buf.resize(d->ncols);
    for (int i = 0; i < d->ncols; ++i)
        d->buf[i] = d->toVariant(d->row(d->pos)[i]);
    d->changed = QVector<bool>(d->ncols, false);
}

void Recordset::setValue(const QString &name, const QVariant &v)
{
    d->requireOpen();
    const int i = d->requireIndex(name);
    if (d->mode == EditMode::None)
        fail(ErrNo::UpdateWithoutAddNew, QStringLiteral("Operacja Update lub CancelUpdate bez AddNew lub Edit."));
    d->buf[i] = v;
    d->changed[i] = true;
}

void Recordset::setValue(const QString &name, Currency c) { setValue(name, QVariant::fromValue(c)); }

void Recordset::update()
{
    d->requireOpen();
    if (d->mode == EditMode::None)
        fail(ErrNo::UpdateWithoutAddNew, QStringLiteral("Operacja Update lub CancelUpdate bez AddNew lub Edit."));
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
        rowid = d->rowid(d->pos);
        if (!cols.isEmpty()) {
            vals << rowid;
            const int n = d->db->execute(
                QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(t, cols.join(QStringLiteral(" = ?, "))),
                vals);
            // The row went meanwhile (another station deleted it): the change
            // was not written, and the edit stays pending for a cancel.
            if (n == 0)
                fail(kRecordDeleted, QStringLiteral("Rekord został usunięty."));
        }
    }
    if (d->mode == EditMode::AddNew) {
        Cell *c = d->slot(d->newSlot()); // the cursor is finished: rows and places agree
        if (!d->reread(rowid, c)) {
            // Only a trigger could remove it: the row shows as written.
            for (int i = 0; i < d->ncols; ++i)
                c[i].type = SQLITE_NULL;
            c[d->ncols - 1].type = SQLITE_INTEGER;
            c[d->ncols - 1].i = rowid;
        }
        ++d->rows;
        d->pos = d->rows - 1;
        d->afterDelete = false;
    } else {
        d->reread(rowid, d->row(d->pos));
    }
    d->leaveEdit();
}

void Recordset::cancelUpdate()
{
    d->leaveEdit(); // without a pending edit there is nothing to cancel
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
    const qint64 rowid = d->rowid(d->pos);
    d->db->execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(d->table)), {rowid});
    d->removeRow(d->pos);
    d->afterDelete = true;
}

QString Recordset::table() const { return d->table; }

} // namespace lumo
