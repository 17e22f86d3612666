#include "lists/listwindowbase.h"

#include "controls/kvlcombo.h"
#include "controls/kvllist.h"
#include "core/apperror.h"
#include "core/orderedwalk.h"
#include "core/reg.h"
#include "core/rowguard.h"
#include "core/orderedwalk.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "lists/listcommands.h"
#include "lists/listgrid.h"
#include "lists/listhost.h"
#include "lists/sumrow.h"
#include "lists/widths.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace lumo {

QWidget *FilterBand(const char *name, const QString &label, QWidget *field, QWidget *parent)
{
    auto *b = new QWidget(parent);
    b->setObjectName(QString::fromLatin1(name));
    auto *h = new QHBoxLayout(b);
    h->setContentsMargins(4, 2, 4, 2);
    auto *l = new QLabel(label, b);
    l->setBuddy(field);
    field->setAccessibleName(QString(label).remove(QLatin1Char('&')));
    h->addWidget(l);
    h->addWidget(field, 1);
    return b;
}

QPushButton *BarButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit *FilterText(const char *name, int digits)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))));
    return e;
}

KvlCombo *FilterCombo(const char *name, int characters, bool canBeNull, const QString &slownik)
{
    auto *c = new KvlCombo;
    c->setObjectName(QString::fromLatin1(name));
    c->setCanbenull(canBeNull);
    if (!slownik.isEmpty())
        c->setSlownik(slownik);
    c->setMinimumContentsLength(characters);
    return c;
}

QWidget *ButtonBand(const QList<BandButton> &buttons)
{
    auto *band = new QWidget;
    band->setObjectName(QStringLiteral("pboxButtons"));
    auto *h = new QHBoxLayout(band);
    h->setContentsMargins(4, 2, 4, 2);
    for (const BandButton &b : buttons) {
        *b.slot = BarButton(band, b.name, b.text);
        h->addWidget(*b.slot);
    }
    if (!buttons.isEmpty())
        (*buttons.first().slot)->setDefault(true);
    return band;
}

