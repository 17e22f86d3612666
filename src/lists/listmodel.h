#pragma once
// The rows of a list window: a query kept in parts (select list, sources,
// conditions with their bound values, order) and a table model over it that
// reads the rows where the view looks. Column i is field i of the query; each
// column is shown by its kind (amounts with Currency's formatting, dates
// dd.MM.yyyy, Yes/No as "Tak"/"Nie").
//
// A row is a document, not a place. Setting the query reads, in one short
// reading, the first page with the key of each row (the rowid of the list's
// first source) in the list's order, made total by the key; the other keys
// follow in short readings as the event loop turns (keysComplete): 8 bytes a
// row. The position of a
// row is its place among the keys, so a row keeps its document whatever
// other stations add or delete, and no document is shown twice or left out.
// The rows themselves are read a page of 256 keys at a time ("WHERE key IN
// (?, ...)", reordered here) as the view shows them; at most 40 pages are
// kept. Every reading is short and its statement reset at once, so that
// between two actions the list holds no read of the shared file. Sorting by
// any column costs one sort per reading of the keys, never one per page.
// A list whose first source is no table (a subquery) is read whole instead.
#include "core/apperror.h"
#include "core/changestamp.h"
#include "core/database.h"
#include "core/orderedwalk.h"
#include "lists/listkeys.h"

#include <functional>
#include <QAbstractTableModel>
#include <QEvent>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

namespace lumo {

// One condition of a WHERE clause with the values of its placeholders.
struct ListCondition {
    QString sql; // "kadok.Inddok = ?" (no leading AND)
    QVariantList params;
};

struct ListQuery {
    QString select; // the select list, without SELECT
    QString from;   // the sources, without FROM
    QVector<ListCondition> conditions;
    QString orderBy; // without ORDER BY; empty: none
    // What keys a row (an integer expression over the sources, unique among
    // the rows); empty: the rowid of the first source when it is a table.
    QString key;
    // The rows it shows, as the file's change stamps count them
    // (core/changestamp.h): another station's commit that leaves their
    // stamp as it was leaves the list as it was read. Empty: every commit
    // into the file counts as a change of the list.
    ChangeScope scope;

