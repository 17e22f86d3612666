/*
 * Imports contractors into swkon from a separator-delimited Windows-1250 text in two passes over
 * the same bytes. The first is a simulation: it classifies every line, keeps a preview and counts,
 * and records the Blake2b digest and size of all bytes read. The second is the import: it reads
 * the text again inside one transaction, inserts each record, and commits only when the digest and
 * size match the simulation's. LineReader streams the bytes in chunks and cuts them into lines,
 * and RecordReader decodes, splits and cleans each line and marks external numbers already stored.
 * ImportKontrahenci therefore needs a completed ImportOdczyt from ImportSymulacjaPliku or
 * ImportSymulacja.
 */
#include "engine/contractors/importkon.h"

#include "core/apperror.h"
#include "core/cp1250.h"
#include "core/database.h"
#include "core/plural.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace lumo {

// The column order is the contract of the whole import: field k of a line goes to column k and to
// insert parameter k+1. Column M (index 12) is bound as a number, and the last column (Q, NumZew)
// is the one checked against stored external numbers.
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

// Rejects control bytes except tab, and DEL and 0x81, 0x83, 0x88, 0x90 and 0x98, which
// Windows-1250 leaves undefined. CR and LF never reach here because LineReader strips them. On
// false, text is left as it was.
bool DecodeWindows1250(const QByteArray &bytes, QString &text)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7F || b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)
            return false;
    }
    text = FromCp1250(bytes);
    return true;
}

// Strips one leading quote, cuts to max characters, and only then strips one trailing quote, so
// the result never exceeds max. Example: `"ab"` with max 3 becomes `ab"`, stays `ab"` after the
// cut, then becomes `ab`.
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

namespace {

// The lines of a device, read in chunks: a line ends at a carriage return,
// a line feed or both. Keeps the digest and size of every byte read, and
// whether the bytes read are all UTF-8 with some beyond ASCII.
class LineReader {
public:
    explicit LineReader(QIODevice &dev) : m_dev(dev), m_hash(QCryptographicHash::Blake2b_256) {}

    // The next line; tooLong: the line ran over kMaxLine bytes, and only its
    // end was kept track of (line is then empty).
    bool next(QByteArray &line, bool &tooLong)
    {
        tooLong = false;
        for (;;) {
            qsizetype end = m_scan;
            const qsizetype n = m_buf.size();
            const char *b = m_buf.constData();
            while (end < n && b[end] != '\r' && b[end] != '\n')
                ++end;
            // A CR that is the last buffered byte before end of file is not taken yet, because the
            // next chunk may start with its LF.
            if (end < n && !(b[end] == '\r' && end + 1 == n && !m_eof)) {
                line = tooLong ? QByteArray() : m_buf.mid(m_pos, end - m_pos);
                m_pos = end;
                if (b[m_pos] == '\r')
                    ++m_pos;
                if (m_pos < n && b[m_pos] == '\n')
                    ++m_pos;
                m_scan = m_pos;
                return true;
            }
            if (m_eof) {
                if (m_pos >= n && !tooLong)
                    return false;
                line = tooLong ? QByteArray() : m_buf.mid(m_pos);
                m_pos = m_scan = n;
                return true;
            }
            // Once the unterminated part passes kMaxLine, its bytes are dropped at the next fill,
            // so the buffer stays near kMaxLine plus one chunk. tooLong then holds until the
            // line's end is found.
            if (end - m_pos > kMaxLine) {
                tooLong = true; // what was read of it is let go
                m_pos = end;
            }
            // Scanning resumes where it stopped, so a long line is not searched again from its
            // start after every chunk.
            m_scan = end;
            fill();
        }
    }
    // Reads what is left (for the digest), without lines.
    void drain()
    {
        while (!m_eof)
            fill();
    }
    qint64 bytesRead() const { return m_size; }
    QByteArray digest() const { return m_hash.result(); }
    bool looksUtf8() const { return m_high && !m_utf8.hasError(); }
    QString error() const { return m_error; }

private:
    // Consumed bytes are removed first, which keeps m_pos and m_scan relative to the buffer's
    // start. A short or failed read marks the end, and a failed read keeps the device's error
    // text.
    void fill()
    {
        if (m_pos > 0) {
            m_buf.remove(0, m_pos);
            m_scan -= m_pos;
            m_pos = 0;
        }
        const qsizetype old = m_buf.size();
        m_buf.resize(old + kChunk);
        const qint64 got = m_dev.read(m_buf.data() + old, kChunk);
        m_buf.resize(old + qMax<qint64>(0, got));
        if (got <= 0) {
            if (got < 0)
                m_error = m_dev.errorString();
            m_eof = true;
            return;
        }
        const QByteArrayView chunk(m_buf.constData() + old, got);
        m_hash.addData(chunk);
        m_size += got;
        // Only bytes from the first one beyond ASCII can tell UTF-8 apart.
        qsizetype from = 0;
        if (!m_high) {
            while (from < got && static_cast<unsigned char>(chunk[from]) < 0x80)
                ++from;
            m_high = from < got;
        }
        if (m_high && !m_utf8.hasError()) {
            // The decoded text is thrown away; only the decoder's error state counts. The decoder
            // keeps state between calls, so a sequence split over two chunks is judged whole.
            const QString unused = m_utf8.decode(chunk.sliced(from));
        }
    }

