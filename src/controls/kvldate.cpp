/*
 * A line edit that keeps its date in m_date, apart from the text shown in dd.MM.yyyy. Typing only
 * sets the changed flag and raises Change; the text is parsed by commit, on Enter or on leaving
 * the field. A bad text shows a message and puts back the previous date's text. setDate and
 * setValue set both the date and the text.
 */
#include "controls/kvldate.h"

#include "platform/desktop.h"

#include <QDateTime>
#include <QRegularExpression>

namespace lumo {

static const QString ShortDate = QStringLiteral("dd.MM.yyyy");

QDate KvlDate::ParseDate(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[.\\-/](\\d{1,2})[.\\-/](\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    // Example: "3-2-2024" matches dmy and gives QDate(2024, 2, 3); "03022024" matches packed and
    // gives the same date.
    QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = dmy.match(t);
    if (!m.hasMatch())
        m = packed.match(t);
    // dmy and packed both capture day, month and year in that order, so one constructor serves
    // both. An impossible date such as 31.02.2024 builds an invalid QDate, which is how the
    // failure is reported.
    if (m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return QDate();
}

KvlDate::KvlDate(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(10);
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_changed = true;
        emit Change();
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
}

void KvlDate::setDate(const QDate &d)
{
    // Any invalid date becomes the null QDate, so m_date is either valid or null, and emptying an
    // already empty field marks no change.
    const QDate nd = d.isValid() ? d : QDate();
    if (nd != m_date)
        m_changed = true;
    m_date = nd;
    QLineEdit::setText(nd.isValid() ? nd.toString(ShortDate) : QString());
}

void KvlDate::setValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        setDate(QDate());
    else if (v.typeId() == QMetaType::QDate)
        setDate(v.toDate());
    else if (v.typeId() == QMetaType::QDateTime)
        setDate(v.toDateTime().date());
    else
        setDate(ParseDate(v.toString().left(10)));
}

void KvlDate::setTextValue(const QString &t)
{
    QLineEdit::setText(t);
    commit();
}

void KvlDate::setCurrentdate(bool on)
{
    m_currentDate = on;
    if (on && !m_date.isValid())
        setDate(QDate::currentDate());
}

bool KvlDate::commit()
{
    // A commit reached while the message for a bad text is shown returns at once, so that message
    // is not shown again.
    if (m_committing)
        return true;
    const QString typed = text().trimmed();
    const QDate d = ParseDate(typed);
    // Empty text is accepted: ParseDate gives an invalid date and setDate stores the null date,
    // emptying the field.
    if (!typed.isEmpty() && !d.isValid()) {
        m_committing = true;
        QLineEdit::setText(m_date.isValid() ? m_date.toString(ShortDate) : QString());
        MsgBox(QStringLiteral("Nieprawidłowa data: %1. Wpisz datę w postaci dd.mm.rrrr.").arg(typed), MsgButtons::Ok,
               MsgIcon::Exclamation, QString(), 1, this);
        m_committing = false;
        return false;
    }
    setDate(d);
    return true;
}

void KvlDate::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // The commit comes before LostFocus, so handlers of LostFocus see the committed date.
    commit();
    emit LostFocus();
}

} // namespace lumo
