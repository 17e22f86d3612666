#pragma once
// What the list windows share, ready to derive from: a bar of bands (quick
// filters and buttons, added by the window), the grid over the window's
// query, the sum row, the sort order changed by header clicks, the advanced
// filter, the layout stored per screen width, and the activation protocol
// of the cash lists. A window describes itself with a ListSetup and builds
// its quick-filter conditions in quickConditions().
#include "controls/windows.h"
#include "core/contextbroadcasts.h"
#include "core/rowguard.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QToolBar;
class QVBoxLayout;

namespace lumo {

class KvlCombo;
class ListGrid;
class SumRow;

struct ListSetup {
    QString caption;           // "Dokumenty kasowe"; also the name of its stored layout
    QString regSection;        // section of the stored filters
    ListQuery query;           // select list, sources, fixed conditions (no order)
    QStringList captions;      // one per select item
    QVector<ColumnKind> kinds; // optional; Auto columns follow the schema
    QString defaultOrder;      // "1", "kadok.rok DESC, ..."
    int specialColumn = -1;    // header click on it sorts by the default order
    QString sumSelect;         // the sum row's select list; empty: no sum row
    QString fontSetting;       // "Rozmiar czcionki kartoteki"
    unsigned members = unsigned(ListMember::FiltrOpis);
    bool restoreColumns = true; // the settlements list keeps its designed widths
    bool storeOnClose = false;  // the sort order and band widths are stored when it closes
    QList<int> joinedLines;     // columns (0-based) whose lines show joined by ", " (contractor names)
};

// A band of the quick-filter bar: the field after its label (the label's
// buddy; the label without its '&' is the field's accessible name).
QWidget *FilterBand(const char *name, const QString &label, QWidget *field, QWidget *parent = nullptr);
// A button of the bar, named with its design name.
QPushButton *BarButton(QWidget *parent, const char *name, const QString &text);
// A quick-filter text field (its design name) wide enough for that many digits.
QLineEdit *FilterText(const char *name, int digits);
// A quick-filter combo (its design name) wide enough for that many
// characters; it may be left empty, and lists the dictionary when one is named.
KvlCombo *FilterCombo(const char *name, int characters, bool canBeNull = true, const QString &slownik = QString());
// The band of a list's buttons ("pboxButtons"): each button made where slot
// points, in order; the first is the default button (Enter).
struct BandButton {
    QPushButton **slot;
    const char *name;
    QString text;
};
QWidget *ButtonBand(const QList<BandButton> &buttons);
// The status line while a list is sorted aside.
QString SortingText();

class ListWindowBase : public QWidget, public ListWindow, public BaseChangeable, public GridRefreshable {
    Q_OBJECT
public:
    explicit ListWindowBase(QWidget *parent = nullptr);
    ~ListWindowBase() override;

    // The database the window reads (the session's when none was set).
    void setDatabase(Database *db) { m_db = db; }
    Database *database() const;

    const QString &order() const { return m_order; }
    void setOrder(const QString &order) { m_order = order; }
    QString filterCondition() const { return m_filterQuery; }
    QString filterName() const { return m_filterName; }
    SumRow *sumRow() const { return m_sum; }
    QToolBar *bar() const { return m_bar; }
    // The bands of the bar, in order (the window adds them with addBand).
    const QList<QWidget *> &bands() const { return m_bands; }
    void addBand(QWidget *band);
    // A second row of bands under the bar (its objectName as given), for
    // windows whose bands do not fit one row at 800 pixels; bands added to
    // it with addBand(band, row) keep their place in bands().
    QToolBar *addBarRow(const QString &name);
    void addBand(QWidget *band, QToolBar *row);

    // ListWindow
    QWidget *listWidget() override { return this; }
    QString RegSection() const override { return m_setup.regSection; }
    QString FiltrOpis() const override { return m_quickOpis + m_filterOpis; }
    ListGrid *grid() override { return m_grid; }
    ListModel *DataSource() override { return m_model; }
    void KarRefresh(bool UseFilter, const QString &Query = QString(), const QString &QueryHaving = QString(),
                    const QString &opisFiltr = QString(), const QString &nazwaFiltr = QString()) override;
    bool KarRefreshFiltr(const ListCondition &where, const ListCondition &having, const QString &opisFiltr,
                         const QString &nazwaFiltr) override;
    void KarSaveParam(const QString &opcja) override;
    void KarSumuj(bool wsk_suma) override;
    bool sumShown() const override;
    void BaseChange() override;
    void GridRefresh() override;
    unsigned offeredMembers() const override { return m_setup.members; }
    void KarActivate() override;
    void KarDeactivate() override;
    // The current row's document read from the file by the list's key and
    // compared with the row as the list showed it; one another station
    // deleted or changed (or deleted and wrote again under the same number)
    // is said, the list read again, and false comes back: the action does
    // nothing.
    bool currentRowInFile() override;
    // The same in two steps, for an action that reads under its own wait and
    // speaks after it: the current row's document compared (a failed reading
    // is reported under the caption and `label`), then, when it is not as
    // shown, rowNotAsShown() tells the user and reads the list again.
    enum class RowInFile { There, Gone, Changed, Failed };
    RowInFile readCurrentRow(const QString &label);
    void rowNotAsShown();
    // The row's document as the list showed it: its table's row selected by
    // its rowid (the document's key as shown kept as the natural key,
    // RowImageByRowid), over the row's rowid and the table's
    // columns the list shows, with the values the list read (reading nothing
    // when it holds them). An action hands it to the engine, which compares
    // it again inside its write (CheckRowImage, core/rowguard.h). Not set
    // when the row is no document; found() false when the list holds no
    // values of it and the file none either (gone).
    RowImage shownImage(int row) const;

