#include "reportengine/reportmodel.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "core/recordset.h"
#include "engine/reports/expopcje.h"
#include "reportengine/reportlayout.h"

#include <algorithm>

namespace lumo::report {

QVariant FormatContext::value(const QString &field) const { return report.value(row, field); }

ReportObject *Section::findObject(const QString &n) const
{
    for (auto &o : objects)
        if (o->name == n)
            return o.get();
    return nullptr;
}

int RowTable::column(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RowTable::setColumns(const QStringList &names)
{
    m_names = names;
    m_cells.clear();
    m_rows = 0;
}

void RowTable::appendRow(const QVariantList &values)
{
    for (int i = 0; i < m_names.size(); ++i)
        m_cells.push_back(i < values.size() ? values[i] : QVariant());
    ++m_rows;
}

Report::Report() = default;
Report::~Report() = default;

Section *Report::findSection(const QString &n) const
{
    for (auto &s : sections)
        if (s->name == n)
            return s.get();
    return nullptr;
}

ReportObject *Report::findObject(const QString &n) const
{
    for (auto &s : sections)
        if (ReportObject *o = s->findObject(n))
            return o;
    return nullptr;
}

Section &Report::section(const QString &n)
{
    if (Section *s = findSection(n))
        return *s;
    Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma sekcji o nazwie %2.").arg(name, n));
}

ReportObject &Report::object(const QString &n)
{
    if (ReportObject *o = findObject(n))
        return *o;
    Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma obiektu o nazwie %2.").arg(name, n));
}

void Report::forEachObject(const std::function<void(Section &, ReportObject &)> &f)
{
    for (auto &s : sections)
        for (auto &o : s->objects)
            f(*s, *o);
}

std::vector<ReportObject *> Report::objectsWithPrefix(const QString &prefix) const
{
    std::vector<ReportObject *> out;
    for (auto &s : sections)
        for (auto &o : s->objects)
            if (o->name.startsWith(prefix, Qt::CaseSensitive))
                out.push_back(o.get());
    return out;
}

QString Report::documentName() const { return m_documentName.isEmpty() ? name : m_documentName; }

void Report::setDocumentName(const QString &documentName)
{
    m_documentName = documentName.simplified().isEmpty() ? QString() : ExpBezpiecznaNazwa(documentName.simplified());
}

void Report::onFormat(const QString &sectionName, FormatRoutine routine)
{
    section(sectionName).format = std::move(routine);
}

int Report::fieldIndex(const QString &field) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant Report::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.rowCount())
        return QVariant();
    int c = m_rows.column(field);
    if (c < 0)
        Raise(ErrNo::FieldNotFound, QStringLiteral("Raport %1 nie ma pola o nazwie %2.").arg(name, field));
    return m_rows.at(row, c);
}

void Report::bind(Recordset &rs)
{
    QStringList names;
    for (const FieldDef &f : fields) {
        if (!rs.hasField(f.name))
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f.name));
        names << f.name;
    }
    RowTable t;
    t.setColumns(names);
    QVariantList row;
    row.reserve(names.size());
    if (!rs.bof() || !rs.eof())
        rs.moveFirst();
    while (!rs.eof()) {
        row.clear();
        for (const FieldDef &f : fields) {
            if (rs.isNull(f.name)) {
                row << QVariant();
                continue;
            }
            switch (f.kind) {
            case FieldKind::Amount: row << QVariant::fromValue(rs.currency(f.name)); break;
            case FieldKind::Date: row << QVariant(rs.date(f.name)); break;
            case FieldKind::Integer: row << QVariant(rs.integer(f.name)); break;
            case FieldKind::YesNo: row << QVariant(rs.boolean(f.name)); break;
            case FieldKind::Text: row << QVariant(rs.text(f.name)); break;
            case FieldKind::Number: row << rs.value(f.name); break;
            }
        }
        t.appendRow(row);
        rs.moveNext();
    }
    m_rows = std::move(t);
    relayout();
}

void Report::bind(RowTable rows)
{
    for (const FieldDef &f : fields)
        if (rows.column(f.name) < 0)
            Raise(ErrNo::FieldNotFound, QStringLiteral("Dane raportu %1 nie mają pola o nazwie %2.").arg(name, f.name));
    m_rows = std::move(rows);
    relayout();
}

QSizeF Report::pageSizeTwips() const
{
    QSizeF s = pageSize.size(QPageSize::Inch) * TwipsPerInch;
    if (orientation == QPageLayout::Landscape)
        s.transpose();
    return s;
}

QMarginsF Report::effectiveMargins() const
{
    return QMarginsF(std::max({margins.left(), unprintable.left(), minimumMargins.left()}),
                     std::max({margins.top(), unprintable.top(), minimumMargins.top()}),
                     std::max({margins.right(), unprintable.right(), minimumMargins.right()}),
                     std::max({margins.bottom(), unprintable.bottom(), minimumMargins.bottom()}));
}

QPageLayout Report::pageLayout() const
{
    QPageLayout l(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

const Pages &Report::pages()
{
    if (!m_pages)
        m_pages = std::make_unique<Pages>(*this);
    return *m_pages;
}

int Report::pageCount() { return pages().count(); }

void Report::relayout() { m_pages.reset(); }

static QString numberText(double d)
{
    QString s = QString::number(d, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString FormatValue(const QVariant &v, ValueFormat format, FieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return format == ValueFormat::AmountOrZero ? Currency().format(2) : QString();
    if (format == ValueFormat::AmountOrZero)
        format = ValueFormat::Amount;
    if (format == ValueFormat::Auto) {
        switch (kind) {
        case FieldKind::Amount: format = ValueFormat::Amount; break;
        case FieldKind::Date: format = ValueFormat::Date; break;
        case FieldKind::Integer: format = ValueFormat::Integer; break;
        case FieldKind::Number: format = ValueFormat::Number; break;
        case FieldKind::YesNo: format = ValueFormat::YesNo; break;
        case FieldKind::Text: format = ValueFormat::Text; break;
        }
    }
    switch (format) {
    case ValueFormat::Amount: {
        if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().format(2);
        auto c = Currency::parse(v.toString());
        return c ? c->format(2) : v.toString();
    }
    case ValueFormat::Date: {
        QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (!d.isValid())
            d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : v.toString();
    }
    case ValueFormat::DateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    case ValueFormat::Integer: return QString::number(v.toLongLong());
    case ValueFormat::Number:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return v.value<Currency>().format(4, false);
        return numberText(v.toDouble());
    case ValueFormat::YesNo: return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case ValueFormat::Text:
    case ValueFormat::AmountOrZero:
    case ValueFormat::Auto: break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().format(2);
    return v.toString();
}

} // namespace lumo::report
