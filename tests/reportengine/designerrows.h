#pragma once
// Rows for the program's own designers: every field of a designer's record
// layout filled by a function of the field and the row, texts as long as
// their database column allows, and poppler's readers of a page's text in
// drawing order and of its words' places.
#include "core/currency.h"
#include "core/schema.h"
#include "reportengine/reportmodel.h"
#include "reportengine/reporttestutil.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace reporttest {

using FieldValue = std::function<QVariant(const lumo::report::FieldDef &, int row)>;

// n rows for the designer's record layout, each value given by `value`.
inline lumo::report::RowTable designerRows(const lumo::report::Report &r, int n, const FieldValue &value)
{
    lumo::report::RowTable t;
    QStringList names;
    for (const auto &f : r.fields)
        names << f.name;
    t.setColumns(names);
    for (int i = 0; i < n; ++i) {
        QVariantList row;
        for (const auto &f : r.fields)
            row << value(f, i);
        t.appendRow(row);
    }
    return t;
}

// The most characters the database keeps for a designer's text field: a
// name with a table prefix ("swopk.nazwa") names its table, another is
// looked up in the tables given, in order.
inline int columnSize(const QString &field, const QStringList &tables)
{
    const int dot = field.indexOf(QLatin1Char('.'));
    if (dot > 0)
        if (const lumo::FieldDef *f = lumo::SchemaField(field.left(dot), field.mid(dot + 1)))
            return f->size;
    for (const QString &t : tables)
        if (const lumo::FieldDef *f = lumo::SchemaField(t, field.mid(dot + 1)))
            return f->size;
    return 40;
}

// A text of exactly `size` characters: Polish words (a few of them long),
// starting with `start`, so that a cut shows as a missing end.
inline QString fullText(const QString &start, int size)
{
    static const QStringList words{QStringLiteral("żółw"),         QStringLiteral("Zofia"),
                                   QStringLiteral("gęśla"),        QStringLiteral("Przedsiębiorstwo"),
                                   QStringLiteral("fiołkowa"),     QStringLiteral("jaźń"),
                                   QStringLiteral("Wielkopolska"), QStringLiteral("84/12")};
    QString t = start;
    for (int i = 0; t.size() < size; ++i)
        t += QLatin1Char(' ') + words[i % words.size()];
    t.truncate(size);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

// The text of page n as drawn, in drawing order (one object's lines follow
// each other), and without any white space: a value printed whole, wrapped or
// not, is a substring of it once its own white space is taken out too.
inline QString squeezed(const QString &s)
{
    QString t = s;
    t.remove(QRegularExpression(QStringLiteral("\\s+")));
    return t;
}
inline QString pdfRawText(const QString &pdf, int first = 1, int last = 0)
{
    QStringList args{QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(first)};
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    args << pdf << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

// The words of page n with their boxes in points (pdftotext -bbox).
struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax;
};
inline std::vector<PdfWord> pdfWords(const QString &pdf, int page)
{
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString w = m.captured(5);
        w.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        out.push_back({w, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble()});
    }
    return out;
}

} // namespace reporttest