    static constexpr qsizetype kChunk = 256 * 1024;
    // No record comes near this (seventeen fields of at most 255 characters).
    static constexpr qsizetype kMaxLine = 1024 * 1024;
    QIODevice &m_dev;
    QByteArray m_buf;
    qsizetype m_pos = 0;  // start of the next line
    qsizetype m_scan = 0; // searched up to here for its end
    bool m_eof = false;
    qint64 m_size = 0;
    QCryptographicHash m_hash;
    bool m_high = false;
    QStringDecoder m_utf8{QStringDecoder::Utf8};
    QString m_error;
};

// One line of the file as the import sees it.
struct Linia {
    // Nieczytelna covers a line that is too long, or one that fails Windows-1250 decoding but
    // holds the separator. Pominieta covers a line without the separator. Istniejaca covers a line
    // whose NumZew is already stored.
    enum Rodzaj { Wiersz, Nieczytelna, Pominieta, Istniejaca } rodzaj = Pominieta;
    ImportWiersz wiersz;
};

// The lines of the file as records: decoded, split at the separator and
// cleaned; with stored set, lines whose external number it holds are
// marked as existing.
class RecordReader {
public:
    RecordReader(QIODevice &dev, const QString &separator, const QSet<QString> *stored)
        : lines(dev), m_sep(separator), m_sepBytes(separator.toLatin1()), m_stored(stored)
    {}
    // Line numbers start at 1 and count every physical line, including skipped ones, so reported
    // numbers match the file. Fields missing at the end become empty strings, and fields past the
    // seventeenth are ignored.
    bool next(Linia &l)
    {
        bool tooLong = false;
        if (!lines.next(m_line, tooLong))
            return false;
        const QVector<ImportKolumna> &kol = ImportKolumny();
        l.wiersz.linia = ++m_linia;
        l.wiersz.pola.clear();
        if (tooLong) {
            l.rodzaj = Linia::Nieczytelna;
            return true;
        }
        if (!DecodeWindows1250(m_line, m_text)) {
            // Not a record unless it holds the separator; then it is named as unread.
            l.rodzaj = m_line.contains(m_sepBytes) ? Linia::Nieczytelna : Linia::Pominieta;
            return true;
        }
        const QStringList f = m_text.split(m_sep);
        // Fewer than two fields means the separator is absent, so the line is not treated as a
        // record.
        if (f.size() < 2) {
            l.rodzaj = Linia::Pominieta;
            return true;
        }
        l.wiersz.pola.reserve(kol.size());
        for (int k = 0; k < kol.size(); ++k)
            l.wiersz.pola << (k < f.size() ? ImportPole(f[k], kol[k].max) : QString());
        const QString &numZew = l.wiersz.pola.last();
        // Both sides are case-folded, so "AB1" and "ab1" count as the same external number. An
        // empty NumZew never counts as existing.
        l.rodzaj = m_stored && !numZew.isEmpty() && m_stored->contains(numZew.toCaseFolded()) ? Linia::Istniejaca
                                                                                              : Linia::Wiersz;
        return true;
    }
    LineReader lines;

private:
    QString m_sep;
    QByteArray m_sepBytes; // finds the records among the lines before they are read
    const QSet<QString> *m_stored;
    QByteArray m_line;
    QString m_text;
    int m_linia = 0;
};

QSet<QString> storedNumZew(Database &db)
{
    QSet<QString> stored;
    Statement st(db, QStringLiteral("SELECT DISTINCT NumZew FROM swkon WHERE NumZew IS NOT NULL"));
    while (st.step())
        stored.insert(st.value(0).toString().toCaseFolded());
    return stored;
}

// Records at most ImportNazwaneMax line numbers but counts every line, so ImportOpisWierszy can
// append ", ..." for the rest.
void nazwij(QList<int> &lista, int &liczba, int linia)
{
    if (lista.size() < ImportNazwaneMax)
        lista << linia;
    ++liczba;
}

// krok receives the record count and bytes read after each record, and returning false stops the
// read with przerwano set, which ImportKontrahenci then refuses. The preview keeps the first
// podglad records. Digest and size are filled only when the read ended without error and was not
// judged UTF-8.
ImportOdczyt symulacja(Database &db, QIODevice &dev, const QString &separator, bool roznice,
                       const std::function<bool(int, qint64)> &krok, int podglad)
{
    ImportOdczyt o;
    o.separator = separator;
    o.roznice = roznice;
    if (separator.isEmpty()) {
        o.blad = QStringLiteral("Nieokreślany separator danych pliku importu. Wskaż separator i spróbuj ponownie");
        return o;
    }
    const QSet<QString> stored = roznice ? storedNumZew(db) : QSet<QString>();
    RecordReader r(dev, separator, roznice ? &stored : nullptr);
    Linia l;
    while (r.next(l)) {
        switch (l.rodzaj) {
        case Linia::Nieczytelna: nazwij(o.nieczytelne, o.liczbaNieczytelnych, l.wiersz.linia); continue;
        case Linia::Pominieta: ++o.pominiete; continue;
        case Linia::Istniejaca: ++o.istniejace; continue;
        case Linia::Wiersz: break;
        }
        if (o.wiersze.size() < podglad)
            o.wiersze << l.wiersz;
        ++o.liczba;
        if (krok && !krok(o.liczba, r.lines.bytesRead())) {
            o.przerwano = true;
            break;
        }
    }
    // On a read error the preview is dropped but the counts stay.
    if (!r.lines.error().isEmpty()) {
        o.blad = QStringLiteral("Nie można odczytać pliku importu: ") + r.lines.error();
        o.wiersze.clear();
        return o;
    }
    if (r.lines.looksUtf8()) {
        // The whole result is reset here, including separator and roznice, so only the error text
        // remains.
        o = ImportOdczyt();
        o.blad = QStringLiteral("Plik nie jest zapisany w kodowaniu Windows-1250 (wygląda na UTF-8). "
                                "Zapisz go w kodowaniu Windows-1250 i spróbuj ponownie.");
        return o;
    }
    o.skrot = r.lines.digest();
    o.rozmiar = r.lines.bytesRead();
    return o;
}

} // namespace

