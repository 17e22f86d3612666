#include "reportengine/programtexts.h"

#include "engine/reports/kwotaslownie.h"
#include "engine/reports/rapteksty.h"
#include "core/apperror.h"
#include "core/session.h"
#include "reportengine/printout.h"
#include "reportengine/reportlayout.h"
#include "reportengine/reportmodel.h"

#include <QRegularExpression>
#include <QStringList>

#include <QDate>
#include <algorithm>

namespace lumo::report {

namespace {

// One write: a missing object or a value that cannot be read skips it alone.
// Another station holding the file is passed on: the printout is then
// refused with its one message, never printed without a name or its sums.
template <class F>
void step(F &&fn)
{
    try {
        fn();
    } catch (const Error &e) {
        if (IsDatabaseBusy(e.error()))
            throw;
    } catch (...) {
        // a designer without the object, a value of another type: that text alone stays as designed
    }
}

void setText(Report &r, const QString &name, const QString &text)
{
    step([&] { r.object(name).setText(text); });
}

QString text(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

QDate dateOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString t = text(v).trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t.left(10), Qt::ISODate);
    return d;
}

// The cash document's texts; suffix "2" addresses the copy on rapDOKKP2.
void dokumentTexts(const TekstyKontekst &k, Report &r, const QString &suffix)
{
    const auto name = [&](const char *base) { return QString::fromLatin1(base) + suffix; };
    setText(r, name("ptyRejestr"), k.rejestrNazwa);
    const bool kp = text(k.par(2)) == QLatin1String("KP");
    setText(r, name("tytDokument"), kp ? QStringLiteral("Dowód wpłaty") : QStringLiteral("Dowód wypłaty"));
    setText(r, name("kolNabywca"), kp ? QStringLiteral("Od kogo:") : QStringLiteral("Dla kogo:"));
    step([&] {
        Currency kwota;
        if (KwotaZWartosci(k.par(kp ? 5 : 6), kwota))
            r.object(name("txtSlownie")).setText(KwotaSlownie(kwota, k.waluta));
    });
    step([&] { r.object(name("rapWystawil")).setText(k.db ? OsobaNazwisko(*k.db, k.par(7)) : QString()); });
    // The currency with its caption, as the business card shows its values.
    setText(r, name("ptyWaluta"), k.waluta.isEmpty() ? QString() : QStringLiteral("Waluta: ") + k.waluta);
    step([&] {
        r.object(name("txtNumrap")).setText(k.db ? RaportNumerPoz(*k.db, k.par(1), text(k.par(3))) : QString());
    });
    if (suffix == QLatin1String("2"))
        for (int n = 1; n <= 3; ++n)
            step([&] {
                r.object(QStringLiteral("nagRap2%1").arg(n)).setText(r.object(QStringLiteral("nagRap%1").arg(n)).text);
            });
    setText(r, name("kolOtrzymal"), QStringLiteral("Kwotę powyższą otrzymałem: ") + text(k.par(8)));
}

// The smallest size a shrinking text is set in.
double najmniejsza(const FontSpec &f) { return std::min(f.size, std::max(FloorPoints, f.size * ShrinkLimit)); }

// The envelope's sender lines (the company header) keep above the address,
// which must stand in the envelope's window: a line longer than its box
// wraps in its own type, the lines below it moving down; where the block
// would then reach the address, every line is set at the smallest type.
void nadawcaNadAdresem(Report &r)
{
    std::vector<ReportObject *> lines;
    for (int n = 1; n <= 5; ++n)
        if (ReportObject *o = r.findObject(QStringLiteral("nagRap%1").arg(n)); o && !o->suppressed)
            lines.push_back(o);
    const ReportObject *adres = r.findObject(QStringLiteral("adrAdres"));
    if (lines.empty() || !adres)
        return;
    constexpr double gap = 30; // twips between two lines' boxes
    const auto need = [](const ReportObject &o, bool smallest) {
        FontSpec f = o.font;
        if (smallest)
            f.size = najmniejsza(o.font);
        return TextHeight(f, o.text, o.width);
    };
    if (std::all_of(lines.begin(), lines.end(), [&](const ReportObject *o) { return need(*o, false) <= o->height; }))
        return;
    double bottom = lines.front()->top;
    for (const ReportObject *o : lines)
        bottom += need(*o, false) + gap;
    const bool smallest = bottom > adres->top - gap;
    double top = lines.front()->top;
    for (ReportObject *o : lines) {
        o->top = top;
        o->height = need(*o, smallest);
        o->shrink = true;
        top += o->height + gap;
    }
}

// The address in the envelope's window (its box): set smaller down to the
// smallest type, and where it still does not fit, the name shortened, ending
// in "…"; the street and the town always stand whole below it.
QString adresWOknie(const ReportObject &o, const QStringList &nazwa, const QStringList &reszta)
{
    FontSpec f = o.font;
    f.size = najmniejsza(o.font);
    QString name = nazwa.join(QLatin1Char('\n'));
    const auto zNazwa = [&](const QString &n) { return (QStringList(n) + reszta).join(QLatin1Char('\n')); };
    if (name.isEmpty() || TextHeight(f, zNazwa(name), o.width) <= o.height)
        return (nazwa + reszta).join(QLatin1Char('\n'));
    static const QRegularExpression lastWord(QStringLiteral("\\s*\\S+\\s*$"));
    while (!name.isEmpty()) {
        QString shorter = name;
        shorter.remove(lastWord);
        if (shorter == name || shorter.isEmpty())
            shorter = name.left(name.size() - 1);
        name = shorter.trimmed();
        if (TextHeight(f, zNazwa(name + QChar(0x2026)), o.width) <= o.height)
            break;
    }
    return zNazwa(name + QChar(0x2026));
}

struct Koperta {
    const char *format;
    double wysokosc, szerokosc; // twips
    double czcionka;
};

void kopertaTexts(const TekstyKontekst &k, Report &r, bool podglad)
{
    step([&] { r.margins = QMarginsF(0, 0, 0, 0); });
    if (!podglad)
        step([&] { r.object(QStringLiteral("Box1")).suppressed = true; });
    step([&] { r.object(QStringLiteral("adrAdres")).textColor = Qt::black; });
    static const Koperta formats[] = {
        {"#10", 5940, 13680, 13},
        {"DL", 4.33 * 1440, 8.66 * 1440, 12},
        {"C6", 4.49 * 1440, 6.37 * 1440, 12},
        {"B0", 5.19 * 1440, 8.66 * 1440, 14},
    };
    const QString format = text(k.parametr(2));
    step([&] {
        ReportObject &box = r.object(QStringLiteral("Box1"));
        for (const Koperta &f : formats) {
            if (format != QLatin1String(f.format))
                continue;
            if (podglad) {
                box.setBottom(f.wysokosc);
                box.setRight(f.szerokosc);
            }
            step([&] { r.object(QStringLiteral("adrAdres")).font.size = f.czcionka; });
        }
        if (format == QLatin1String("A4")) {
            if (podglad) {
                box.setBottom(209 / 25.4 * 1440 - r.margins.top() - r.margins.bottom());
                box.setRight(r.pageSizeTwips().width() - r.margins.left() - r.margins.right());
            }
            step([&] { r.object(QStringLiteral("adrAdres")).font.size = 16; });
        }
    });
    step([&] {
        const ReportObject &box = r.object(QStringLiteral("Box1"));
        ReportObject &adres = r.object(QStringLiteral("adrAdres"));
        adres.top = box.bottom() / 2;
        adres.left = box.right() / 3;
        adres.width = box.right() * 2 / 3.5;
    });
    step([&] { nadawcaNadAdresem(r); });
}

} // namespace

