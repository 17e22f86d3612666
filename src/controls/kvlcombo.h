#pragma once
// A combo whose entries keep a value apart from the shown text. Rows come from
// `sql` (an SQL text or "LIST v;t|v;t"), from AddEntry, or both. The selection
// event Click() is raised when the user chooses an entry and also whenever code
// sets the value or the text, unless BlockClick is set.
#include "controls/rowsource.h"

#include <QComboBox>

namespace lumo {

class KvlCombo : public QComboBox, public KvlDataControl, public KvlBoundControl {
    Q_OBJECT
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
    Q_PROPERTY(bool BlockClick READ BlockClick WRITE setBlockClick)
    Q_PROPERTY(QString sql READ sql WRITE setSql)
    Q_PROPERTY(QString Slownik READ Slownik WRITE setSlownik)
    Q_PROPERTY(bool canbenull READ canbenull WRITE setCanbenull)
    Q_PROPERTY(QString nullstring READ nullstring WRITE setNullstring)
public:
    explicit KvlCombo(QWidget *parent = nullptr);

    // The chosen entry's value; Null when nothing or the empty entry is chosen.
    QVariant Value() const;
    // Chooses the entry with this value; a value no entry has leaves the combo
    // without a selection (Null chooses the empty entry when allowed).
    void setValue(const QVariant &v);
    QString Text() const;
    // Chooses the entry showing this text (none when no entry shows it).
    void setText(const QString &t);

    bool BlockClick() const { return m_block; }
    void setBlockClick(bool b) { m_block = b; }

    // A fixed list is read at once; an SQL text on refresh().
    void setSql(const QString &source);
    // Re-reads the rows (throws lumo::Error, leaving the rows as they were).
    // The value stays when still listed; when it is gone, nothing is chosen
    // and Click() is raised (unless blocked).
    void refresh() override;

    bool canbenull() const { return m_canBeNull; }
    void setCanbenull(bool on);
    QString nullstring() const { return m_nullString; }
    void setNullstring(const QString &t);

    void AddEntry(const QVariant &value, const QString &text);
    bool Exists(const QVariant &value) const;
    // Removes every entry but the empty one.
    void Clear();
    int ListCount() const { return count(); }
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int i);
    QVariant ItemValue(int i) const;

signals:
    void Click();
    void KeyDown(int key, int shift);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    int indexOfValue(const QVariant &v) const;
    void choose(int index);
    void fill(const QVector<RowEntry> &rows);

    bool m_block = false;
    bool m_canBeNull = false;
    QString m_nullString;
};

} // namespace lumo