    QString whereText() const; // "a AND b" or ""
    QVariantList params() const;
    QString sql() const; // the whole statement
    // The same sources and conditions under another select list (no order).
    QString sqlWithSelect(const QString &selectList) const;
    // The count of its rows, without the joins that cannot change it (a
    // LEFT JOIN of a table by its own key, when no condition names that table).
    QString countSql() const;
};

// An ORDER BY list read backwards: each item's direction turned ("a, b DESC"
// gives "a DESC, b ASC"); commas inside brackets and quotes are no separators.
QString ReversedOrder(const QString &orderBy);

enum class ColumnKind { Auto, Text, Number, Money, Date, DateTime, YesNo };

// The text a value is shown as in a column of that kind; Null gives "".
QString FormatCell(const QVariant &v, ColumnKind kind);

// A stored value as the program's own type: in a Money column the stored
// units (or a text amount) as a Currency; anything else as it is.
QVariant TypedCell(const QVariant &v, ColumnKind kind);

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QObject *parent = nullptr);
    ~ListModel() override;

    // Runs the query on db: one short reading of its first page (rows and
    // keys) in its order; the other keys follow (keysComplete), the rows
    // themselves are read a page at a time as the view shows them. Throws
    // Error, and the model then stays as it was.
    void setQuery(Database &db, const ListQuery &q) { setQuery(db, q, false); }
    // The same; with `aside`, a list whose order no index serves and whose
    // keys can be sorted here is sorted aside: the model keeps showing the
    // rows it had, usable, while the order's values are read in short reads,
    // one per turn of the event loop (input and paints served between them,
    // the file let go), and sorted on a thread of their own that touches only
    // the values read; then the new order is shown at once (sortAboutToShow,
    // the reset, sortShown). Another station's commit between two reads
    // into the rows the list shows (its scope's stamp moved) begins the
    // reads again, at most kSortRestarts times; one elsewhere changes
    // nothing. Setting the query again, clear() or the model's end abandon
    // it. Throws Error as setQuery for what it reads at once.
    void setQuery(Database &db, const ListQuery &q, bool aside);
    static constexpr int kSortRestarts = 3;
    // Whether a sort aside is under way (the rows shown are the old ones).
    bool sorting() const { return m_sort != nullptr; }
    // Its reads left done and its sort finished inside the caller's action,
    // the new order shown; false (the sort abandoned, the error told by
    // readRefused) when a read was refused.
    bool finishSort();
    // The short reads of the sort aside so far, and the times it began
    // its reads again for a commit into the list's rows (tests).
    int sortAsideReads() const;
    int sortRestarts() const;
    // The same query read again (its keys anew). Throws Error as setQuery.
    void reread();
    void clear();
    // The query as run: its order made total by the key after the list's own.
    const ListQuery &query() const { return m_query; }
    // The key of the rows: the query's key, else the rowid of its first
    // source; empty for a list read whole (a subquery, DISTINCT).
    const QString &keyExpression() const { return m_keyExpr; }

    // Captions shown in the header (missing ones: the field names).
    void setCaptions(const QStringList &captions) { m_captions = captions; }
    QString caption(int column) const;
    // Kinds chosen by the window; Auto (or missing) columns take the kind the
    // query's source column has in the schema.
    void setColumnKinds(const QVector<ColumnKind> &kinds) { m_declared = kinds; }
    ColumnKind kind(int column) const;

    // Columns whose text of several lines is shown on one line, the lines
    // joined by ", " (the cell only: cellText, copying and finding keep the
    // stored lines).
    void setJoinedLineColumns(const QList<int> &columns) { m_joined = columns; }
    QString displayText(int row, int column) const;
    // As drawn: the stored value, or while its page cannot be read the
    // value the row had when last drawn (invalid when never drawn).
    QVariant shownValue(int row, int column) const;
    QString shownText(int row, int column) const;
    // The row's values as its page was read (the values the view shows),
    // reading nothing. False when the list holds no values of the row (its
    // page not kept, or the row found gone from the file when it was read).
    bool heldRow(int row, QVariantList &cells) const;

    // The stored value (read now when its page is not kept; invalid for a
    // row the view does not know, a row gone from the file, or when the
    // reading fails).
    QVariant value(int row, int column) const;
    QString cellText(int row, int column) const; // as shown
    // The stored value as plain text, for other programs: amounts without
    // grouping or trailing zeros ("1234567,89", "100,5", "7"); the rest as shown.
    QString plainText(int row, int column) const;
    // The rows of the whole list: the keys not yet read are read first (in
    // short readings, within the caller's action).
    int totalRows() const
    {
        completeKeys();
        return m_rows;
    }
    void fetchAll() const { completeKeys(); }
    // Whether some row of the result also meets the condition (true when
    // that cannot be asked): a search for a row that is not there then
    // reads nothing.
    bool hasRow(const ListCondition &c) const;

    // ---- rows as documents ----
    // The key of a row (-1 outside the list) and the row of a key (-1 when
    // the list does not hold it).
    // rowOfKey reads on the keys not yet read until it meets the key.
    qint64 keyAt(int row) const;
    int rowOfKey(qint64 key) const { return rowOfKeyWithin(key, -1); }
    // The same, reading on for at most budgetMs (0: among the keys read
    // only, reading nothing; below 0: until it meets the key). -1 when the
    // key was not met: the list does not hold it when keysComplete, else it
    // may still come with the readings in the background (keysArrived).
    int rowOfKeyWithin(qint64 key, int budgetMs) const;
    // The keys of the rows the view has, in the list's order (rowCount of
    // them; keys read since in the background come kShowRowsMs later).
    const ListKeys &keys() const { return m_keys; }
    // Every key of the list: those not yet read are read first.
    const ListKeys &allKeys() const
    {
        completeKeys();
        return m_keys;
    }
    // Whether every key of the list has been read. Setting the query reads
    // the first page (rows and keys) in one short reading; the other keys
    // are read in short readings of keyChunk keys, each going on after the
    // last key read by the order's values and the key (NULL-aware), the file
    // let go between them, one per turn of the event loop, as work the user
    // did not start (it tries once and, finding the file held, tries again
    // a little later: RetryAfter). Rows are added as their keys arrive (rowsInserted).
    // Anything that needs the whole list (allKeys, totalRows) reads the rest
    // inside the user's action, in readings of twice keyChunk keys, the file
    // let go between two. Each reading is a range of the index that serves
    // the order, named to it (INDEXED BY) when that index serves the whole
    // order, so that the engine never takes a month's index that walks the
    // list instead. When no index serves the whole of the list's order (the
    // engine would sort the list, or each run of equal first items, for each
    // reading), every key is read at once instead: the order's values and
    // the key in short readings along the key, the file let go between,
    // sorted here as the engine would (core/orderedwalk.h); or, when an
    // item's collation cannot be told, in one reading the engine sorts. The
    // first page then by its keys (the model in listmodel.cpp, the key
    // reader in listkeyreader.cpp, the follower of this station's own save
    // in listownsave.cpp). A change another
    // station commits between two readings does not stop them: they go on
    // after the last key held, each document held once (one moved behind
    // the readings stays at its first place); the change itself is shown
    // by the list's next reading (the refresh, or a page that finds one of
    // its documents gone: rowsGone).
    bool keysComplete() const { return m_complete; }
    // Shown by a view: after setting the query the readings of the other
    // keys wait until the view has painted the first page (painted), at
    // most kPaintWaitMs (a view not shown paints nothing).
    void setReadsKeysAfterPaint(bool on) { m_readsAfterPaint = on; }
    void painted();
    static constexpr int kPaintWaitMs = 100;
    // Whether every key was read at once, as the list opened (no index
    // serves the order).
    bool readsKeysAtOnce() const { return m_sortsWhole; }
    // Reads the keys not yet read (a sort aside under way is finished
    // first); false (the error told by readRefused) when a reading was
    // refused.
    bool completeKeys() const;
    // Ctrl+End: the list's last page of keys at once, by its order turned
    // round (one short reading, and one count of the rows for their
    // number), when many keys are still to be read; the rows between the
    // keys read and that page stay without a key (keyAt -1, drawn blank)
    // until the readings of the keys, going on in the background, reach the
    // page and join it. With few keys left they are read instead. False
    // when a reading was refused (told by readRefused).
    bool readLastPage();
    // Whether some rows between the keys read and the last page have no
    // key yet.
    bool hasGap() const { return m_gapAt >= 0; }
    // One more short reading of keys; false when every key had been read
    // or the reading was refused (told by readRefused).
    bool readNextKeys() const;
    void setKeyChunk(int keys) { m_keyChunk = qMax(1, keys); }
    // A reading in the background stops between two of its statements (the
    // parts of the order) once it took this long, and the next one resumes
    // there: one turn of the event loop stays short. (Tests set 0: one
    // statement per reading.)
    static constexpr int kStepBudgetMs = 20;
    void setStepBudget(int ms) { m_stepBudgetMs = qMax(0, ms); }
    // The keys read in the background are given to the view (rowsInserted,
    // the rows added) at most this often, and when the last is read: each
    // time the view lays out and repaints the grid and its scroll bar. What
    // needs the keys (keys(), rowOfKey, readNextKeys, Ctrl+End, marking
    // all, this station's own save) is given them first. (Tests set 0:
    // after every reading.)
    static constexpr int kShowRowsMs = 100;
    void setShowRowsEvery(int ms) { m_showRowsMs = qMax(0, ms); }
    // A key awaited (a re-read's current document): the reading that brings
    // it gives the view its keys at once (keysArrived). -1: none.
    void awaitKey(qint64 key) { m_awaitedKey = key; }
    int keyChunk() const { return m_keyChunk; }
    // A list in an order no index serves: the short readings its keys were
    // last read in before they were sorted (0: sorted by the engine in one
    // reading), and what runs between two of them, the file let go, in the
    // call or, sorted aside, in the event loop's turn (tests).
    int sortReadings() const { return m_sortReadings; }
    void setBetweenSortReadings(std::function<void()> f) { m_betweenSortReadings = std::move(f); }
    // What runs before a sort aside sorts, on its own thread or in the call
    // that finishes it (tests: a failure injected there, memory refused, is
    // the sort's failure).
    void setBeforeSortAside(std::function<void()> f) { m_beforeSortAside = std::move(f); }
    // What runs after a part of a reading of keys read to its end, given
    // the last key it read (tests: another station's commit there).
    void setAfterKeyPart(std::function<void(qint64)> f) { m_afterKeyPart = std::move(f); }
    // Readings of keys after the first page (for tests).
    int keyChunksRead() const { return m_chunksRead; }
    // The keys of the list's rows that also meet the condition, in no
    // particular order (one short reading). Throws Error.
    QList<qint64> keysWhere(const ListCondition &c) const;
    // Whether another station committed a change to the list's rows since
    // the keys were read: PRAGMA data_version moved and so did the stamp of
    // the query's scope (a commit elsewhere in the file is taken as the
    // state the list shows: the version is remembered, the list kept).
    // False for an empty model or when that cannot be asked.
    bool fileChanged() const;
    // Readings of the keys since the model was made (for tests: a refresh
    // that found nothing changed reads nothing).
    int keyReadings() const { return m_keyReadings; }

    // ---- after this station's own save ----
    // A save of one document on this station's connection: the document's
    // key now (-1: none), the key it had before when it was written anew
    // (-1: none), the connection's count of rows written just before the
    // save and just after its commit (writesOf), the columns the save also
    // changed in other rows (their values only, never which rows there are),
    // and whether those other rows all come, in the list's order, before the
    // later of the document's two places (its old and its new row).
    struct OwnSave {
        qint64 key = -1;
        qint64 replaced = -1;
        qint64 writesBefore = -1;
        qint64 writesAfter = -1;
        QStringList otherColumns;
        bool othersBefore = false;
        bool fresh = false; // the key is new to the file (the save inserted its row)
        int hint = -1;      // a row where the replaced key is likely held (the current row)
    };
    // The connection's count of rows written since it opened.
    static qint64 writesOf(Database &db);
    // Follows the save without reading the list again, when it can prove
    // that nothing else changed since the keys were read: no other station
    // committed (PRAGMA data_version), this connection wrote nothing but the
    // save, no order item or condition names a column it changed in other
    // rows, and the keys are read the short way or all held (a list sorted
    // here), with no gap. The keys are kept
    // (and the readings in the background go on where they were): the
    // replaced key goes, the document is found by its key (one short
    // reading: still in the list?) and placed by comparing it, in SQL, with
    // the keys held (each comparison one row by its key): at its old row
    // when it still lies between its neighbours there, else by a binary
    // search; a document after the last key read is left to the readings.
    // The kept pages whose rows changed are let go (read again when drawn).
    // A document placed among the rows held is told to the view as the rows
    // between its two places changed (the row added or removed at the end):
    // the view's current row and selection stay on their row numbers, and
    // the caller makes the document current. Sets row to the document's row (-1: listed after the keys read, -2:
    // not in the list). False,
    // with nothing changed, when it cannot follow: the caller reads the list
    // again. Throws nothing.
    bool followOwnSave(const OwnSave &s, int &row);
    // Comparisons of a document with the list's rows since the model was
    // made (for tests).
    int placeProbes() const { return m_placeProbes; }

    // Rows read a page at a time; at most pagesKept pages are held.
    static constexpr int pageRows = 256;
    static constexpr int pagesKept = 40;
    int pagesHeld() const { return int(m_pages.size()); }
    int batchSize() const { return pageRows; }
    void setBatchSize(int) {}

    // Pages whose reading was refused (another station held the file past
    // the wait, or a repaint found it held: a repaint tries once): read
    // again, and the view told to draw their rows anew. A repaint's refusal
    // is told to nobody: the rows are drawn as they were last drawn (by
    // their keys, also across a re-read of the list) and asked for again
    // kRetryMs later, until the file is free.
    void retryRefused();
    // The pages kept let go, their rows kept as drawn (for tests: the rows
    // are read again when next drawn).
    void dropPages();
    static constexpr int kRetryMs = 200;
    // A reading in the background (the keys, a sort's values) that found
    // the file held tries again soon: another station's save holds it for
    // the few milliseconds of its commit, and a colleague saving often holds
    // it again and again while the reading goes on: each held try waits the
    // same short pause, and only after kShortRetries held tries in a row
    // (a long write elsewhere) twice as long as the one before, up to
    // kRetryMs.
    static constexpr int kFirstRetryMs = 2;
    static constexpr int kShortRetries = 8;
    static int RetryAfter(int heldTries)
    {
        return heldTries < kShortRetries ? kFirstRetryMs
                                         : qMin(kRetryMs, kFirstRetryMs << qMin(heldTries - kShortRetries + 1, 8));
    }
    // How often a reading in the background found the file held (tests,
    // benchmarks).
    int heldTries() const { return m_heldTriesAll; }

    // ---- a walk through the rows in their order (Znajdź) ----
    // While one lives, each page the walk enters is followed by the next
    // kReadAheadPages pages that are not kept, each read only while the
    // file is free: tried once, the first that finds it held (another
    // station's commit) ends it without a wait or a word. The walk then
    // goes on through the rows read ahead while the other station commits,
    // and waits, within its action, only when it reaches a page nobody
    // read. Each page is one short reading of its rows by their keys, the
    // file let go between two, as any page's. A repaint (work that tries
    // once) reads nothing ahead.
    class ReadingAhead {
    public:
        explicit ReadingAhead(ListModel *m) : m_model(m)
        {
            if (m_model)
                ++m_model->m_readingAhead;
        }
        ~ReadingAhead()
        {
            if (m_model && --m_model->m_readingAhead == 0)
                m_model->m_aheadFrom = -1;
        }
        ReadingAhead(const ReadingAhead &) = delete;
        ReadingAhead &operator=(const ReadingAhead &) = delete;

    private:
        QPointer<ListModel> m_model;
    };
    static constexpr int kReadAheadPages = 24;
    // Pages read ahead, and tries to read ahead that found the file held,
    // since the model was made (tests, benchmarks).
    int pagesReadAhead() const { return m_pagesReadAhead; }
    int aheadHeld() const { return m_aheadHeld; }
    bool hasRefused() const { return !m_refused.isEmpty(); }
    // Whether the row is shown as not read (RowsNotReadText in each of its
    // cells, controls/databasewait.h): its key is not read yet (a row
    // between the keys read and Ctrl+End's last page), or its page could
    // not be read and the row was never drawn. While rows of the list could
    // not be read (a repaint or the readings of the keys found the file
    // held) the list shows the wait line (ShowRowsWaiting), until they are.
    bool rowNotRead(int row) const;
    bool waitsForRows() const { return m_rowsWaiting; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

signals:
    // A page's reading was refused (once per refusal, after the paint that
    // met it): the window tells the user and calls retryRefused.
    void readRefused(const lumo::AppError &error);
    // A page read found rows another station removed since the keys were
    // read, when the file changed since (once, after the paint that met
    // it): the window reads the list
    // again, keeping the current document.
    void rowsGone();
    // The last key of the list has been read.
    void keysCompleted();
    // Keys read were given to the view (rows added, or rows without a key
    // given theirs), or the last key was read.
    void keysArrived();
    // A sort aside is done: its order is shown right after the first and
    // was shown before the second (the view's current row, selection and
    // scroll are those of the old rows until then).
    void sortAboutToShow();
    void sortShown();
    // A sort aside was abandoned for a refused read or a failure of its
    // sort (memory refused), told once by readRefused.
    void sortFailed();

private:
    struct Reading;
    struct Sorting;
    void install(Database &db, Reading &&r);
    void abandonSort();
    // What a sort's error says (memory refused, a refused read, ...), and
    // the sort abandoned for it, told once (`later`: after the caller's
    // event, for a call that returns its failure).
    static lumo::AppError sortFailure(std::exception_ptr error);
    void sortFailedWith(lumo::AppError err, bool later); // (a copy: the sort goes)
    void scheduleSortRead();
    void sortReadDue(quint64 id);
    void sortedDue(quint64 id);
    // One read of the sort aside; true once every key is read. Throws Error.
    bool sortRead(Sorting &s, int budgetMs);
    void showSorted();
    bool sortEvent(QEvent *e);
    std::unique_ptr<Sorting> m_sort;
    quint64 m_sortIds = 0;
    int m_lastSortReads = 0, m_lastSortRestarts = 0;
    struct Page {
        QVector<QVariant> cells; // rows * columns, row by row
        QVector<char> present;   // per row: the row was found
        int rows = 0;
        quint64 used = 0;
    };
    // The page of the row, read when it is not kept (nullptr when the
    // reading fails).
    const Page *pageOf(int row) const;
    Page readPage(int index) const;
    // The pages after index read ahead for a walk (ReadingAhead), tried once.
    void readAhead(int index) const;
    // A page read that misses rows while the file changed: rowsGone told.
    void noteGone(const Page &page) const;
    int m_readingAhead = 0;
    mutable int m_aheadFrom = -1; // the page the last reading ahead followed
    mutable int m_pagesReadAhead = 0;
    mutable int m_aheadHeld = 0;
    void keep(int index, Page &&page) const;
    void detectKinds(sqlite3_stmt *st);
    void reset();
    // Before a re-read: the rows of the pages last used, kept by key.
    void keepDrawnRows();
    qint64 dataVersion() const;
    // One reading of up to limit keys after the last one read, added as
    // rows; with a budget (ms) it stops between two of its statements once
    // the budget is spent (the next reading resumes there). Throws Error.
    void readMoreKeys(int limit, int budgetMs = -1);
    // The keys read in the background and not yet given to the view, given
    // (rowsInserted).
    void showReadKeys();
    // The keys read put into the rows without one (see readLastPage).
    void fillGap(const std::vector<qint64> &got, bool complete);
    // The next reading of keys as work the user did not start: delayMs
    // later, or (0) on the next turn of the event loop once the paints
    // already asked for are done.
    void scheduleMoreKeys(int delayMs);
    void awaitPaintThenReadKeys();
    void moreKeysDue(quint64 generation);
    bool event(QEvent *e) override;
    // Whether the row of key comes after the row whose order's values are
    // values, in the list's order (one short reading of the row by its key).
    bool rowAfter(qint64 key, const QVariantList &values) const;
    bool completeKeys(int readings) const; // -1: all
    // Shows or takes away the list's wait for its rows.
    void setRowsWaiting(bool on) const;
    // Takes it away when nothing of the list is left unread for a refusal.
    void rowsWaitOverIfRead() const;
    int onwardChunk() const;
    // The rows counted (countRows, in the background after the first
    // paint), when no commit changed them since. False: count them.
    bool countedRows(qint64 &total) const;
    void countRows() const; // throws Error
    mutable qint64 m_count = -1;
    mutable qint64 m_countVersion = -1;
    mutable qint64 m_countWrites = -1;
    mutable ChangeStamp m_countStamp;
    bool m_countTried = false;

    std::vector<WalkItem> m_order; // the list's order through the key (last)
    QString m_orderText;           // the same as an ORDER BY list
    QVariantList m_last;           // the order's values of the last key read
    QVariantList m_first;          // the order's values of the first row
    QVariantList m_lastRow;        // the order's values of the last row (as the list was read)
    bool m_complete = true;
    bool m_sortsWhole = false; // no index serves the whole order: every key read as it opened
    QString m_keysFrom;        // the sources, naming the index that serves the order (empty: none named)
    int m_keyChunk = 8192;
    qint64 m_awaitedKey = -1;
    int m_sortReadings = 0;
    std::function<void()> m_betweenSortReadings;
    std::function<void()> m_beforeSortAside;
    std::function<void(qint64)> m_afterKeyPart;
    int m_chunksRead = 0;
    int m_heldTries = 0;    // in a row: the next try's delay (RetryAfter)
    int m_heldTriesAll = 0; // all of them
    bool m_morePending = false;
    bool m_readsAfterPaint = false;
    bool m_paintAwaited = false;
    bool m_yieldToPaint = false; // the reading pending goes behind the repaint asked for since
    // Rows m_gapAt..m_tailAt-1 have no key yet (kUnknown); m_tail holds
    // the keys of the last page read by readLastPage.
    static constexpr qint64 kUnknown = std::numeric_limits<qint64>::min();
    int m_gapAt = -1;
    int m_tailAt = 0;
    QSet<qint64> m_tail;
    int m_resumeItem = -1; // the part of the order a reading resumes at (-1: the last item's)
    int m_resumeAfter = 0;
    int m_stepBudgetMs = kStepBudgetMs;
    quint64 m_generation = 0;

    Database *m_db = nullptr;
    ListQuery m_query;  // as run
    ListQuery m_source; // as given
    QString m_keyExpr;
    QString m_pageSql;     // the rows of up to pageRows keys
    QVariantList m_params; // the conditions' values
    ListKeys m_keys;       // the rows' keys in the list's order
    ListKeys m_held;       // the same, sorted by key, while keys are still read
    // Keys read in the background after m_keys, not yet given to the view
    // (held in m_held): given kShowRowsMs after the last ones, at the end,
    // and before anything else looks at the keys.
    std::vector<qint64> m_unshown;
    QElapsedTimer m_shownAt;
    int m_showRowsMs = kShowRowsMs;
    QVector<QVariant> m_whole; // a list without a key: every row, read with the keys
    int m_rows = 0;
    int m_cols = 0;
    QStringList m_names;
    mutable qint64 m_version = -1;      // the data version the list was read at (or found unchanged at)
    mutable ChangeStampReader m_stamps; // the stamp of the query's scope
    ChangeStamp m_stamp;                // read with m_version, before the rows
    int m_keyReadings = 0;
    qint64 m_writes = -1; // the connection's rows written when the keys were read
    mutable int m_placeProbes = 0;
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_clock = 0;
    mutable QSet<int> m_refused;
    mutable bool m_refusalPending = false;
    mutable bool m_gonePending = false;
    mutable bool m_retryPending = false;
    mutable bool m_rowsWaiting = false; // the wait line shown for rows not read
    bool m_keysHeld = false;            // the last reading of keys into the gap found the file held
    static constexpr int kDrawnPages = 4;
    // Rows as last drawn: the pages (shared, not copied) and where each
    // key's row stands in them (page, row), with their number of columns.
    QVector<Page> m_drawnPages;
    QHash<qint64, QPair<int, int>> m_drawn;
    int m_drawnCols = 0;
    QStringList m_captions;
    QVector<ColumnKind> m_declared;
    QVector<ColumnKind> m_kinds; // detected
    QList<int> m_joined;
};

// The lines of a text joined by ", " (blank lines left out).
QString JoinLines(const QString &text);

} // namespace lumo