bool KwotaZWartosci(const QVariant &v, Currency &out)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>()) {
        out = v.value<Currency>();
        return true;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: out = *StoredMoney(v); return true; // ten-thousandths, as stored
    case QMetaType::Double:
    case QMetaType::Float:
        // A value a list row carries as a floating number: read through its text.
        if (auto c = Currency::parse(QString::number(v.toDouble(), 'f', 4))) {
            out = *c;
            return true;
        }
        return false;
    default: break;
    }
    if (auto c = Currency::parse(v.toString())) {
        out = *c;
        return true;
    }
    return false;
}

void RapZestawienieSumy(Database &db, Report &report, const QVariant &registerKey, const QDate &od, const QDate &do_)
{
    const QString zero = Currency().format();
    for (const char *n : {"txtStanPocz", "txtWplaty", "txtWyplaty", "txtStanKonc"})
        setText(report, QString::fromLatin1(n), zero);
    const ZestawienieSumy s = ZestawienieRaportow(db, registerKey, od, do_);
    if (s.raporty > 0)
        setText(report, QStringLiteral("txtStanPocz"), s.stanPocz.format());
    const auto day = [](const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); };
    setText(report, QStringLiteral("ptyZaokres"),
            QStringLiteral("Za okres:  ") + day(s.od) + QStringLiteral("  -  ") + day(s.do_));
    setText(report, QStringLiteral("txtWplaty"), s.wplaty.format());
    setText(report, QStringLiteral("txtWyplaty"), s.wyplaty.format());
    setText(report, QStringLiteral("txtStanKonc"), s.stanKonc.format());
}