ListWindowBase::ListWindowBase(QWidget *parent) : QWidget(parent)
{
    SetWindowTag(this, QStringLiteral("kartoteka"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_bar = new QToolBar(this);
    m_layout->addWidget(m_bar);
    m_grid = new ListGrid(this);
    m_model = new ListModel(this);
    m_grid->setListModel(m_model);
    m_layout->addWidget(m_grid, 1);
    m_sum = new SumRow(m_grid, this);
    m_layout->addWidget(m_sum);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { headerClicked(column, CtrlHeld()); });
    // A page another station held past the wait: told plainly, and read
    // again once the user has seen it; rows another station removed: the
    // list read again, keeping its place.
    connect(m_model, &ListModel::readRefused, this, [this](const AppError &e) {
        ErrorReport(m_setup.caption + QStringLiteral(":Odczyt"), e);
        m_model->retryRefused();
    });
    // A document a re-read keeps, its key read in the background.
    connect(m_model, &ListModel::keysArrived, this, &ListWindowBase::placeArrived);
    // (A sort aside under way reads the file as it is now: its rows come.)
    connect(m_model, &ListModel::rowsGone, this, [this] {
        if (!m_model->sorting())
            reread();
    });
    // A sort aside: the list shows its rows as they were until it is done;
    // then the document current by then stays current, where it stood.
    connect(m_model, &ListModel::sortAboutToShow, this, [this] {
        m_sortPlace = placeNow();
        m_sortFirstColumn = m_grid->firstVisibleColumn();
    });
    connect(m_model, &ListModel::sortShown, this, [this] {
        m_orderBeforeSort.reset();
        m_grid->setFirstVisibleColumn(m_sortFirstColumn);
        restorePlace(m_sortPlace);
        // The row the action asked for (a saved document), unless the user
        // went to another one while the sort went on.
        const std::function<bool()> select = std::exchange(m_sortSelect, {});
        if (select && m_sortPlace.key == m_sortSelectFrom) {
            BusyCursor busy;
            if (select() && m_sortSelectOffset >= 0)
                m_grid->setFirstVisibleRow(qMax(0, m_grid->currentRow() - m_sortSelectOffset));
        }
        sortStatusShown(false);
        if (sumShown() && !m_setup.sumSelect.isEmpty())
            if (Database *db = database())
                try {
                    GridSumExecute(*db, m_setup.sumSelect, m_model->query(), m_grid, m_sum);
                } catch (const Error &e) {
                    ErrorReport(m_setup.caption + QStringLiteral(":KarRefresh"), e);
                }
    });
    connect(m_model, &ListModel::sortFailed, this, [this] {
        m_sortSelect = {};
        sortStatusShown(false);
        // The rows keep the order they had: so do the order and the header's arrow.
        if (m_orderBeforeSort)
            restoreOrder(*std::exchange(m_orderBeforeSort, std::nullopt));
    });
    installEventFilter(this);
}

bool ListWindowBase::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->modifiers() & Qt::AltModifier) {
            if (k->key() == Qt::Key_Right) {
                m_grid->setFocus();
                return true;
            }
            QWidget *first = firstFilterField();
            if (k->key() == Qt::Key_Left && first) {
                first->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

ListWindowBase::~ListWindowBase() = default;

Database *ListWindowBase::database() const { return m_db ? m_db : DaoDatabase(); }

void ListWindowBase::addBand(QWidget *band)
{
    m_bands << band;
    m_bar->addWidget(band);
}

QToolBar *ListWindowBase::addBarRow(const QString &name)
{
    auto *row = new QToolBar(this);
    row->setObjectName(name);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->insertWidget(m_layout->indexOf(m_bar) + 1, row);
    return row;
}

void ListWindowBase::addBand(QWidget *band, QToolBar *row)
{
    m_bands << band;
    (row ? row : m_bar)->addWidget(band);
}

void ListWindowBase::setup(const ListSetup &s)
{
    m_setup = s;
    setWindowTitle(s.caption);
    m_bar->setObjectName(QStringLiteral("cool") + objectName().mid(3));
    m_grid->setObjectName(QStringLiteral("grid") + objectName().mid(3));
    m_grid->setAccessibleName(s.caption);
    m_model->setObjectName(QStringLiteral("data") + objectName().mid(3));
    m_model->setCaptions(s.captions);
    m_model->setColumnKinds(s.kinds);
    m_model->setJoinedLineColumns(s.joinedLines);
}

void ListWindowBase::KarOpen()
{
    m_order = RegParProgRead(QStringLiteral("Order ") + m_setup.caption, m_setup.defaultOrder);
    BarsSetWidth(m_bands, m_setup.caption, 1, m_bar);
    MarkOpeningReadFailed(this, !requery(false, QString(), QString(), QString(), true));
    // The designed widths show every caption whole; the widths the user
    // stored for this screen width come over them.
    const QFontMetrics fm = m_grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, qMax(m_grid->columnWidth(c), fm.horizontalAdvance(m_model->caption(c)) + 24));
    if (m_setup.restoreColumns)
        ColumnsSetWidth(m_grid, m_setup.caption);
    GridRefresh();
}

void ListWindowBase::KarRefresh(bool UseFilter, const QString &Query, const QString &QueryHaving,
                                const QString &opisFiltr, const QString &nazwaFiltr)
{
    Q_UNUSED(QueryHaving)
    requery(UseFilter, Query, opisFiltr, nazwaFiltr, true);
}

QString SortingText() { return QStringLiteral("Sortowanie listy..."); }

void ListWindowBase::sortStatusShown(bool on)
{
    // The status line is the active window's.
    if (!m_active && ActiveListWindow() != static_cast<ListWindow *>(this))
        return;
    if (on) {
        if (ListHost *h = listHost())
            h->setListStatusText(SortingText());
    } else {
        FiltrStatusShow(m_filterQuery, m_filterName, this);
    }
}

bool ListWindowBase::requery(bool useFilter, const QString &Query, const QString &opisFiltr, const QString &nazwaFiltr,
                             bool fromBoxes)
{
    const bool aside = std::exchange(m_sortAside, false);
    m_requeryFailed = false;
    // Another reading abandons the row a sort aside's action asked for
    // (the same list read again keeps it).
    if (!std::exchange(m_keepSortSelect, false))
        m_sortSelect = {};
    BusyCursor busy;
    try {
        QVector<ListCondition> quick;
        QString quickOpis;
        if (fromBoxes || !m_queryInForce) {
            quickConditions(quick, quickOpis);
        } else {
            quick = m_quickInForce;
            quickOpis = m_quickOpis;
        }
        ListQuery q = m_setup.query;
        q.conditions += quick;
        q.scope = changeScope();
        m_quickOpis = quickOpis;
        m_quickInForce = quick;
        m_queryInForce = true;
        if (!opisFiltr.isEmpty())
            m_filterOpis = opisFiltr;
        if (!Query.isEmpty()) {
            m_filterQuery = Query;
            m_filterParams.clear();
        }
        if (!nazwaFiltr.isEmpty())
            m_filterName = nazwaFiltr;
        if (useFilter) {
            // The filter editor's fragment begins with " And (".
            static const QRegularExpression lead(QStringLiteral("^\\s*and\\s+"),
                                                 QRegularExpression::CaseInsensitiveOption);
            QString cond = m_filterQuery;
            cond.remove(lead);
            if (!cond.trimmed().isEmpty())
                q.conditions.append({cond, m_filterParams});
        } else {
            m_filterQuery.clear();
            m_filterParams.clear();
            m_filterOpis.clear();
            m_filterName.clear();
            setWindowTitle(m_setup.caption);
        }
        Database *db = database();
        OpenDatabaseOrRaise(db);
        // The order names columns by position; a stored order that names
        // anything else gives way to the default. Texts are read in Polish
        // order (the stored order stays as the user chose it).
        {
            Statement probe(*db, q.sqlWithSelect(q.select));
            m_order = SanitizeOrder(m_order, probe.columnCount(), m_setup.defaultOrder);
            q.orderBy = ListReadOrder(probe.handle(), m_order, m_setup.kinds);
        }
        const int firstColumn = m_grid->firstVisibleColumn();
        const Place place = placeNow();
        const bool wasSorting = m_model->sorting();
        m_model->setQuery(*db, q, aside);
        if (m_model->sorting()) {
            // Sorted aside: the rows shown stay, usable, until sortShown.
            sortStatusShown(true);
            return true;
        }
        if (wasSorting)
            sortStatusShown(false);
        m_grid->setFirstVisibleColumn(firstColumn);
        restorePlace(place);
        // The status bar's filter line is the active window's: a list
        // read again behind it leaves the line alone.
        if (m_active || ActiveListWindow() == static_cast<ListWindow *>(this))
            FiltrStatusShow(m_filterQuery, m_filterName, this);
        if (sumShown() && !m_setup.sumSelect.isEmpty())
            GridSumExecute(*db, m_setup.sumSelect, m_model->query(), m_grid, m_sum);
        return true;
    } catch (const Error &e) {
        m_requeryFailed = true;
        ErrorReport(m_setup.caption + QStringLiteral(":KarRefresh"), e);
    }
    return false;
}

bool ListWindowBase::KarRefreshFiltr(const ListCondition &where, const ListCondition &having, const QString &opisFiltr,
                                     const QString &nazwaFiltr)
{
    Q_UNUSED(having)
    if (where.sql.count(QLatin1Char('?')) != where.params.size())
        return false;
    m_filterQuery = where.sql;
    m_filterParams = where.params;
    KarRefresh(true, QString(), QString(), opisFiltr, nazwaFiltr);
    return true;
}

ListWindowBase::OrderShown ListWindowBase::orderShown() const
{
    const QHeaderView *h = m_grid->horizontalHeader();
    return {m_order, h->isSortIndicatorShown(), h->sortIndicatorSection(), h->sortIndicatorOrder()};
}

void ListWindowBase::restoreOrder(const OrderShown &o)
{
    m_order = o.order;
    QHeaderView *h = m_grid->horizontalHeader();
    h->setSortIndicatorShown(o.arrow);
    h->setSortIndicator(o.section, o.direction);
}

void ListWindowBase::headerClicked(int column, bool ctrl)
{
    const OrderShown before = orderShown();
    try {
        GridOrderBy(m_order, column, column, column, m_setup.specialColumn, m_setup.defaultOrder, ctrl);
    } catch (...) {
        // Harmless: the order's text is composed, nothing read; the list keeps its order.
    }
    // The caption shows the way the list goes by it, from the click on
    // (also while an order no index serves is sorted aside).
    bool desc = m_order.contains(QLatin1String(" DESC"), Qt::CaseInsensitive);
    static const QRegularExpression item(QStringLiteral("^(\\d+)(?:\\s+(ASC|DESC))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString &i : SqlItems(m_order))
        if (const QRegularExpressionMatch m = item.match(i); m.hasMatch() && m.captured(1).toInt() == column + 1)
            desc = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(column, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
    // An order no index serves is sorted aside: the window stays usable.
    m_sortAside = true;
    KarRefresh(true);
    m_sortAside = false;
    // A reading refused (another station holds the file) leaves the rows in
    // their order: the order and the arrow go back to it. A sort aside under
    // way does so if it fails.
    if (m_requeryFailed)
        restoreOrder(before);
    else if (m_model->sorting() && !m_orderBeforeSort)
        m_orderBeforeSort = before;
}

void ListWindowBase::KarSaveParam(const QString &opcja)
{
    if (opcja == QLatin1String("0")) {
        m_order = m_setup.defaultOrder;
        KarRefresh(true);
        MsgBox(QStringLiteral("Standardowa szerokość kolumn tablicy zostanie ustawiona po ponownym otwarciu okna."),
               MsgButtons::Ok, MsgIcon::Information, QString(), 1, this);
    }
    RegParProgSave(QStringLiteral("Order ") + m_setup.caption, m_order);
    BarsSaveWidth(m_bands, m_setup.caption);
    ColumnsSaveWidth(m_grid, m_setup.caption, opcja);
}

bool ListWindowBase::sumShown() const { return m_sum && !m_sum->isHidden(); }

void ListWindowBase::KarSumuj(bool wsk_suma)
{
    if (m_setup.sumSelect.isEmpty())
        return;
    GridSumActivate(wsk_suma, m_grid, m_sum);
    if (wsk_suma)
        if (Database *db = database())
            GridSumExecute(*db, m_setup.sumSelect, m_model->query(), m_grid, m_sum);
}

void ListWindowBase::BaseChange() { KarOpen(); }

void ListWindowBase::GridRefresh()
{
    if (m_setup.fontSetting.isEmpty())
        return;
    const int size = RegKeyValueGet(ProgramKey(), m_setup.fontSetting).value_or(QString()).toInt();
    if (size > 0) {
        QFont f = m_grid->font();
        f.setPointSize(size);
        m_grid->setFont(f);
        m_grid->horizontalHeader()->setFont(f);
        m_sum->setFont(f);
    }
}

void ListWindowBase::KarActivate()
{
    m_active = true;
    KarMenuEnable(true, sumShown());
    if (m_setup.members & unsigned(ListMember::FiltrOpis))
        FiltrStatusShow(m_filterQuery, m_filterName, this);
    // A sort aside begun while another window was active (the editor that
    // saved a document) is told once the list is the user's again.
    if (m_model->sorting())
        sortStatusShown(true);
    KarPrintEnable(true);
}

void ListWindowBase::KarDeactivate()
{
    m_active = false;
    KarMenuEnable(false, false);
    KarPrintEnable(false);
}

void ListWindowBase::closeEvent(QCloseEvent *e)
{
    if (m_setup.storeOnClose) {
        RegParProgSave(QStringLiteral("Order ") + m_setup.caption, m_order);
        BarsSaveWidth(m_bands, m_setup.caption);
    }
    if (m_active)
        KarDeactivate();
    QWidget::closeEvent(e);
    // Closed from within ("Zamknij"), the window takes its frame with it:
    // a frame left open would show an empty window when the list is asked
    // for again.
    if (e->isAccepted())
        if (QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            QTimer::singleShot(0, sub, [sub] {
                if (sub && sub->isVisible())
                    sub->close();
            });
}

void ListWindowBase::refreshOn(const QList<QObject *> &sources)
{
    const auto refresh = [this] { KarRefresh(false); };
    for (QObject *o : sources) {
        if (auto *b = qobject_cast<QPushButton *>(o))
            connect(b, &QPushButton::clicked, this, refresh);
        else if (auto *c = qobject_cast<KvlCombo *>(o))
            connect(c, &KvlCombo::Click, this, refresh);
        else if (auto *e = qobject_cast<QLineEdit *>(o))
            connect(e, &QLineEdit::returnPressed, this, refresh);
    }
}

bool ListWindowBase::selectRow(const std::function<bool(ListModel &m, int row)> &match, const ListCondition &where)
{
    ListModel *m = DataSource();
    // (Rows without a key yet, after Ctrl+End, are given theirs first: the
    // walk below goes in the list's order.)
    if (m->hasGap())
        m->completeKeys();
    if (!where.sql.isEmpty() && !m->keyExpression().isEmpty()) {
        // The documents meeting the condition by their keys (one short
        // reading), then their places among the list's keys.
        QList<qint64> found;
        try {
            found = m->keysWhere(where);
        } catch (const Error &) {
            return false;
        }
        if (found.isEmpty())
            return false;
        const QSet<qint64> wanted(found.begin(), found.end());
        // In the list's order, reading on the keys not yet read only as far
        // as the first document wanted (after a save near the top: none).
        for (size_t r = 0;; ++r) {
            if (r >= m->keys().size() && !m->readNextKeys())
                return false;
            if (wanted.contains(m->keys()[r]) && match(*m, int(r))) {
                grid()->setCurrentRow(int(r));
                return true;
            }
        }
    }
    if (!where.sql.isEmpty() && !m->hasRow(where))
        return false;
    for (int r = 0; r < m->rowCount() || m->readNextKeys(); ++r) {
        if (match(*m, r)) {
            grid()->setCurrentRow(r);
            return true;
        }
    }
    return false;
}

ListWindowBase::Place ListWindowBase::placeNow() const
{
    // A document still awaited, the user where the re-read left him: that
    // document is the one he had.
    if (m_awaited && standsForAwaited())
        return *m_awaited;
    Place p;
    p.key = m_grid->currentKey();
    p.row = m_grid->currentRow();
    p.offset = p.row - m_grid->firstVisibleRow();
    if (p.key >= 0) {
        // The neighbours, nearest first, for a current document that goes.
        const ListKeys &keys = m_model->keys();
        for (int d = 1; d <= 64; ++d) {
            if (size_t(p.row + d) < keys.size())
                p.neighbours << keys[size_t(p.row + d)];
            if (p.row - d >= 0)
                p.neighbours << keys[size_t(p.row - d)];
        }
    }
    return p;
}

bool ListWindowBase::standsForAwaited() const
{
    // A dialog or a menu opened since (an action on the row shown current)
    // is the user's move too.
    if (QApplication::activeModalWidget() != m_awaitedModal.data() || QApplication::activePopupWidget())
        return false;
    return m_grid->currentRow() == m_awaitedRow && m_grid->currentKey() == m_awaitedStandIn
           && m_grid->firstVisibleRow() == m_awaitedTop;
}

void ListWindowBase::restorePlace(const Place &p)
{
    m_awaited.reset();
    m_model->awaitKey(-1);
    if (m_model->rowCount() == 0)
        return;
    int row = p.key >= 0 ? m_model->rowOfKeyWithin(p.key, m_placeReadMs) : -1;
    if (row < 0 && p.key >= 0 && !m_model->keysComplete()) {
        // Deep in the new order: the window answers while the keys before
        // it are read in the background; the list stands at its top until
        // the document's key comes (placeArrived).
        m_grid->setCurrentRow(0);
        m_grid->setFirstVisibleRow(0);
        m_awaited = p;
        m_model->awaitKey(p.key);
        m_awaitedRow = m_grid->currentRow();
        m_awaitedStandIn = m_grid->currentKey();
        m_awaitedTop = m_grid->firstVisibleRow();
        m_awaitedModal = QApplication::activeModalWidget();
        return;
    }
    for (int i = 0; row < 0 && i < p.neighbours.size(); ++i)
        row = m_model->rowOfKey(p.neighbours[i]);
    if (row < 0)
        row = p.row >= 0 ? qMin(p.row, m_model->rowCount() - 1) : 0;
    m_grid->setCurrentRow(row);
    if (p.offset >= 0)
        m_grid->setFirstVisibleRow(qMax(0, row - p.offset));
}

void ListWindowBase::placeArrived()
{
    if (!m_awaited)
        return;
    // The user moved meanwhile: his place wins.
    if (!standsForAwaited()) {
        m_awaited.reset();
        m_model->awaitKey(-1);
        return;
    }
    // (Among the keys read only: the readings go on in the background.)
    if (m_model->rowOfKeyWithin(m_awaited->key, 0) < 0 && !m_model->keysComplete())
        return;
    // Its key came, or every key was read without it (gone: its nearest
    // neighbour), all of them held now.
    const Place p = *m_awaited;
    restorePlace(p);
}

ChangeScope ListWindowBase::changeScope() const { return m_setup.query.scope; }

bool ListWindowBase::rereadIfChanged()
{
    // (A sort aside under way reads the file as it is now.)
    if (m_model->sorting() || !m_model->fileChanged())
        return false;
    // Work the user did not start: a list in an order no index serves is
    // sorted aside.
    m_sortAside = true;
    reread();
    return true;
}

void ListWindowBase::reread()
{
    // The user's own re-read sorts aside too (the window stays served).
    m_sortAside = true;
    m_keepSortSelect = true;
    setUpdatesEnabled(false);
    requery(true, QString(), QString(), QString(), false);
    setUpdatesEnabled(true);
}

bool ListWindowBase::currentRowInFile()
{
    const RowInFile s = readCurrentRow(QStringLiteral("Odczyt"));
    if (s == RowInFile::Gone || s == RowInFile::Changed)
        rowNotAsShown();
    return s == RowInFile::There;
}

ListWindowBase::RowDocument ListWindowBase::tableDocument(const QString &table, const QStringList &key,
                                                          const QString &what, const QStringList &leftOut) const
{
    const QStringList items = SqlItems(m_setup.query.select);
    static const QRegularExpression plain(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    QStringList columns;
    QList<int> at;
    for (int i = 0; i < items.size(); ++i) {
        const QRegularExpressionMatch m = plain.match(items.at(i));
        if (m.hasMatch() && m.captured(1).compare(table, Qt::CaseInsensitive) == 0) {
            columns << m.captured(2);
            at << i;
        }
    }
    RowDocument d;
    d.table = table;
    d.what = what;
    d.keyColumns = int(key.size());
    for (const QString &k : key) {
        const int i = int(columns.indexOf(
            QRegularExpression(QStringLiteral("^%1$").arg(k), QRegularExpression::CaseInsensitiveOption)));
        if (i < 0)
            return {}; // the list does not show the document's key
        d.columns << columns.at(i);
        d.shownAt << at.at(i);
    }
    for (int i = 0; i < columns.size(); ++i) {
        const auto named = [&](const QStringList &l) {
            return std::any_of(l.begin(), l.end(),
                               [&](const QString &n) { return n.compare(columns.at(i), Qt::CaseInsensitive) == 0; });
        };
        if (!named(key) && !named(leftOut)) {
            d.columns << columns.at(i);
            d.shownAt << at.at(i);
        }
    }
    return d;
}

RowImage ListWindowBase::shownImage(int row) const
{
    RowImage im;
    const RowDocument d = documentAt(row);
    if (d.table.isEmpty() || d.columns.size() != d.shownAt.size() || d.keyColumns > d.columns.size())
        return im;
    const qint64 rowid = d.rowid.value_or(m_model->keyAt(row));
    QVariantList cells;
    if (!m_model->heldRow(row, cells)) {
        // Its page not kept: read by the list's key now, as the view would
        // draw it (while the file is held, as it was last drawn).
        cells.clear();
        for (int c = 0; c < m_model->columnCount(); ++c)
            cells << m_model->shownValue(row, c);
    }
    im.table = d.table;
    im.columns = QStringList{QStringLiteral("rowid")} + d.columns;
    QVariantList values{rowid};
    bool keyShown = rowid > 0;
    for (int i = 0; i < d.columns.size(); ++i) {
        const QVariant v = cells.value(d.shownAt.at(i));
        if (i < d.keyColumns) {
            im.whereColumns << d.columns.at(i);
            im.whereValues << v;
            keyShown = keyShown && v.isValid() && !v.isNull() && !v.toString().isEmpty();
        }
        values << v;
    }
    // A row whose key the list cannot read any more is gone from the file.
    if (keyShown)
        im.rows << values;
    // The row is found by its rowid (two documents may share a number); the
    // key as shown only tells one written again under it from one deleted.
    return RowImageByRowid(im, rowid);
}

ListWindowBase::RowInFile ListWindowBase::readCurrentRow(const QString &label)
{
    m_goneWhat.clear();
    m_goneState = RowState::Same;
    // A row without its key yet (after Ctrl+End, the keys between still
    // being read): the keys first, inside the action, so that the row is a
    // document.
    // A refused reading is told by the model (one message), and the row is
    // not taken for gone.
    if (m_model->hasGap() && m_grid->currentRow() >= 0 && m_model->keyAt(m_grid->currentRow()) < 0
        && !m_model->completeKeys())
        return RowInFile::Failed;
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return RowInFile::There;
    RowImage shown;
    try {
        shown = shownImage(row);
    } catch (const Error &e) {
        ErrorReport(m_setup.caption + QLatin1Char(':') + label, e);
        return RowInFile::Failed;
    }
    if (!shown.isSet())
        return RowInFile::There;
    RowState state = RowState::Deleted;
    if (!shown.found()) {
        // Its page's reading was refused: that is told by the model.
        if (m_model->hasRefused())
            return RowInFile::Failed;
    } else {
        try {
            Database *db = database();
            OpenDatabaseOrRaise(db);
            state = CheckRowImage(*db, shown);
        } catch (const Error &e) {
            ErrorReport(m_setup.caption + QLatin1Char(':') + label, e);
            return RowInFile::Failed;
        }
    }
    if (state == RowState::Same)
        return RowInFile::There;
    m_goneWhat = documentAt(row).what;
    m_goneState = state;
    return state == RowState::Deleted ? RowInFile::Gone : RowInFile::Changed;
}

void ListWindowBase::rowNotAsShown()
{
    // The list is read again before the message, which says it was.
    reread();
    MsgBox(RowNotAsShownText(m_goneState, m_goneWhat), MsgButtons::Ok, MsgIcon::Exclamation,
           QStringLiteral("Komunikat"), 1, this);
}

void RefreshChangedLists()
{
    for (QWidget *w : LoadedWindows())
        if (auto *l = qobject_cast<ListWindowBase *>(w))
            l->rereadIfChanged();
    // The dictionary windows ("slo..."): their list of entries read again,
    // keeping the chosen entry, when another station changed the file since
    // the last tick (or on the first); the entry's fields are not touched.
    static QHash<const Database *, qint64> seen;
    Database *db = DaoDatabase();
    if (!db)
        return;
    qint64 version = -1;
    try {
        Statement st(*db, QStringLiteral("PRAGMA data_version"));
        if (st.step())
            version = st.value(0).toLongLong();
    } catch (const Error &) {
        return;
    }
    const auto it = seen.constFind(db);
    const bool changed = it == seen.constEnd() || it.value() != version;
    seen.insert(db, version);
    if (!changed)
        return;
    for (QWidget *w : LoadedWindows()) {
        if (!w->objectName().startsWith(QLatin1String("slo")) || qobject_cast<ListWindowBase *>(w))
            continue;
        for (KvlList *list : w->findChildren<KvlList *>()) {
            const QVariant chosen = list->Value();
            const bool blocked = list->BlockClick();
            list->setBlockClick(true);
            try {
                list->refresh();
                list->setValue(chosen);
            } catch (const Error &e) {
                list->setBlockClick(blocked);
                if (IsDatabaseBusy(e.error())) {
                    // The file was held: read again at the next tick.
                    seen.remove(db);
                    return;
                }
                ErrorReport(w->windowTitle() + QStringLiteral(":Odswiez"), e);
                continue;
            }
            list->setBlockClick(blocked);
        }
    }
}

void ListWindowBase::refreshToRow(bool useFilter, const QString &opcja, const std::function<bool()> &select)
{
    ListGrid *g = grid();
    const int offset = g->currentRow() - g->firstVisibleRow();
    const qint64 current = g->currentKey();
    m_sortAside = true;
    requery(useFilter, QString(), QString(), QString(), false);
    if (m_model->sorting()) {
        // Sorted aside: the row is found once the sort is done.
        m_sortSelect = select;
        m_sortSelectFrom = current;
        m_sortSelectOffset = opcja != QLatin1String("Nowy") && offset >= 0 ? offset : -1;
        return;
    }
    BusyCursor busy;
    if (select() && opcja != QLatin1String("Nowy") && offset >= 0)
        g->setFirstVisibleRow(qMax(0, g->currentRow() - offset));
}

bool ListWindowBase::followOwnSave(const ListModel::OwnSave &s, const QString &opcja,
                                   const std::function<bool()> &select)
{
    ListGrid *g = grid();
    const int offset = g->currentRow() - g->firstVisibleRow();
    int row = -1;
    ListModel::OwnSave hinted = s;
    if (hinted.hint < 0)
        hinted.hint = g->currentRow();
    if (!m_model->followOwnSave(hinted, row))
        return false;
    // Painted at once: the view would wait for its delayed layout (a row
    // added), behind work already posted.
    g->viewport()->update();
    if (s.replaced >= 0)
        g->rekeyMark(s.replaced, row >= -1 ? s.key : -1);
    if (row >= 0) {
        g->setCurrentRow(row);
        if (opcja != QLatin1String("Nowy") && offset >= 0)
            g->setFirstVisibleRow(qMax(0, row - offset));
    } else if (row == -1) {
        // After the keys read: found as before, reading on to it.
        BusyCursor busy;
        if (select() && opcja != QLatin1String("Nowy") && offset >= 0)
            g->setFirstVisibleRow(qMax(0, g->currentRow() - offset));
    }
    if (sumShown() && !m_setup.sumSelect.isEmpty()) {
        try {
            Database *db = database();
            OpenDatabaseOrRaise(db);
            GridSumExecute(*db, m_setup.sumSelect, m_model->query(), m_grid, m_sum);
        } catch (const Error &e) {
            ErrorReport(m_setup.caption + QStringLiteral(":KarRefresh"), e);
        }
    }
    return true;
}

} // namespace lumo
