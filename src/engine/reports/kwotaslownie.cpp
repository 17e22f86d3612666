#include "engine/reports/kwotaslownie.h"

#include <array>

#include "core/sqlfunctions.h"

namespace lumo {

namespace {

// Index = digit. Empty entries give no word.
constexpr std::array<const char *, 10> kUnits = {"",       " jeden ", " dwa ",    " trzy ",  " cztery ",
                                                 " pięć ", " sześć ", " siedem ", " osiem ", " dziewięć "};
constexpr std::array<const char *, 10> kTeens = {" dziesięć ",    " jedenaście ",    " dwanaście ",  " trzynaście ",
                                                 " czternaście ", " piętnaście ",    " szesnaście ", " siedemnaście ",
                                                 " osiemnaście ", " dziewiętnaście "};
constexpr std::array<const char *, 10> kTens = {"",
                                                "",
                                                " dwadzieścia ",
                                                " trzydzieści ",
                                                " czterdzieści ",
                                                " pięćdziesiąt ",
                                                " sześćdziesiąt ",
                                                " siedemdziesiąt ",
                                                " osiemdziesiąt ",
                                                " dziewięćdziesiąt "};
constexpr std::array<const char *, 10> kHundreds = {
    "",          " sto ",      " dwieście ",  " trzysta ",  " czterysta ",
    " pięćset ", " sześćset ", " siedemset ", " osiemset ", " dziewięćset "};

// The noun of each group above the units: singular, plural after 2-4, plural genitive.
struct Noun {
    const char *one;
    const char *few;
    const char *many;
};
// Thousands, millions, milliards and billions: a Currency's whole part has at
// most fifteen digits (922 337 203 685 477).
constexpr std::array<Noun, 4> kNouns = {{
    {" tysiąc ", " tysiące ", " tysięcy "},
    {" milion ", " miliony ", " milionów "},
    {" miliard ", " miliardy ", " miliardów "},
    {" bilion ", " biliony ", " bilionów "},
}};

QString words(int group)
{
    const int h = group / 100, t = group / 10 % 10, u = group % 10;
    QString s = QString::fromUtf8(kHundreds[h]);
    if (t == 1)
        s += QString::fromUtf8(kTeens[u]);
    else
        s += QString::fromUtf8(kTens[t]) + QString::fromUtf8(kUnits[u]);
    return s;
}

const char *noun(const Noun &n, int group)
{
    const int t = group / 10 % 10, u = group % 10;
    if (t == 1)
        return n.many;
    if (u == 1 && t == 0)
        return n.one;
    if (u >= 2 && u <= 4)
        return n.few;
    return n.many;
}

} // namespace

QString KwotaSlownie(Currency kwota, const QString &suffix)
{
    try {
        // Rounded first, so that the grosze never read 100 and the sign of
        // an amount that rounds to zero is dropped.
        const qint64 raw = kwota.rounded(2).raw();
        const bool negative = raw < 0;
        // The magnitude in grosze; |min()| does not fit in qint64, so unsigned.
        const quint64 grosze = (negative ? quint64(-(raw + 1)) + 1 : quint64(raw)) / 100;
        quint64 whole = grosze / 100;
        const int cents = int(grosze % 100);

        QString r;
        if (whole == 0) {
            r = QStringLiteral(" zero ");
        } else {
            r = words(int(whole % 1000));
            whole /= 1000;
            for (const Noun &n : kNouns) {
                if (whole == 0)
                    break;
                const int group = int(whole % 1000);
                if (group != 0)
                    r = words(group) + QString::fromUtf8(noun(n, group)) + r;
                whole /= 1000;
            }
            if (whole != 0)
                return QStringLiteral("***");
        }
        const QString prefix = negative ? QStringLiteral("minus ") : QString();
        return SqlTrim(prefix + r + QString::number(cents) + QStringLiteral("/100 ") + suffix);
    } catch (...) {
        // Harmless: a pure conversion of a number already read; "***" marks it as not written out.
        return QStringLiteral("***");
    }
}

} // namespace lumo
