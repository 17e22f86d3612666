#pragma once
// A date field: a date or empty, shown in the short date format "dd.MM.yyyy".
// Typed text is checked on leaving the field or Enter: "d.M.yyyy" (also with
// "-" or "/"), "ddMMyyyy" and "yyyy-MM-dd" are read; an impossible date
// (31.02.2024) gets a message and the previous date comes back.
#include "controls/rowsource.h"

#include <QDate>
#include <QLineEdit>

namespace lumo {

class KvlDate : public QLineEdit, public KvlDataControl {
    Q_OBJECT
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(QString Text READ Text WRITE setTextValue)
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
    Q_PROPERTY(bool currentdate READ currentdate WRITE setCurrentdate)
public:
    explicit KvlDate(QWidget *parent = nullptr);

    // A QDate, or Null when empty.
    QVariant Value() const { return m_date.isValid() ? QVariant(m_date) : QVariant(); }
    // Accepts Null, QDate, QDateTime and texts in the forms read from typing.
    void setValue(const QVariant &v);
    QDate date() const { return m_date; }
    void setDate(const QDate &d);

    QString Text() const { return text(); }
    void setTextValue(const QString &t);

    bool currentdate() const { return m_currentDate; }
    // On: an empty field starts on today's date.
    void setCurrentdate(bool on);

    bool commit();

    // The date a text gives; invalid when the text is no date (empty included).
    static QDate ParseDate(const QString &text);

signals:
    void Change();
    void LostFocus();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    QDate m_date;
    bool m_currentDate = false;
    bool m_committing = false;
};

} // namespace lumo