    // A header click: the new order, then a re-query with the filter kept.
    void headerClicked(int column, bool ctrl);
    // A re-read (refresh, filter, order) keeps the current document: its key
    // looked for among the keys read for at most this long inside the
    // action, then awaited from the readings in the background (restorePlace).
    static constexpr int kPlaceReadMs = 40;
    // (Tests, benchmarks: 0 awaits at once; below 0 reads on inside the
    // action until the key comes, the former way.)
    void setPlaceReadMs(int ms) { m_placeReadMs = ms; }
    // Whether a re-read's document is still awaited (tests, benchmarks).
    bool awaitsPlace() const { return m_awaited.has_value(); }

    // The quick filters read again (KarRefresh(false)) when one of these is
    // used: a button clicked, a combo's choice made, Enter in a text field.
    void refreshOn(const QList<QObject *> &sources);
    // Makes current the first row match accepts, fetching further rows as
    // needed; false when no row does. where, when given, is that row's
    // condition in SQL: a row no row of the list meets is not searched for.
    bool selectRow(const std::function<bool(ListModel &m, int row)> &match, const ListCondition &where = {});
    // Reads the list again (with the stored filter when useFilter), makes
    // current the row select finds and, unless the row is new (opcja
    // "Nowy"), keeps it where it stood on the screen. A list in an order no
    // index serves is sorted aside (the old rows shown and usable until it
    // is done): select is then kept, and called when the sort ends unless
    // the user moved to another row meanwhile; it captures by value.
    void refreshToRow(bool useFilter, const QString &opcja, const std::function<bool()> &select);
    // The same after this station's own save of one document, without
    // reading the list again when the model can follow the save
    // (ListModel::followOwnSave): the document made current (kept where its
    // row stood on the screen unless new; select finds it when it lies after
    // the keys read), its mark kept, the sum row counted again. False, with
    // nothing done, when it cannot: the caller calls refreshToRow.
    bool followOwnSave(const ListModel::OwnSave &s, const QString &opcja, const std::function<bool()> &select);
    // Reads the list again as it is (its filters kept), keeping the current
    // document (or its nearest neighbour when it is gone), the marked
    // documents still listed and the place on the screen. A list in an
    // order no index serves is sorted aside; a row a refreshToRow still
    // sorting asked for stays asked for.
    void reread();
    // The same, only when another station changed the file since the list
    // was read (nothing else is read when it did not); true when it did.
    bool rereadIfChanged() override;

    // The document a row shows: its table, the table's columns the list
    // shows and the list's column showing each (the document's key in the
    // table first, keyColumns of them; carried values such as balances left
    // out), its rowid when the list's key is not the table's rowid, and what
    // it is in the accusative as a sentence takes it ("ten dokument
    // kasowy"). An empty table: the row is no document (or the window does
    // not say).
    struct RowDocument {
        QString table;
        QStringList columns;
        QList<int> shownAt;
        int keyColumns = 1;
        std::optional<qint64> rowid;
        QString what;
    };
    virtual RowDocument documentAt(int row) const
    {
        Q_UNUSED(row)
        return {};
    }
    // A document of `table` as the list's select list shows it: every item
    // that is a plain column of that table ("kadok.Numer"), the key columns
    // first, those named in leftOut left out.
    RowDocument tableDocument(const QString &table, const QStringList &key, const QString &what,
                              const QStringList &leftOut = {}) const;

protected:
    // Describes the window; call once from the constructor, then KarOpen().
    void setup(const ListSetup &s);
    // The load steps: layout, stored order, first query, fonts. A first
    // query that fails (told once) marks the window, which then never opens
    // (OpeningReadFailed, dialogs/modal.h): no list that stays empty.
    void KarOpen();
    // The window's quick filters: conditions (bound values) and their description.
    virtual void quickConditions(QVector<ListCondition> &conditions, QString &description)
    {
        Q_UNUSED(conditions)
        Q_UNUSED(description)
    }
    // The rows the list shows as the file's change stamps count them
    // (ListQuery::scope): the setup's, or a window's own for its register.
    virtual ChangeScope changeScope() const;
    // Where Alt+Left goes from anywhere in the window (Alt+Right goes to the
    // grid); nullptr leaves Alt+Left alone. The window watches itself from
    // the start; a window that watches more (its grid) passes their events
    // on to ListWindowBase::eventFilter, which moves the focus.
    virtual QWidget *firstFilterField() const { return nullptr; }
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

