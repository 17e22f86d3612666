#include "engine/contractors/importkon.h"

#include "core/apperror.h"
#include "core/cp1250.h"
#include "core/database.h"
#include "core/plural.h"

#include <QSet>
#include <QStringDecoder>

namespace lumo {

const QVector<ImportKolumna> &ImportKolumny()
{
    static const QVector<ImportKolumna> k = {
        {QStringLiteral("A.Nazwa kontrahenta* [255]"), 255, QStringLiteral("Nazwa"), 2100},
        {QStringLiteral("B.Skrót nazwy [60]"), 60, QStringLiteral("Skrot"), 1400},
        {QStringLiteral("C.Symbol [10]"), 10, QStringLiteral("Symbol"), 1200},
        {QStringLiteral("D.Kod pocztowy [10]"), 10, QStringLiteral("Kod"), 1500},
        {QStringLiteral("E.Miejscowość [40]"), 40, QStringLiteral("Miejscowosc"), 1500},
        {QStringLiteral("F.Ulica [40]"), 40, QStringLiteral("Ulica"), 1500},
        {QStringLiteral("G.Nr domu/lokalu [15]"), 15, QStringLiteral("Nrdomu"), 1000},
        {QStringLiteral("H.NIP/Regon/Pesel [20]"), 20, QStringLiteral("NumIde"), 2000},
        {QStringLiteral("I.Telefon [150]"), 150, QStringLiteral("Telefon"), 1200},
        {QStringLiteral("J.Faks [50]"), 50, QStringLiteral("Faks"), 800},
        {QStringLiteral("K.Nazwa banku [60]"), 60, QStringLiteral("Bank"), 1500},
        {QStringLiteral("L.Nr rachunku [60]"), 60, QStringLiteral("Rachunek"), 1500},
        {QStringLiteral("M.Odroczenie terminu płatności, w dniach [3]"), 3, QStringLiteral("TerDni"), 3000},
        {QStringLiteral("N.Email kontrahenta [255]"), 255, QStringLiteral("Email"), 1500},
        {QStringLiteral("O.Adres www kontrahenta [255]"), 255, QStringLiteral("Www"), 2000},
        {QStringLiteral("P.Uwagi [255]"), 255, QStringLiteral("Uwagi"), 2000},
        {QStringLiteral("Q.Oznaczenie zewnętrzne kontrahenta [20]"), 20, QStringLiteral("NumZew"), 2800},
    };
    return k;
}

namespace {

bool looksUtf8(const QByteArray &bytes)
{
    bool high = false;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            high = true;
            break;
        }
    if (!high)
        return false;
    QStringDecoder d(QStringDecoder::Utf8);
    const QString unused = d(bytes);
    return !d.hasError();
}

} // namespace

bool DecodeWindows1250(const QByteArray &bytes, QString &text)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7F || b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)
            return false;
    }
    static QStringDecoder system("windows-1250");
    if (system.isValid()) {
        system.resetState();
        text = system(bytes);
        if (!system.hasError())
            return true;
    }
    text = FromCp1250(bytes);
    return true;
}

QString ImportPole(const QString &field, int max)
{
    QString s = field;
    if (s.startsWith(QLatin1Char('"')))
        s.remove(0, 1);
    s.truncate(max);
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    return s;
}

ImportOdczyt ImportSymulacja(Database &db, const QByteArray &bytes, const QString &separator, bool roznice,
                             const std::function<bool(int)> &krok)
{
    ImportOdczyt o;
    if (separator.isEmpty()) {
        o.blad = QStringLiteral("Nieokreślany separator danych pliku importu. Wskaż separator i spróbuj ponownie");
        return o;
    }
    if (looksUtf8(bytes)) {
        o.blad = QStringLiteral("Plik nie jest zapisany w kodowaniu Windows-1250 (wygląda na UTF-8). "
                                "Zapisz go w kodowaniu Windows-1250 i spróbuj ponownie.");
        return o;
    }
    const QVector<ImportKolumna> &kol = ImportKolumny();
    QSet<QString> stored;
    if (roznice) {
        Statement st(db, QStringLiteral("SELECT DISTINCT NumZew FROM swkon WHERE NumZew IS NOT NULL"));
        while (st.step())
            stored.insert(st.value(0).toString().toCaseFolded());
    }
    // The separator as Windows-1250 bytes finds the records among the lines
    // before they are read; "Inny" may be any text.
    const QByteArray sepBytes = separator.toLatin1();
    int linia = 0;
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    QString text;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray line = bytes.mid(pos, end - pos);
        pos = end;
        if (pos < n && bytes[pos] == '\r')
            ++pos;
        if (pos < n && bytes[pos] == '\n')
            ++pos;
        ++linia;
        if (!DecodeWindows1250(line, text)) {
            // Not a record unless it holds the separator; then it is named as unread.
            if (line.contains(sepBytes))
                o.nieczytelne << linia;
            else
                ++o.pominiete;
            continue;
        }
        const QStringList f = text.split(separator);
        if (f.size() < 2) {
            ++o.pominiete;
            continue;
        }
        ImportWiersz w;
        w.linia = linia;
        w.pola.reserve(kol.size());
        for (int k = 0; k < kol.size(); ++k)
            w.pola << (k < f.size() ? ImportPole(f[k], kol[k].max) : QString());
        if (roznice && !w.pola.last().isEmpty() && stored.contains(w.pola.last().toCaseFolded())) {
            ++o.istniejace;
            continue;
        }
        o.wiersze << w;
        if (krok && !krok(int(o.wiersze.size()))) {
            o.przerwano = true;
            break;
        }
    }
    return o;
}

