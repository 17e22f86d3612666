#pragma once
// A number field: an exact value (lumo::Currency, four decimals) or empty,
// shown in Polish form by its display mask ("#0", "# ##0.00", "#,##0.00":
// the digits after "." are the decimals shown, "," or " " groups thousands;
// "General Number" shows the number as it is, without grouping or trailing
// zeros: "12,5", "0,125", "12").
// Typed text is checked when the user leaves the field or presses Enter: text
// that is no number, has decimals the mask does not allow, or lies outside
// Min..Max gets a message and the previous value comes back.
#include "controls/rowsource.h"
#include "core/currency.h"

#include <QLineEdit>
#include <optional>

namespace lumo {

class KvlNumber : public QLineEdit, public KvlDataControl {
    Q_OBJECT
    Q_PROPERTY(QVariant Value READ Value WRITE setValue)
    Q_PROPERTY(QString Text READ Text WRITE setTextValue)
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
    Q_PROPERTY(QString Mask READ Mask WRITE setMask)
    Q_PROPERTY(QVariant Min READ Min WRITE setMin)
    Q_PROPERTY(QVariant Max READ Max WRITE setMax)
public:
    explicit KvlNumber(QWidget *parent = nullptr);

    // Null when empty; a qint64 when the mask shows no decimals, else a Currency.
    QVariant Value() const;
    // Accepts Null, integers, Currency, doubles and texts ("1 234,50").
    // A text that is not a number empties the field.
    void setValue(const QVariant &v);
    std::optional<Currency> amount() const { return m_value; }
    void setAmount(std::optional<Currency> v);
    bool isNull() const { return !m_value.has_value(); }

    QString Text() const { return text(); }
    // Sets the text as if typed and checks it at once.
    void setTextValue(const QString &t);

    QString Mask() const { return m_mask; }
    void setMask(const QString &mask);
    QVariant Min() const;
    void setMin(const QVariant &v);
    QVariant Max() const;
    void setMax(const QVariant &v);

    // Checks the typed text; false (after the message) when it was refused.
    bool commit();

signals:
    void Change();
    void LostFocus();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void show(std::optional<Currency> v);
    QVariant asVariant(std::optional<Currency> v) const;

    std::optional<Currency> m_value, m_min, m_max;
    QString m_mask;
    int m_decimals = 2;
    bool m_group = true;
    bool m_general = false;
    bool m_committing = false;
};

// The numeric value of a variant as an amount (nullopt for Null or no number).
std::optional<Currency> ToAmount(const QVariant &v);

} // namespace lumo