// Keeps the path in plik, so ImportKontrahenci reads the file again from disk.
ImportOdczyt ImportSymulacjaPliku(Database &db, const QString &path, const QString &separator, bool roznice,
                                  const std::function<bool(int, qint64)> &krok, int podglad)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ImportOdczyt o;
        o.blad = QStringLiteral("Nie można odczytać pliku importu: ") + f.errorString();
        return o;
    }
    ImportOdczyt o = symulacja(db, f, separator, roznice, krok, podglad);
    o.plik = path;
    return o;
}

// Keeps the bytes in bajty and leaves plik empty, which makes ImportKontrahenci read from these
// bytes. The byte count is dropped before calling krok.
ImportOdczyt ImportSymulacja(Database &db, const QByteArray &bytes, const QString &separator, bool roznice,
                             const std::function<bool(int)> &krok, int podglad)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    std::function<bool(int, qint64)> k;
    if (krok)
        k = [&krok](int n, qint64) { return krok(n); };
    ImportOdczyt o = symulacja(db, b, separator, roznice, k, podglad);
    o.bajty = bytes;
    return o;
}

// Example: linie {3, 7} with count 5 gives "3, 7, ...".
QString ImportOpisWierszy(const QList<int> &linie, int count)
{
    QStringList t;
    for (int i = 0; i < linie.size() && i < ImportNazwaneMax; ++i)
        t << QString::number(linie[i]);
    return t.join(QStringLiteral(", ")) + (count > t.size() ? QStringLiteral(", ...") : QString());
}