QString ImportWynik::opisOdrzuconych() const
{
    QStringList t;
    for (int i = 0; i < odrzucone.size() && i < 10; ++i)
        t << QString::number(odrzucone[i]);
    return t.join(QStringLiteral(", ")) + (odrzucone.size() > 10 ? QStringLiteral(", ...") : QString());
}

namespace {
double terDniImport(const QString &t)
{
    // The leading number, a point separating decimals.
    int i = 0;
    while (i < t.size() && t.at(i) == QLatin1Char(' '))
        ++i;
    const int start = i;
    while (i < t.size() && t.at(i).isDigit())
        ++i;
    if (i < t.size() && t.at(i) == QLatin1Char('.') && i + 1 < t.size() && t.at(i + 1).isDigit()) {
        ++i;
        while (i < t.size() && t.at(i).isDigit())
            ++i;
    }
    return i > start ? t.mid(start, i - start).toDouble() : 0.0;
}
} // namespace

ImportWynik ImportKontrahenci(Database &db, const ImportOdczyt &odczyt, const ImportParametry &p, int *rekord)
{
    ImportWynik w;
    if (rekord)
        *rekord = 0;
    if (!p.indgko.isValid() || p.indgko.isNull())
        throw Error(3314, QStringLiteral("Lumo"), QStringLiteral("Brak grupy kontrahentów."));
    QList<int> odrzucone = odczyt.nieczytelne;
    Transaction t(db);
    if (p.usunPrzed)
        db.execute(QStringLiteral("DELETE FROM swkon"));
    Statement st(
        db,
        QStringLiteral(
            "INSERT INTO swkon (nazwa, Skrot, symbol, Kod, Miejscowosc, Ulica, Nrdomu, NumIde, Telefon, Faks, Bank, "
            "Rachunek, TerDni, Email, Www, Uwagi, NumZew, Aktywny, Indgko, Indfpl, SymIde, TerPlat, Indoso, Datazap) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, '[data]', ?, ?)"));
    const QVariant indfpl =
        p.indfpl.isValid() && !p.indfpl.isNull() && !p.indfpl.toString().isEmpty() ? p.indfpl : QVariant();
    const QVariant symIde = p.symIde.isValid() && !p.symIde.toString().isEmpty() ? p.symIde : QVariant();
    const QVariant user = p.user.isEmpty() ? QVariant() : QVariant(p.user);
    const QVariant now = p.now;
    for (const ImportWiersz &r : odczyt.wiersze) {
        if (rekord)
            ++*rekord;
        // The name is required; every other text is stored as cleaned.
        if (r.pola.value(0).isEmpty()) {
            odrzucone << r.linia;
            continue;
        }
        st.reset();
        for (int k = 0; k < 17; ++k) {
            if (k == 12)
                st.bind(13, terDniImport(r.pola.value(k)));
            else
                st.bind(k + 1, r.pola.value(k));
        }
        st.bind(18, p.indgko);
        st.bind(19, indfpl);
        st.bind(20, symIde);
        st.bind(21, user);
        st.bind(22, now);
        st.step();
        ++w.zaimportowane;
    }
    t.commit();
    std::sort(odrzucone.begin(), odrzucone.end());
    w.odrzucone = odrzucone;
    return w;
}

QString ImportRaport(const ImportWynik &w)
{
    QString t = QStringLiteral("Zaimportowano: ")
                + CountPl(w.zaimportowane, QStringLiteral("kontrahent"), QStringLiteral("kontrahentów"),
                          QStringLiteral("kontrahentów"))
                + QLatin1Char('.');
    if (w.odrzucone.isEmpty())
        return t;
    return t + QStringLiteral("\nOdrzucono: ")
           + CountPl(w.odrzucone.size(), QStringLiteral("wiersz"), QStringLiteral("wiersze"), QStringLiteral("wierszy"))
           + QStringLiteral(" (wiersze pliku: ") + w.opisOdrzuconych() + QStringLiteral(").");
}

} // namespace lumo
