/*
 * Two list widgets whose items keep a key in Qt::UserRole beside the text. KvlList allows one
 * selection; code selections go through select, which always raises Click unless m_block is set.
 * While m_filling is set, the list's own signal handlers do nothing, which keeps rebuilds
 * (refresh, AddEntry, Clear) quiet. KvlListCheck shows a check box on each item, keeps the checks
 * by value across refresh, and reports check changes as ItemCheck.
 */
#include "controls/kvllist.h"

#include <QKeyEvent>

namespace lumo {

namespace {
constexpr int KeyRole = Qt::UserRole;

QListWidgetItem *makeItem(const QVariant &key, const QString &text)
{
    auto *it = new QListWidgetItem(text);
    // An invalid key is stored as an empty QString, so only a row that does not exist reads back
    // as an invalid value.
    it->setData(KeyRole, key.isValid() ? key : QVariant(QString()));
    return it;
}
} // namespace

KvlList::KvlList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only moves made by the user arrive here with m_filling off; they set the changed flag and
    // raise Click unless blocked.
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (m_filling)
            return;
        m_changed = true;
        if (!m_block)
            emit Click();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit DblClick(); });
}

QVariant KvlList::ItemValue(int i) const
{
    const QListWidgetItem *it = item(i);
    return it ? it->data(KeyRole) : QVariant();
}

QString KvlList::ItemText(int i) const
{
    const QListWidgetItem *it = item(i);
    return it ? it->text() : QString();
}

QVariant KvlList::Value() const { return ItemValue(currentRow()); }
QString KvlList::Text() const { return ItemText(currentRow()); }

int KvlList::indexOfKey(const QVariant &key) const
{
    for (int i = 0; i < count(); ++i)
        if (SameValue(item(i)->data(KeyRole), key))
            return i;
    return -1;
}

void KvlList::select(int row)
{
    // Selecting by code raises the selection event like a user's choice,
    // even when the same entry is chosen again.
    m_filling = true;
    // m_filling stops the currentRowChanged handler, so Click comes once from below, even when the
    // row is unchanged and Qt raises no signal.
    setCurrentRow(row);
    // With row -1, any selection that is still highlighted is removed as well.
    if (row < 0)
        clearSelection();
    m_filling = false;
    m_changed = true;
    if (!m_block)
        emit Click();
}

// Both an invalid key and a key no item has give -1, clearing the selection.
void KvlList::setValue(const QVariant &key) { select(key.isValid() ? indexOfKey(key) : -1); }

void KvlList::setText(const QString &shown)
{
    int at = -1;
    // The first item whose text matches exactly wins.
    for (int i = 0; i < count() && at < 0; ++i)
        if (item(i)->text() == shown)
            at = i;
    select(at);
}

void KvlList::setListIndex(int i) { select(i >= 0 && i < count() ? i : -1); }

void KvlList::setSql(const QString &source)
{
    m_sql = source;
    if (IsFixedList(source))
        refresh();
}

void KvlList::refresh()
{
    const QVector<RowEntry> rows = readRows();
    const QVariant before = Value();
    m_filling = true;
    QListWidget::clear();
    for (const RowEntry &r : rows)
        addItem(makeItem(r.value, r.text));
    // A reload raises no Click and does not set the changed flag; a key that is no longer listed
    // leaves no current row, so Value() becomes Null.
    setCurrentRow(before.isValid() ? indexOfKey(before) : -1);
    m_filling = false;
}

void KvlList::AddEntry(const QVariant &key, const QString &text)
{
    m_filling = true;
    const int at = currentRow();
    addItem(makeItem(key, text));
    // The current row stays as it was after the append.
    setCurrentRow(at);
    m_filling = false;
}

void KvlList::Clear()
{
    m_filling = true;
    QListWidget::clear();
    m_filling = false;
}

void KvlList::keyPressEvent(QKeyEvent *e)
{
    emit KeyDown(e->key(), ShiftMask(e->modifiers()));
    QListWidget::keyPressEvent(e);
}

KvlListCheck::KvlListCheck(QWidget *parent) : QListWidget(parent)
{
    // itemChanged is raised for a change to any item data, check state included. setChecked from
    // code runs without m_filling, so it also raises ItemCheck.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
        if (!m_filling)
            emit ItemCheck(row(it));
    });
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (!m_filling)
            emit Click();
    });
}

void KvlListCheck::setSql(const QString &source)
{
    m_sql = source;
    if (IsFixedList(source))
        refresh();
}

void KvlListCheck::refresh()
{
    const QVector<RowEntry> rows = readRows();
    // Read before clearing. Example: with 2 and 5 checked and new rows 1, 2, 3, only 2 comes back
    // checked, and new rows start unchecked.
    const QVariantList checked = CheckedValues();
    m_filling = true;
    QListWidget::clear();
    for (const RowEntry &r : rows) {
        bool on = false;
        for (const QVariant &c : checked)
            on = on || SameValue(c, r.value);
        QListWidgetItem *it = makeItem(r.value, r.text);
        // Without this flag the item shows no check box for the user.
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        addItem(it);
    }
    m_filling = false;
}

void KvlListCheck::AddEntry(const QVariant &key, const QString &text, bool checked)
{
    m_filling = true;
    QListWidgetItem *it = makeItem(key, text);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    addItem(it);
    m_filling = false;
}

void KvlListCheck::Clear()
{
    m_filling = true;
    QListWidget::clear();
    m_filling = false;
}

QVariant KvlListCheck::ItemValue(int i) const
{
    const QListWidgetItem *it = item(i);
    return it ? it->data(KeyRole) : QVariant();
}

QString KvlListCheck::ItemText(int i) const
{
    const QListWidgetItem *it = item(i);
    return it ? it->text() : QString();
}

bool KvlListCheck::Checked(int i) const
{
    const QListWidgetItem *it = item(i);
    // A row out of range counts as unchecked.
    return it && it->checkState() == Qt::Checked;
}

void KvlListCheck::setChecked(int i, bool on)
{
    // A row out of range is ignored.
    if (QListWidgetItem *it = item(i))
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QVariantList KvlListCheck::CheckedValues() const
{
    QVariantList out;
    for (int i = 0; i < count(); ++i)
        if (Checked(i))
            out << ItemValue(i);
    return out;
}

} // namespace lumo
