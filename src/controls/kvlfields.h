#pragma once
// The smaller controls: KvlClick (a text field with a tool button beside it),
// KvlMultiText (multi-line text with a maximum length), KvlUpDown (a whole
// number with arrows) and KvlColor (a colour number chosen through the desktop).
#include "controls/rowsource.h"

#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

class QLineEdit;

namespace lumo {

class KvlClick : public QWidget, public KvlDataControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
    Q_PROPERTY(QString ButtonText READ ButtonText WRITE setButtonText)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
public:
    explicit KvlClick(QWidget *parent = nullptr);

    QString Text() const;
    void setText(const QString &t);
    // A value kept beside the text (e.g. the key of a picked contractor).
    QVariant Value() const { return m_value; }
    void setValue(const QVariant &v);
    QString ButtonText() const;
    void setButtonText(const QString &t);
    bool Locked() const;
    void setLocked(bool on);
    int MaxLength() const;
    void setMaxLength(int n);

    QLineEdit *edit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

signals:
    void ButtonClick();
    void Change();
    void KeyDown(int key, int shift);
    void LostFocus();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QVariant m_value;
};

class KvlMultiText : public QPlainTextEdit, public KvlDataControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
public:
    explicit KvlMultiText(QWidget *parent = nullptr);
    QString Text() const { return toPlainText(); }
    void setText(const QString &t);
    int MaxLength() const { return m_max; }
    // 0: no limit. Typing beyond the limit is cut back to it.
    void setMaxLength(int n) { m_max = n; }

signals:
    void Change();

private:
    int m_max = 0;
    bool m_setting = false;
};

class KvlUpDown : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(int Min READ minimum WRITE setMinimum)
    Q_PROPERTY(int Max READ maximum WRITE setMaximum)
public:
    explicit KvlUpDown(QWidget *parent = nullptr);
    // At most n digits can be typed.
    void setMaxLength(int n);
    // A whole number outside the range can be typed, and is shown whole;
    // Enter or leaving the box refuses it, saying the range: the typed
    // number stays in the box, selected, and the box keeps the focus, while
    // value() stays the one before (nothing reads a refused number). False
    // when refused; the range is said once for a number left as it was.
    bool commit();

signals:
    void Change();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool m_committing = false;
    int m_kept = 0; // the value before the typing began (a refusal puts it back)
    QString m_said; // the refused text whose range was said (until it is edited)
};

class KvlColor : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(qint64 Value READ Value WRITE setValue)
public:
    explicit KvlColor(QWidget *parent = nullptr);
    // A colour number (olecolor.h), or 1 for the automatic entry.
    qint64 Value() const { return m_value; }
    void setValue(qint64 v);
    // The colour shown for the automatic entry (default: window text).
    void setAutoColor(qint64 number);
    QColor shownColor() const;
    // Asks the desktop for a colour; true when one was chosen.
    bool choose();

signals:
    void Change();

private:
    void paintSample();
    qint64 m_value = 1;
    qint64 m_auto;
};

} // namespace lumo
