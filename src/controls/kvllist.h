#pragma once
// List controls whose entries keep a key apart from the shown text:
// KvlList (one selected entry) and KvlListCheck (entries with check marks).
#include "controls/rowsource.h"

#include <QListWidget>

namespace lumo {

class KvlList : public QListWidget, public KvlDataControl, public KvlBoundControl {
    Q_OBJECT
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
    Q_PROPERTY(bool BlockClick READ BlockClick WRITE setBlockClick)
    Q_PROPERTY(QString sql READ sql WRITE setSql)
    Q_PROPERTY(QString Slownik READ Slownik WRITE setSlownik)
public:
    explicit KvlList(QWidget *parent = nullptr);

    // Key of the selected entry; Null when none is selected.
    QVariant Value() const;
    // Selects the entry with this key (none when no entry has it); raises Click().
    void setValue(const QVariant &key);
    QString Text() const;
    void setText(const QString &shown);
    bool Selected() const { return currentRow() >= 0; }

    bool BlockClick() const { return m_block; }
    void setBlockClick(bool b) { m_block = b; }

    void setSql(const QString &source);
    // Re-reads the rows; the selected key stays selected when still listed.
    void refresh() override;

    void AddEntry(const QVariant &key, const QString &text);
    void Clear();
    int ListCount() const { return count(); }
    int ListIndex() const { return currentRow(); }
    void setListIndex(int i);
    QVariant ItemValue(int i) const;
    QString ItemText(int i) const;

signals:
    void Click();
    void DblClick();
    void KeyDown(int key, int shift);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    int indexOfKey(const QVariant &key) const;
    void select(int row);

    bool m_block = false;
    bool m_filling = false;
};

class KvlListCheck : public QListWidget, public KvlBoundControl {
    Q_OBJECT
    Q_PROPERTY(QString sql READ sql WRITE setSql)
    Q_PROPERTY(QString Slownik READ Slownik WRITE setSlownik)
public:
    explicit KvlListCheck(QWidget *parent = nullptr);

    void setSql(const QString &source);
    // Re-reads the rows; check marks stay with their keys.
    void refresh() override;
    void AddEntry(const QVariant &key, const QString &text, bool checked = false);
    void Clear();
    int ListCount() const { return count(); }
    QVariant ItemValue(int i) const;
    QString ItemText(int i) const;
    bool Checked(int i) const;
    void setChecked(int i, bool on);
    // Keys of the checked entries in list order.
    QVariantList CheckedValues() const;

signals:
    void Click();
    void ItemCheck(int index);

private:
    bool m_filling = false;
};

} // namespace lumo
