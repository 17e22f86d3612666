/*
 * A numeric line edit that keeps its value as an optional Currency and treats the text as a draft.
 * The mask sets how many decimals are shown and whether thousands are grouped. Typed text becomes
 * the value only in commit(), which runs on Enter, on leaving the field or from setTextValue().
 * commit() refuses text outside the rules and puts the previous value back. setValue() and
 * setAmount() go around that check: they take the value as given and only redraw it.
 */
#include "controls/kvlnumber.h"

#include "platform/desktop.h"

#include <QRegularExpressionValidator>

namespace lumo {

std::optional<Currency> ToAmount(const QVariant &v)
{
    // An invalid or Null variant gives no amount, which empties the field when passed to
    // setAmount().
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    // Integer kinds become whole amounts through qint64.
    case QMetaType::Long: return Currency::fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Through text with four decimals: no binary fraction reaches the value.
        return Currency::parse(QString::number(v.toDouble(), 'f', 4));
    // Any other type is parsed from its text, for example "1 234,50". Text that Currency::parse
    // refuses gives nullopt.
    default: return Currency::parse(v.toString());
    }
}

KvlNumber::KvlNumber(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9 \\x{00A0},.]*")), this));
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_changed = true;
        emit Change();
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
}

void KvlNumber::setMask(const QString &mask)
{
    m_mask = mask;
    // "General Number" shows up to four decimals and never groups thousands.
    m_general = mask.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0;
    if (m_general) {
        m_decimals = 4;
        m_group = false;
        show(m_value);
        return;
    }
    // For "# ##0.00" the dot is at index 5 and the size is 8, so there are 2 decimals, and the
    // space before the dot turns grouping on. For "#0" there is no dot, so there are 0 decimals.
    const int dot = mask.indexOf(QLatin1Char('.'));
    m_decimals = dot < 0 ? 0 : qMin(4, int(mask.size() - dot - 1));
    const QString whole = dot < 0 ? mask : mask.left(dot);
    m_group = whole.contains(QLatin1Char(',')) || whole.contains(QLatin1Char(' '));
    show(m_value);
}

QVariant KvlNumber::asVariant(std::optional<Currency> v) const
{
    if (!v)
        return QVariant();
    // With no decimals shown, the value leaves as a whole qint64. The integer division drops any
    // fraction toward zero.
    if (m_decimals == 0)
        return QVariant(qint64(v->raw() / Currency::Scale));
    return QVariant::fromValue(*v);
}

QVariant KvlNumber::Value() const { return asVariant(m_value); }
QVariant KvlNumber::Min() const { return asVariant(m_min); }
QVariant KvlNumber::Max() const { return asVariant(m_max); }
void KvlNumber::setMin(const QVariant &v) { m_min = ToAmount(v); }
void KvlNumber::setMax(const QVariant &v) { m_max = ToAmount(v); }

void KvlNumber::show(std::optional<Currency> v)
{
    if (v && m_general)
        QLineEdit::setText(v->toPlainString().replace(QLatin1Char('.'), QLatin1Char(',')));
    else
        QLineEdit::setText(v ? v->format(m_decimals, m_group) : QString());
}

void KvlNumber::setAmount(std::optional<Currency> v)
{
    // DataChanged is set only when the value really differs, so setting the same value again
    // leaves the flag as it was.
    if (v != m_value)
        m_changed = true;
    m_value = v;
    show(v);
}

void KvlNumber::setValue(const QVariant &v) { setAmount(ToAmount(v)); }

void KvlNumber::setTextValue(const QString &t)
{
    QLineEdit::setText(t);
    commit();
}

bool KvlNumber::commit()
{
    // The message box can take the focus away, and the focusOutEvent() that follows calls commit()
    // again. This flag makes that inner call accept without checking.
    if (m_committing)
        return true;
    const QString typed = text().trimmed();
    std::optional<Currency> v;
    QString problem;
    // Empty text is accepted and clears the value.
    if (!typed.isEmpty()) {
        v = Currency::parse(typed);
        if (!v)
            problem = QStringLiteral("Wprowadzony tekst nie jest liczbą.");
        else if (m_decimals == 0 && v->raw() % Currency::Scale != 0)
            problem = QStringLiteral("Wprowadź liczbę całkowitą.");
        else if ((m_min && *v < *m_min) || (m_max && *v > *m_max))
            problem = QStringLiteral("Wartość musi się mieścić w zakresie od %1 do %2.")
                          .arg(m_min ? m_min->format(m_decimals, m_group) : QStringLiteral("-"),
                               m_max ? m_max->format(m_decimals, m_group) : QStringLiteral("-"));
    }
    if (!problem.isEmpty()) {
        m_committing = true;
        // The previous value is shown again before the message, so the refused text never stays on
        // screen.
        show(m_value);
        MsgBox(problem, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
        m_committing = false;
        return false;
    }
    if (v != m_value)
        m_changed = true;
    m_value = v;
    show(v);
    return true;
}

void KvlNumber::focusOutEvent(QFocusEvent *e)
{
    // LostFocus is emitted even when commit() refused the text.
    QLineEdit::focusOutEvent(e);
    commit();
    emit LostFocus();
}

} // namespace lumo