void TekstyDokumentu(const TekstyKontekst &k, Report &r, bool) { dokumentTexts(k, r, QString()); }

void TekstyDokumentuZKopia(const TekstyKontekst &k, Report &r, bool)
{
    dokumentTexts(k, r, QString());
    dokumentTexts(k, r, QStringLiteral("2"));
}

void TekstyListyDokumentow(const TekstyKontekst &k, Report &r, bool)
{
    setText(r, QStringLiteral("ptyRejestr"), k.rejestrNazwa);
}

void TekstyListyDokumentowZWystawca(const TekstyKontekst &k, Report &r, bool podglad)
{
    TekstyListyDokumentow(k, r, podglad);
    // The listing's issuer is the user who saved the document (ParRap7).
    step([&] { r.object(QStringLiteral("rapWystawil")).setText(k.db ? OsobaNazwisko(*k.db, k.par(7)) : QString()); });
}

void TekstyDokumentowKasowych(const TekstyKontekst &k, Report &r, bool)
{
    step([&] {
        r.object(QStringLiteral("ptyRejestr"))
            .setText(QStringLiteral("Waluta: ") + (k.db ? RejestrWaluta(*k.db, k.parametr(1)) : QString()));
    });
}

void TekstyZestawienia(const TekstyKontekst &k, Report &r, bool)
{
    setText(r, QStringLiteral("ptyRejestr"), k.parametrTekst(1));
    step(
        [&] { r.object(QStringLiteral("ptyWaluta")).setText(k.db ? RejestrWaluta(*k.db, k.parametr(1)) : QString()); });
    step([&] {
        if (k.db)
            RapZestawienieSumy(*k.db, r, k.parametr(1), dateOf(k.parametr(2)), dateOf(k.parametr(3)));
    });
}

void TekstyRaportu(const TekstyKontekst &k, Report &r, bool)
{
    setText(r, QStringLiteral("ptyRejestr"), k.rejestrNazwa);
    step([&] {
        r.object(QStringLiteral("rapWystawil"))
            .setText(k.autoRaport ? k.uzytkownik : (k.db ? OsobaNazwisko(*k.db, k.par(4)) : QString()));
    });
    setText(r, QStringLiteral("ptyWaluta"), k.waluta);
}

void TekstyListyRaportow(const TekstyKontekst &k, Report &r, bool)
{
    setText(r, QStringLiteral("ptyRejestr"), QStringLiteral("Waluta: ") + k.waluta);
}

