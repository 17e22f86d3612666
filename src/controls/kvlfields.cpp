/*
 * The smaller data controls. KvlClick puts a line edit and a tool button side by side and relays
 * the edit's keys and focus loss through an event filter as its own signals; its Value is kept
 * apart from the text. KvlMultiText cuts text back to the maximum length. KvlUpDown lets a number
 * outside the range be typed, then on commit either takes it or puts back the value it had on
 * focus-in. KvlColor is a button that shows a sample of a colour number, where 1 stands for the
 * automatic colour.
 */
#include "controls/kvlfields.h"

#include "controls/olecolor.h"
#include "platform/desktop.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>

namespace lumo {

KvlClick::KvlClick(QWidget *parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(m_edit, 1);
    lay->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    // Focus given to the composite goes to the edit.
    setFocusProxy(m_edit);
    // Keys and focus loss happen on the inner edit, not on this widget, so they are watched there.
    m_edit->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, [this] { emit ButtonClick(); });
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        m_changed = true;
        emit Change();
    });
}

QString KvlClick::Text() const { return m_edit->text(); }

void KvlClick::setText(const QString &t)
{
    // setText from code raises no textEdited, so there is no Change; only the flag is set, and
    // only when the text differs.
    if (t != m_edit->text())
        m_changed = true;
    m_edit->setText(t);
}

void KvlClick::setValue(const QVariant &v)
{
    if (!SameValue(v, m_value))
        m_changed = true;
    m_value = v;
}

QString KvlClick::ButtonText() const { return m_button->text(); }
void KvlClick::setButtonText(const QString &t) { m_button->setText(t); }
bool KvlClick::Locked() const { return m_edit->isReadOnly(); }
void KvlClick::setLocked(bool on) { m_edit->setReadOnly(on); }
int KvlClick::MaxLength() const { return m_edit->maxLength(); }
// Zero or less means no limit, using 32767, QLineEdit's default maximum.
void KvlClick::setMaxLength(int n) { m_edit->setMaxLength(n > 0 ? n : 32767); }

bool KvlClick::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_edit) {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            emit KeyDown(k->key(), ShiftMask(k->modifiers()));
        } else if (e->type() == QEvent::FocusOut) {
            emit LostFocus();
        }
    }
    // The event always goes on to the edit; the signals only observe it.
    return QWidget::eventFilter(o, e);
}

KvlMultiText::KvlMultiText(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // m_setting keeps the cutting setPlainText below, and setText from code, from re-entering.
        // Example: with max 5, pasting "abcdefg" leaves "abcde" with the cursor at the end, and
        // Change is raised once.
        if (m_setting)
            return;
        if (m_max > 0 && toPlainText().size() > m_max) {
            m_setting = true;
            setPlainText(toPlainText().left(m_max));
            moveCursor(QTextCursor::End);
            m_setting = false;
        }
        m_changed = true;
        emit Change();
    });
}

void KvlMultiText::setText(const QString &t)
{
    if (t != toPlainText())
        m_changed = true;
    m_setting = true;
    setPlainText(t);
    m_setting = false;
}

KvlUpDown::KvlUpDown(QWidget *parent) : QSpinBox(parent)
{
    connect(this, &QSpinBox::valueChanged, this, [this] { emit Change(); });
    // Editing the text forgets the refused text, so typing the same refused number again gets the
    // message again.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_said.clear(); });
}

void KvlUpDown::setMaxLength(int n) { lineEdit()->setMaxLength(n); }

QValidator::State KvlUpDown::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // Digits beyond the range stay while typing; commit() refuses them.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    const QString typed = input.trimmed();
    // Example: with range 0 to 100, "150" is Invalid to QSpinBox and becomes Intermediate so it
    // stays in the box. "-5" stays Invalid when the minimum is not negative.
    if (whole.match(typed).hasMatch() && (minimum() < 0 || !typed.startsWith(QLatin1Char('-'))))
        return QValidator::Intermediate;
    return state;
}

bool KvlUpDown::commit()
{
    if (m_committing)
        return true;
    bool ok = false;
    const QString shown = cleanText().trimmed();
    const int typed = shown.toInt(&ok);
    // Text that is no number, such as an empty box, is taken and keeps value(). Example: with
    // range 0 to 100, "150" is refused.
    if (!ok || (typed >= minimum() && typed <= maximum())) {
        // Becomes the value a later refusal puts back.
        m_kept = ok ? typed : value();
        m_said.clear();
        return true;
    }
    m_committing = true;
    // While typing, the box took each number that fitted ("15" of "150"):
    // its value goes back, and the typed number stays, selected, to be
    // corrected.
    setValue(m_kept);
    lineEdit()->setText(shown);
    lineEdit()->selectAll();
    // Enter clears m_said first, so Enter always gives the message; a focus loss right after it on
    // the same text does not repeat it.
    if (m_said != shown) {
        m_said = shown;
        MsgBox(QStringLiteral("Wartość musi się mieścić w zakresie od %1 do %2.").arg(minimum()).arg(maximum()),
               MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, this);
    }
    m_committing = false;
    return false;
}

void KvlUpDown::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        m_said.clear(); // Enter says the range again
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !commit()) {
        e->accept(); // refused: the dialog's default button is not pressed
        return;
    }
    QSpinBox::keyPressEvent(e);
}

void KvlUpDown::focusInEvent(QFocusEvent *e)
{
    // The value on entering is the one a refusal puts back.
    m_kept = value();
    QSpinBox::focusInEvent(e);
}

void KvlUpDown::focusOutEvent(QFocusEvent *e)
{
    const bool taken = commit();
    // Read before the base handler replaces the text with the value's own text.
    const QString shown = lineEdit()->text();
    QSpinBox::focusOutEvent(e); // shows the value's own text again
    if (taken)
        return;
    // Refused: the typed number stays, selected, and the box takes the
    // focus back once the focus change is over.
    lineEdit()->setText(shown);
    lineEdit()->selectAll();
    // The deferred call runs after the focus change is over, and does nothing when the box has
    // been hidden in the meantime, such as when its dialog was closed.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        setFocus(Qt::OtherFocusReason);
        lineEdit()->selectAll();
    });
}

KvlColor::KvlColor(QWidget *parent) : QToolButton(parent), m_auto(SysColorWindowText)
{
    connect(this, &QToolButton::clicked, this, [this] { choose(); });
    paintSample();
}

void KvlColor::setValue(qint64 v)
{
    // The sample is repainted every time, but Change is raised only for a different number.
    const bool changed = v != m_value;
    m_value = v;
    paintSample();
    if (changed)
        emit Change();
}

void KvlColor::setAutoColor(qint64 number)
{
    m_auto = number;
    paintSample();
}

// Value 1 shows the automatic colour m_auto; any other value is shown as itself.
QColor KvlColor::shownColor() const { return ColorFromNumber(m_value == 1 ? m_auto : m_value); }

bool KvlColor::choose()
{
    QColor c = shownColor();
    // When the desktop returns false the value is left as it was; a chosen colour goes through
    // setValue, which raises Change only for a different number.
    if (!desktop().chooseColor(c, this))
        return false;
    setValue(ColorToNumber(c));
    return true;
}

void KvlColor::paintSample()
{
    QPixmap pm(24, 12);
    // The icon is a 24 by 12 sample filled with the shown colour.
    pm.fill(shownColor());
    setIcon(QIcon(pm));
}

} // namespace lumo
