#pragma once
// What the report tests share: the synthetic listing designer, rows for it,
// and poppler's readers of a written PDF (text per page, page count, fonts).
#include "core/currency.h"
#include "engine/reports/setquery.h"
#include "reportengine/reportdesc.h"
#include "reportengine/reportmodel.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace reporttest {

// A query over a table `docs` keyed by its rowid, in `order` (an ORDER BY
// list, column numbers counting in `select`): as a record source keys it.
inline lumo::SetQuery docsQuery(lumo::Database &db, const QString &order, const QString &select = QStringLiteral("*"))
{
    lumo::SetQuery q;
    q.select = select;
    q.from = QStringLiteral("docs");
    q.order = lumo::SetOrderItems(db, order, select, QStringLiteral("docs"));
    lumo::SetKey(q, {QStringLiteral("docs.rowid")});
    return q;
}

inline QString dataPath(const QString &file) { return QStringLiteral(LUMO_TEST_DATA "/../reportengine/") + file; }

inline std::unique_ptr<lumo::report::Report> listing()
{
    return lumo::report::LoadDesignerFile(dataPath(QStringLiteral("listing.json")));
}

// n cash documents in groups of `perGroup` ("Grupa A", "Grupa B", ...); the
// receipt of row i is i,50 zł, its payment i zł on every third row.
inline lumo::report::RowTable listingRows(int n, int perGroup = 20, const QString &longName = QString())
{
    lumo::report::RowTable t;
    t.setColumns({QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Grupa"), QStringLiteral("Nazkon"),
                  QStringLiteral("Ma"), QStringLiteral("Wn"), QStringLiteral("Dotyczy")});
    for (int i = 1; i <= n; ++i) {
        const QString group = QStringLiteral("Grupa ") + QChar(u'A' + (i - 1) / perGroup);
        t.appendRow({QStringLiteral("KP/%1").arg(i), QDate(2024, 3, 1).addDays(i % 28), group,
                     i == 1 && !longName.isEmpty() ? longName : QStringLiteral("Kontrahent %1 Łódź").arg(i),
                     QVariant::fromValue(lumo::Currency::fromParts(i, 50)),
                     i % 3 == 0 ? QVariant::fromValue(lumo::Currency::fromInt(i)) : QVariant(),
                     QStringLiteral("za towar")});
    }
    return t;
}

inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of page n (1-based) of a PDF as poppler reads it.
inline QString pdfPageText(const QString &pdf, int page)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}

// The type sizes in points of the text on pages first..last (0: to the end)
// of a PDF, as poppler's pdftohtml reads them (its sizes are at 1.5 times,
// rounded: a size read is within a third of a point).
inline QList<double> pdfTypeSizes(const QString &pdf, int first = 1, int last = 0)
{
    QStringList args{QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"), QStringLiteral("-f"),
                     QString::number(first)};
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    const QString xml = run(QStringLiteral("pdftohtml"), args << pdf);
    // Only the sizes some text is set in.
    QHash<QString, double> sizeOfFont;
    static const QRegularExpression fontspec(QStringLiteral("<fontspec id=\"(\\d+)\" size=\"([-\\d.]+)\""));
    for (auto it = fontspec.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        sizeOfFont.insert(m.captured(1), m.captured(2).toDouble() / 1.5);
    }
    static const QRegularExpression text(QStringLiteral("<text [^>]*font=\"(\\d+)\"[^>]*>(.*?)</text>"));
    QList<double> sizes;
    for (auto it = text.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(2).trimmed().isEmpty() && sizeOfFont.contains(m.captured(1)))
            sizes << sizeOfFont.value(m.captured(1));
    }
    return sizes;
}

inline int pdfPageCount(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &l : info.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    return -1;
}

} // namespace reporttest