namespace {

void wizytowka(Report &r, bool pelna)
{
    for (const char *s : {"Section8", "Section10"})
        step([&] { r.section(QString::fromLatin1(s)).suppressed = !pelna; });
}

QString text(const FormatContext &c, const char *field) { return c.value(QLatin1String(field)).toString().trimmed(); }

// The amount of a cash document: the receipt of a KP, the payment of a KW;
// an empty amount prints as 0,00.
void kwota(FormatContext &c, const QString &object)
{
    if (ReportObject *o = c.report.findObject(object)) {
        const bool wyplata = text(c, "Inddok").compare(QLatin1String("KW"), Qt::CaseInsensitive) == 0;
        o->setText(FormatValue(c.value(wyplata ? QStringLiteral("Wn") : QStringLiteral("Ma")),
                               ValueFormat::AmountOrZero, FieldKind::Amount));
    }
}

// The address on an envelope: the name's lines, the street with the house
// number, the postcode with the town, in the window the object gives it.
QString adres(const FormatContext &c, const ReportObject &o)
{
    QStringList lines, reszta;
    for (const QString &l : c.value(QStringLiteral("swkon.Nazwa")).toString().split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    const QString ulica = (text(c, "Ulica") + QLatin1Char(' ') + text(c, "NrDomu")).trimmed();
    if (!ulica.isEmpty())
        reszta << ulica;
    const QString miasto = (text(c, "Kod") + QLatin1Char(' ') + text(c, "Miejscowosc")).trimmed();
    if (!miasto.isEmpty())
        reszta << miasto;
    return adresWOknie(o, lines, reszta);
}

} // namespace

void TekstyWizytowki(const TekstyKontekst &, Report &r, bool) { wizytowka(r, false); }

void TekstyWizytowkiPelnej(const TekstyKontekst &, Report &r, bool) { wizytowka(r, true); }

void TekstyKoperty(const TekstyKontekst &k, Report &r, bool podglad) { kopertaTexts(k, r, podglad); }

void KodDokumentu(const TekstyKontekst &, Report &r)
{
    r.codeFields << QStringLiteral("Inddok") << QStringLiteral("Ma") << QStringLiteral("Wn");
    // The amount is a value of the document like its fields: the data
    // exports take it as a column.
    for (const char *n : {"numKwota", "numKwota2"})
        if (ReportObject *o = r.findObject(QLatin1String(n)))
            o->computed = FieldKind::Amount;
    r.onFormat(QStringLiteral("Section3"), [](FormatContext &c) { kwota(c, QStringLiteral("numKwota")); });
    if (r.findSection(QStringLiteral("Section6")))
        r.onFormat(QStringLiteral("Section6"), [](FormatContext &c) { kwota(c, QStringLiteral("numKwota2")); });
}

void KodKoperty(const TekstyKontekst &k, Report &r)
{
    // Every envelope shows the postage mark of the company data, when there
    // is one; without it the mark's object stays hidden.
    QString mark;
    try {
        if (k.db)
            mark = BaseParValue(*k.db, QStringLiteral("SYGOPLATY"), QString());
    } catch (const Error &) {
        mark.clear();
    }
    if (ReportObject *o = r.findObject(QStringLiteral("txtOplata"))) {
        o->setText(mark);
        o->suppressed = mark.trimmed().isEmpty();
    }
    if (ReportObject *o = r.findObject(QStringLiteral("adrAdres")))
        o->computed = FieldKind::Text;
    r.codeFields << QStringLiteral("swkon.Nazwa") << QStringLiteral("Ulica") << QStringLiteral("NrDomu")
                 << QStringLiteral("Kod") << QStringLiteral("Miejscowosc");
    r.onFormat(QStringLiteral("Section3"), [](FormatContext &c) {
        if (ReportObject *o = c.report.findObject(QStringLiteral("adrAdres")))
            o->setText(adres(c, *o));
    });
}

} // namespace lumo::report