    ListSetup m_setup;

private:
    // Where the list stands: the current document, its neighbours nearest
    // first, its row and its distance from the top of the grid.
    struct Place {
        qint64 key = -1;
        int row = -1;
        int offset = -1;
        QList<qint64> neighbours;
    };
    // The place now; while a document kept by a re-read is awaited (its key
    // not read yet) and the user has not moved, that document's place.
    Place placeNow() const;
    // The document made current again, at its distance from the top; when
    // it is gone, its nearest neighbour; else the row number it had. When
    // its key is not among the keys read within kPlaceReadMs, the list
    // stands at its top and the document is made current when the readings
    // in the background bring its key (placeArrived), unless the user moved
    // (current row or scroll, or opened a dialog or a menu: an action on the
    // row shown current) meanwhile: then his place wins.
    void restorePlace(const Place &p);
    void placeArrived();
    // Whether the list stands where restorePlace left it while it awaits.
    bool standsForAwaited() const;
    std::optional<Place> m_awaited; // the document a re-read keeps, its key not read yet
    int m_awaitedRow = -1, m_awaitedTop = -1;
    qint64 m_awaitedStandIn = -1;     // the row and key current meanwhile, and the top row
    QPointer<QWidget> m_awaitedModal; // the modal window up when it began (none: nullptr)
    int m_placeReadMs = kPlaceReadMs;
    // The query built and run. fromBoxes: the quick conditions are read from
    // the filter boxes now (a user's action); otherwise the ones in force
    // since the last such reading are kept (a refresh the user did not ask
    // for never applies text he has not confirmed).
    // False when it failed (told).
    bool requery(bool useFilter, const QString &query, const QString &opisFiltr, const QString &nazwaFiltr,
                 bool fromBoxes);
    // The status line while a sort aside is under way ("Sortowanie
    // listy...") and back to the filter's line after it.
    void sortStatusShown(bool on);
    bool m_sortAside = false;     // the next requery sorts aside (ListModel::setQuery)
    bool m_requeryFailed = false; // the last requery was refused or failed (reported)
    // The order and the header's arrow as they were before a header click:
    // put back when its reading is refused (the rows keep their order).
    struct OrderShown {
        QString order;
        bool arrow = false;
        int section = -1;
        Qt::SortOrder direction = Qt::AscendingOrder;
    };
    OrderShown orderShown() const;
    void restoreOrder(const OrderShown &o);
    std::optional<OrderShown> m_orderBeforeSort; // a header click's sort aside under way
    Place m_sortPlace;                           // the place kept across a sort aside's end
    int m_sortFirstColumn = 0;
    // The row the action that began the sort aside asks for (refreshToRow):
    // found when it ends, unless the current document is no longer the one
    // current at the action (the user moved).
    std::function<bool()> m_sortSelect;
    qint64 m_sortSelectFrom = -1;  // the current document at the action
    int m_sortSelectOffset = -1;   // its distance from the top (-1: a new row, not kept)
    bool m_keepSortSelect = false; // the requery under way keeps m_sortSelect (reread)

    Database *m_db = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QToolBar *m_bar = nullptr;
    QList<QWidget *> m_bands;
    ListGrid *m_grid = nullptr;
    ListModel *m_model = nullptr;
    SumRow *m_sum = nullptr;
    QString m_order;
    QString m_filterQuery;
    QVariantList m_filterParams; // the values of the filter's placeholders
    QString m_filterOpis;
    QString m_filterName;
    QString m_quickOpis;
    QVector<ListCondition> m_quickInForce; // the quick conditions of the list as read
    bool m_queryInForce = false;           // the list was read at least once
    QString m_goneWhat;                    // what readCurrentRow found not as shown
    RowState m_goneState = RowState::Same;
    bool m_active = false;
};

// The automatic refresh's tick: every loaded list window whose data another
// station changed is read again, keeping its place (reread); the others
// read nothing. Editors open over a list are not touched.
void RefreshChangedLists();

} // namespace lumo
