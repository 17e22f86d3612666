// The controls that edit a numbering template: the two component combos and
// the text box of the register parameters window.
#include "controls/numerszablon.h"

#include "controls/formhelpers.h"
#include "core/cp1250.h"

#include <QComboBox>
#include <QLineEdit>
#include <QValidator>
#include <QVariant>

namespace lumo {

void NumerSkladnikiWypelnij(QComboBox *combo)
{
    combo->clear();
    combo->addItem(QStringLiteral("(brak)"), QString(""));
    combo->addItem(QStringLiteral("Miesiąc"), QStringLiteral("/Miesiąc"));
    combo->addItem(QStringLiteral("Rok [2]"), QStringLiteral("/Rok[2]"));
    combo->addItem(QStringLiteral("Rok [4]"), QStringLiteral("/Rok[4]"));
}

namespace {

// Up to five printable characters of the Polish code page, "/" apart: the
// template's parts are separated by "/", so a text holding one would be
// read back as parts of another kind. The length is the box's limit: five,
// or a longer stored text shown whole (StoredTextShow).
class NumerTekstWalidator : public QValidator {
public:
    explicit NumerTekstWalidator(QLineEdit *text) : QValidator(text), m_text(text) {}
    State validate(QString &input, int &) const override
    {
        if (input.size() > m_text->maxLength())
            return Invalid;
        for (const QChar c : input)
            if (c == QLatin1Char('/') || !c.isPrint() || Cp1250Code(c) < 0)
                return Invalid;
        return Acceptable;
    }

private:
    QLineEdit *m_text;
};

} // namespace

void NumerTekstPrzygotuj(QLineEdit *text)
{
    text->setMaxLength(5);
    text->setValidator(new NumerTekstWalidator(text));
    text->setToolTip(QStringLiteral("Do 5 znaków, bez znaku \"/\"."));
}

namespace {

bool isComponent(const QString &part)
{
    return part == QStringLiteral("/Miesiąc") || part == QLatin1String("/Rok[2]") || part == QLatin1String("/Rok[4]");
}

void setComponent(QComboBox *combo, const QString &value)
{
    if (combo)
        combo->setCurrentIndex(combo->findData(value));
}

QString withoutSlashes(QString s) { return s.remove(QLatin1Char('/')); }

QString comboValue(const QComboBox *combo)
{
    if (!combo || combo->currentIndex() < 0)
        return QString();
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toString() : combo->currentText();
}

} // namespace

void NumerSzablonPokaz(const QString &templ, QComboBox *component1, QComboBox *component2, QLineEdit *text)
{
    // Nothing of a template shown before may remain. The text is shown whole
    // even when stored longer than the box takes typed.
    setComponent(component1, QString(""));
    setComponent(component2, QString(""));
    StoredTextShow(text, QString());
    if (templ.isEmpty())
        return;
    QString s = QString(templ).remove(QLatin1String("Numer")) + QLatin1Char('/');
    QComboBox *const components[] = {component1, component2};
    for (QComboBox *combo : components) {
        const int slash = s.indexOf(QLatin1Char('/'), 1);
        if (slash < 0) {
            StoredTextShow(text, withoutSlashes(s));
            return;
        }
        const QString part = s.left(slash);
        if (!isComponent(part)) {
            StoredTextShow(text, withoutSlashes(part));
            return;
        }
        setComponent(combo, part);
        s = s.mid(slash);
    }
    StoredTextShow(text, withoutSlashes(s));
}

QString NumerSzablonZloz(QComboBox *numer, QComboBox *component1, QComboBox *component2, QLineEdit *text)
{
    QString s = comboValue(numer) + comboValue(component1) + comboValue(component2) + QLatin1Char('/')
                + (text ? text->text() : QString());
    s.replace(QLatin1String("//"), QLatin1String("/"));
    s.replace(QLatin1String("//"), QLatin1String("/"));
    if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    // A template must hold "Numer"; without it nothing could be numbered.
    // (the rule of NumerSzablonPoprawny in registers/numbering.h)
    if (!s.contains(QLatin1String("Numer")))
        return QStringLiteral("Numer");
    return s;
}

} // namespace lumo