QString ImportWynik::opisOdrzuconych() const { return ImportOpisWierszy(odrzucone, liczbaOdrzuconych); }

namespace {
// Example: " 14.5 dni" gives 14.5, and "14." gives 14 because a point not followed by a digit is
// not taken. "-3" and "abc" give 0, since neither a sign nor a letter starts the number.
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

// When rekord is given, it counts every record read, including ones rejected for lacking a name. A
// file that can no longer be opened is reported as changed before anything is written.
ImportWynik ImportKontrahenci(Database &db, const ImportOdczyt &odczyt, const ImportParametry &p, int *rekord)
{
    ImportWynik w;
    if (rekord)
        *rekord = 0;
    if (!p.indgko.isValid() || p.indgko.isNull())
        throw Error(3314, QStringLiteral("Lumo"), QStringLiteral("Brak grupy kontrahentów."));
    if (odczyt.przerwano || !odczyt.blad.isEmpty() || odczyt.skrot.isEmpty())
        throw Error(3314, QStringLiteral("Lumo"),
                    QStringLiteral("Symulacja importu nie została ukończona. Przeprowadź symulację ponownie."));
    QFile file(odczyt.plik);
    QBuffer buffer;
    QIODevice *dev = &buffer;
    if (odczyt.plik.isEmpty()) {
        buffer.setData(odczyt.bajty);
        buffer.open(QIODevice::ReadOnly);
    } else {
        if (!file.open(QIODevice::ReadOnly)) {
            w.zmienionyPlik = true;
            return w;
        }
        dev = &file;
    }
    Transaction t(db);
    // The differences as the simulation saw them: before the delete.
    const QSet<QString> stored = odczyt.roznice ? storedNumZew(db) : QSet<QString>();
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
    RecordReader r(*dev, odczyt.separator, odczyt.roznice ? &stored : nullptr);
    Linia l;
    while (r.next(l)) {
        if (l.rodzaj == Linia::Nieczytelna)
            nazwij(w.odrzucone, w.liczbaOdrzuconych, l.wiersz.linia);
        if (l.rodzaj != Linia::Wiersz)
            continue;
        const ImportWiersz &row = l.wiersz;
        if (rekord)
            ++*rekord;
        // The name is required; every other text is stored as cleaned.
        if (row.pola.value(0).isEmpty()) {
            nazwij(w.odrzucone, w.liczbaOdrzuconych, row.linia);
            continue;
        }
        st.reset();
        // The seventeen fields fill parameters 1 to 17 in column order, with TerDni (parameter 13)
        // stored as the number terDniImport takes from the text.
        for (int k = 0; k < 17; ++k) {
            if (k == 12)
                st.bind(13, terDniImport(row.pola.value(k)));
            else
                st.bind(k + 1, row.pola.value(k));
        }
        st.bind(18, p.indgko);
        st.bind(19, indfpl);
        st.bind(20, symIde);
        st.bind(21, user);
        st.bind(22, now);
        st.step();
        ++w.zaimportowane;
    }
    r.lines.drain();
    // The result returned carries only zmienionyPlik, so the counts of this pass are discarded
    // along with the rows.
    if (!r.lines.error().isEmpty() || r.lines.bytesRead() != odczyt.rozmiar || r.lines.digest() != odczyt.skrot) {
        // Not the bytes the simulation showed: the transaction is rolled back.
        ImportWynik changed;
        changed.zmienionyPlik = true;
        return changed;
    }
    t.commit();
    return w;
}

// Example: 1 imported and 12 rejected gives "Zaimportowano: 1 kontrahent." followed by a line
// naming the rejected count through CountPl and the listed line numbers. The rejected part is left
// out when nothing was rejected.
QString ImportRaport(const ImportWynik &w)
{
    QString t = QStringLiteral("Zaimportowano: ")
                + CountPl(w.zaimportowane, QStringLiteral("kontrahent"), QStringLiteral("kontrahentów"),
                          QStringLiteral("kontrahentów"))
                + QLatin1Char('.');
    if (w.liczbaOdrzuconych == 0)
        return t;
    return t + QStringLiteral("\nOdrzucono: ")
           + CountPl(w.liczbaOdrzuconych, QStringLiteral("wiersz"), QStringLiteral("wiersze"),
                     QStringLiteral("wierszy"))
           + QStringLiteral(" (wiersze pliku: ") + w.opisOdrzuconych() + QStringLiteral(").");
}

} // namespace lumo
