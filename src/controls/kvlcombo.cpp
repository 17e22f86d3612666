/*
 * Entries keep their value in Qt::UserRole beside the shown text, and when canbenull is on, index
 * 0 is an empty entry whose data is an invalid QVariant. The code setters (setValue, setText,
 * setListIndex) all go through choose, which emits Click unless m_block is set, while a user's
 * pick comes in through activated. Rebuilding the rows (fill, AddEntry, Clear, setCanbenull) runs
 * under a QSignalBlocker and then puts back the earlier selection by value or by index.
 */
#include "controls/kvlcombo.h"

#include <QKeyEvent>

namespace lumo {

KvlCombo::KvlCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    // activated is raised only for a user's choice, not for setCurrentIndex from code, so a user
    // pick always sets the changed flag here, and choose raises Click itself for code.
    connect(this, &QComboBox::activated, this, [this](int) {
        m_changed = true;
        if (!m_block)
            emit Click();
    });
}

QVariant KvlCombo::Value() const { return ItemValue(currentIndex()); }

QVariant KvlCombo::ItemValue(int i) const
{
    if (i < 0 || i >= count())
        return QVariant();
    return itemData(i, Qt::UserRole);
}

int KvlCombo::indexOfValue(const QVariant &v) const
{
    const bool isNull = !v.isValid() || v.isNull();
    for (int i = 0; i < count(); ++i) {
        const QVariant iv = itemData(i, Qt::UserRole);
        // A Null or invalid v matches only the empty entry at index 0, and only while canbenull is
        // on; with it off, setValue(Null) gets -1 and leaves no selection.
        if (isNull ? (m_canBeNull && i == 0 && !iv.isValid()) : SameValue(iv, v))
            return i;
    }
    return -1;
}

void KvlCombo::choose(int index)
{
    // The flag is set only when the value differs, but Click is raised even when the same entry is
    // chosen again.
    const QVariant before = Value();
    setCurrentIndex(index);
    if (!SameValue(before, Value()))
        m_changed = true;
    if (!m_block)
        emit Click();
}

void KvlCombo::setValue(const QVariant &v) { choose(indexOfValue(v)); }

QString KvlCombo::Text() const { return currentIndex() < 0 ? QString() : currentText(); }

// Empty text with canbenull off clears the selection without searching; otherwise the result is
// the first entry showing exactly t, or -1.
void KvlCombo::setText(const QString &t) { choose(t.isEmpty() && !m_canBeNull ? -1 : findText(t, Qt::MatchExactly)); }

void KvlCombo::setListIndex(int i) { choose(i >= 0 && i < count() ? i : -1); }

void KvlCombo::setSql(const QString &source)
{
    m_sql = source;
    if (IsFixedList(source)) {
        const QVariant keep = Value();
        fill(ParseFixedList(source));
        // setCurrentIndex raises no activated, so reloading a fixed list emits no Click; a kept
        // value that is no longer listed leaves no selection.
        setCurrentIndex(indexOfValue(keep));
    }
}

void KvlCombo::fill(const QVector<RowEntry> &rows)
{
    const QSignalBlocker quiet(this);
    QComboBox::clear();
    if (m_canBeNull)
        addItem(m_nullString, QVariant());
    for (const RowEntry &r : rows)
        addItem(r.text, r.value.isValid() ? r.value : QVariant(QString()));
}

void KvlCombo::refresh()
{
    const QVector<RowEntry> rows = readRows();
    const QVariant before = Value();
    // With no selection, Value() is also invalid; without this flag, indexOfValue would then pick
    // the empty entry at 0, so "nothing chosen" stays nothing chosen.
    const bool hadSelection = currentIndex() >= 0;
    fill(rows);
    const int at = hadSelection ? indexOfValue(before) : -1;
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(at);
    }
    if (hadSelection && at < 0 && !m_block)
        emit Click();
}

void KvlCombo::setCanbenull(bool on)
{
    if (on == m_canBeNull)
        return;
    const QSignalBlocker quiet(this);
    const int at = currentIndex();
    if (on) {
        insertItem(0, m_nullString, QVariant());
        // Indexes shift by the empty entry: a selection at 2 becomes 3 when it is added; when it
        // is removed, 3 becomes 2, and the empty entry itself (0) becomes no selection.
        setCurrentIndex(at < 0 ? -1 : at + 1);
    } else {
        removeItem(0);
        setCurrentIndex(at <= 0 ? -1 : at - 1);
    }
    m_canBeNull = on;
}

void KvlCombo::setNullstring(const QString &t)
{
    m_nullString = t;
    if (m_canBeNull)
        setItemText(0, t);
}

void KvlCombo::AddEntry(const QVariant &value, const QString &text)
{
    const QSignalBlocker quiet(this);
    const int at = currentIndex();
    // Adding to an empty combo makes Qt select the first entry, so the earlier index, even -1, is
    // put back.
    addItem(text, value.isValid() ? value : QVariant(QString()));
    setCurrentIndex(at);
}

bool KvlCombo::Exists(const QVariant &value) const
{
    // Null is never reported as existing, even when the empty entry is listed.
    if (!value.isValid() || value.isNull())
        return false;
    return indexOfValue(value) >= 0;
}

void KvlCombo::Clear()
{
    const QSignalBlocker quiet(this);
    QComboBox::clear();
    if (m_canBeNull)
        addItem(m_nullString, QVariant());
    // Otherwise the empty entry, added to an empty combo, would end up selected.
    setCurrentIndex(-1);
}

void KvlCombo::keyPressEvent(QKeyEvent *e)
{
    // Every key press is reported before the combo handles it.
    emit KeyDown(e->key(), ShiftMask(e->modifiers()));
    QComboBox::keyPressEvent(e); // a choice made with the keys raises activated
}

} // namespace lumo
