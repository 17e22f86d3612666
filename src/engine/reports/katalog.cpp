/*
 * Builds the parameter definitions of a report named by its key; three keys are known and any
 * other gives none. Each parameter is a RepParam made by def, which holds its caption, clause
 * kind, control, start value, data type, field, operator and list source. The register list of
 * both cash reports is a query on swrka that leaves out the hidden registers. The start value of
 * that list is the current register, cleared when it is hidden.
 */
#include "engine/reports/katalog.h"

#include <QStringList>

namespace lumo {

namespace {

// Only the caption is decoded as UTF-8, because it holds Polish letters; the clause, control,
// type, field, operator and button are read as Latin-1. The button text is empty unless it is
// given.
RepParam def(bool remember, const char *caption, const char *clause, const char *control, const QVariant &value,
             const char *dataType, const char *field, const char *op, const QString &list, const char *button = "")
{
    RepParam p;
    p.remember = remember;
    p.caption = QString::fromUtf8(caption);
    p.clause = QString::fromLatin1(clause);
    p.control = QString::fromLatin1(control);
    p.value = value;
    p.dataType = QString::fromLatin1(dataType);
    p.field = QString::fromLatin1(field);
    p.op = QString::fromLatin1(op);
    p.listSource = list;
    p.buttonText = QString::fromLatin1(button);
    return p;
}

} // namespace

QVector<RepParam> RepKatalogParametry(const QString &key, const QVariant &currentRegister,
                                      const QList<qint64> &hiddenRegisters)
{
    // The list offers the registers the user may see; only whole numbers
    // reach the query's text.
    QString registers = QStringLiteral("SELECT Indrka, Nazwa FROM swrka ");
    QVariant current = currentRegister;
    if (!hiddenRegisters.isEmpty()) {
        QStringList keys;
        for (qint64 k : hiddenRegisters)
            keys << QString::number(k);
        // Example: hidden {3, 7} give "SELECT Indrka, Nazwa FROM swrka WHERE Indrka NOT IN (3,7)
        // ORDER BY Nazwa COLLATE PL ". The keys pass through QString::number, so only integers
        // enter the text.
        registers += QStringLiteral("WHERE Indrka NOT IN (") + keys.join(QLatin1Char(',')) + QStringLiteral(") ");
        bool ok = false;
        // A hidden current register becomes Null, so the combo does not start on a register its
        // list leaves out. A current value that is not a whole number is kept as it is.
        if (const qint64 k = currentRegister.toLongLong(&ok); ok && hiddenRegisters.contains(k))
            current = QVariant();
    }
    registers += QStringLiteral("ORDER BY Nazwa COLLATE PL ");
    const QVariant none;
    if (key == QLatin1String("RPDOK"))
        return {
            // Only Rejestr starts from the current register. Sort column starts on "4", the Numer
            // entry of its list, and sort order starts on ASC; the rest start Null. Rejestr and
            // Kontrahent are the ones with remember set to false.
            def(false, "Rejestr", "WHERE", "COMBO", current, "NUMBER", "kadok.Indrka", "=", registers),
            def(true, "Od daty", "WHERE", "DATE", none, "DATE", "kadok.data", ">=", QString()),
            def(true, "Do daty", "WHERE", "DATE", none, "DATE", "kadok.data", "<=", QString()),
            def(true, "Dokument", "WHERE", "COMBO", none, "TEXT", "kadok.inddok", "=",
                QStringLiteral("LIST KP;KP|KW;KW"), "..."),
            def(true, "Operacja", "WHERE", "COMBO", none, "NUMBER", "kadok.indopk", "=",
                QStringLiteral("SELECT indopk, Nazwa FROM swopk ORDER BY nazwa COLLATE PL"), "..."),
            def(true, "Grupa kontrahentów", "WHERE", "COMBO", none, "NUMBER", "swkon.indgko", "=",
                QStringLiteral("SELECT indgko, Nazwa FROM swgko ORDER BY nazwa COLLATE PL"), "..."),
            def(false, "Kontrahent", "WHERE", "CLICK", none, "NUMBER", "kadok.indkon", "=", QString()),
            def(true, "Wyróżnik księgowy", "WHERE", "COMBO", none, "TEXT", "kadok.Indwks", "=",
                QStringLiteral("SELECT Indwks, Nazwa FROM swwks WHERE Indprg = 'LU' ORDER BY Nazwa COLLATE PL "),
                "..."),
            def(true, "Forma płatności", "WHERE", "COMBO", none, "NUMBER", "kadok.Indfpl", "=",
                QStringLiteral("SELECT Indfpl, Nazwa FROM swfpl ORDER BY Nazwa COLLATE PL "), "..."),
            def(true, "Sortuj wg kolumny", "ORDER", "COMBO", QStringLiteral("4"), "TEXT", "", "",
                QStringLiteral("LIST 2;Dokument|3;Operacja|4;Numer|5;Data|8;Kontrahent")),
            def(true, "Porządek sortowania", "SORT", "COMBO", QStringLiteral("ASC"), "TEXT", "", "",
                QStringLiteral("LIST ASC;Rosnąco|DESC;Malejąco")),
        };
    if (key == QLatin1String("RPZES"))
        return {
            // Both date bounds include their own day, because they use >= and <= on karap.data.
            def(false, "Rejestr", "WHERE", "COMBO", current, "NUMBER", "karap.Indrka", "=", registers),
            def(true, "Od daty (data wystawienia raportu)", "WHERE", "DATE", none, "DATE", "karap.data",
                ">=", QString()),
            def(true, "Do daty (data wystawienia raportu)", "WHERE", "DATE", none, "DATE", "karap.data",
                "<=", QString()),
        };
    if (key == QLatin1String("WIKON"))
        return {
            // Both parameters are PARAM clauses with no field or operator. They start on the
            // pointed row ("Z") and on the envelope "#10".
            def(true, "Zakres drukowania", "PARAM", "COMBO", QStringLiteral("Z"), "TEXT", "", "",
                QStringLiteral("LIST Z;Wskazany wiersz|W;Wszystkie")),
            def(true, "Format koperty", "PARAM", "COMBO", QStringLiteral("#10"), "TEXT", "", "",
                QStringLiteral("LIST #10;#10 4 1/8 x 9 1/2\u201D|DL;DL 110 x 220 mm|C6;C6 114 x 162 mm|"
                               "B0; 132 x 220 mm|A4;A4 210 x 297 mm")),
        };
    // Any other key, an empty one included, yields an empty parameter list.
    return {};
}

} // namespace lumo
