#include "reportengine/rapcreate.h"

#include "core/apperror.h"
#include "core/session.h"
#include "engine/reports/raprecordsource.h"
#include "reportengine/reportdesc.h"

#include <QStringList>

namespace lumo {

namespace {

QString text(const report::FormatContext &c, const char *field)
{
    return c.value(QLatin1String(field)).toString().trimmed();
}

// The amount of a cash document: the receipt of a KP, the payment of a KW;
// an empty amount prints as 0,00.
void kwota(report::FormatContext &c, const QString &object)
{
    if (report::ReportObject *o = c.report.findObject(object)) {
        const bool wyplata = text(c, "Inddok").compare(QLatin1String("KW"), Qt::CaseInsensitive) == 0;
        o->setText(report::FormatValue(c.value(wyplata ? QStringLiteral("Wn") : QStringLiteral("Ma")),
                                       report::ValueFormat::AmountOrZero, report::FieldKind::Amount));
    }
}

// The address on an envelope: the name's lines, the street with the house
// number, the postcode with the town.
QString adres(const report::FormatContext &c)
{
    QStringList lines;
    for (const QString &l : c.value(QStringLiteral("swkon.Nazwa")).toString().split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    const QString ulica = (text(c, "Ulica") + QLatin1Char(' ') + text(c, "NrDomu")).trimmed();
    if (!ulica.isEmpty())
        lines << ulica;
    const QString miasto = (text(c, "Kod") + QLatin1Char(' ') + text(c, "Miejscowosc")).trimmed();
    if (!miasto.isEmpty())
        lines << miasto;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void RapRegisterDesignerCode()
{
    static const bool done = [] {
        report::RegisterDesignerCode(QStringLiteral("rapDOKKP"), [](report::Report &r) {
            r.onFormat(QStringLiteral("Section3"),
                       [](report::FormatContext &c) { kwota(c, QStringLiteral("numKwota")); });
            if (r.findSection(QStringLiteral("Section6")))
                r.onFormat(QStringLiteral("Section6"),
                           [](report::FormatContext &c) { kwota(c, QStringLiteral("numKwota2")); });
        });
        // Every envelope shows the postage mark of the company data, when
        // there is one; without it the mark's object stays hidden.
        report::RegisterDesignerCode(QStringLiteral("rapKOKON1"), [](report::Report &r) {
            QString mark;
            try {
                if (Database *db = DaoDatabase())
                    mark = BaseParRead(db, QStringLiteral("SYGOPLATY"), QString());
            } catch (const Error &) {
                mark.clear();
            }
            if (report::ReportObject *o = r.findObject(QStringLiteral("txtOplata"))) {
                o->setText(mark);
                o->suppressed = mark.trimmed().isEmpty();
            }
            r.onFormat(QStringLiteral("Section3"), [](report::FormatContext &c) {
                if (report::ReportObject *o = c.report.findObject(QStringLiteral("adrAdres")))
                    o->setText(adres(c));
            });
        });
        return true;
    }();
    Q_UNUSED(done)
}

std::unique_ptr<report::Report> RapCreate(const QString &szablon)
{
    const QString designer = RapDesigner(szablon);
    if (designer.isEmpty())
        return nullptr;
    RapRegisterDesignerCode();
    try {
        return report::CreateDesigner(designer);
    } catch (const Error &e) {
        ErrorReport(QString(), e);
    }
    return nullptr;
}

} // namespace lumo
