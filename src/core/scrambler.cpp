/*
 * Scrambles and unscrambles printable text, used for the passwords kept in dboso.haslo, with a
 * 24-bit generator seeded from a hash of a key. Encoding hashes the key, restarts the generator
 * from a fixed number and reseeds it with the hash. It then shifts each printable character by a
 * drawn number modulo 95, appends the end marker and pads with drawn printable characters.
 * Decoding restarts the generator the same way, reverses the shifts and cuts the result at the
 * first end marker.
 */
#include "core/scrambler.h"

#include "core/cp1250.h"
#include "core/reg.h"

#include <cmath>
#include <cstring>

namespace lumo {

namespace {

// Decoding cuts the text where the first character of this Windows code appears.
constexpr int kEndMarkerCode = 150;
// The number the generator is restarted from before every encode and decode;
// shared by every program that reads or writes dboso.haslo.
constexpr float kResetNumber = -1.0f;
// With this length, an 8-character password is stored as 8 characters, the marker and 13 padding
// characters (the positions 8 through 20), 22 in all.
constexpr int kStoredPadLength = 20;

// Codes 32 to 126 are the 95 printable characters, hence every modulo 95 below.
bool printable(int code) { return code >= 32 && code <= 126; }

// Empty means the key has not been read yet; it is then read once and cached.
QString &keyOverride()
{
    static QString k;
    return k;
}

// Encode and decode must both prepare the generator this way, or their draws differ.
void prepare(RuntimeRandom &rnd, qint32 keyHash)
{
    rnd.reset(kResetNumber);
    rnd.reseed(double(keyHash));
}

} // namespace

void RuntimeRandom::step() { m_state = (m_state * 1140671485u + 12820163u) & 0xFFFFFFu; }

void RuntimeRandom::reset(float m)
{
    quint32 p;
    std::memcpy(&p, &m, sizeof p);
    m_state = (p + (p >> 24)) & 0xFFFFFFu;
    step();
}

void RuntimeRandom::reseed(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const quint32 h = quint32(bits >> 32);
    const quint32 mix = ((h & 0xFFFFu) ^ (h >> 16)) & 0xFFFFu;
    // Keeps the state's low 8 bits and replaces its upper 16 with a fold of the high half of the
    // double's bit pattern.
    m_state = (m_state & 0xFFu) | (mix << 8);
}

float RuntimeRandom::draw()
{
    step();
    // The result is in [0, 1).
    return float(m_state) / 16777216.0f;
}

int WinCode(QChar c)
{
    const int code = Cp1250Code(c);
    // A character outside code page 1250 counts as '?'.
    return code < 0 ? '?' : code;
}

qint32 TextKeyHash(const QString &key)
{
    quint32 result = 0;
    int a = 0, b = 0;
    for (QChar ch : key) {
        const quint32 c = quint32(WinCode(ch));
        result ^= (c << a) ^ (c << b);
        a = (a + 7) % 15;
        b = (b + 13) % 11;
    }
    return qint32(result);
}

QString TextEncode(const QString &key, const QString &text, int padLength)
{
    const qint32 hash = TextKeyHash(key);
    RuntimeRandom rnd;
    prepare(rnd, hash);

    QString out;
    bool drew = false;
    int lastDraw = 0;
    for (QChar ch : text) {
        const int c = WinCode(ch);
        if (!printable(c))
            continue;
        // r ranges 0 to 95; decoding must draw with the same factor so that it subtracts the same
        // r.
        const int r = int(std::floor(double(rnd.draw()) * 96.0));
        lastDraw = r;
        drew = true;
        out += QChar(char16_t((c - 32 + r) % 95 + 32));
    }
    // The padding is drawn from a generator reseeded with the last shift, or with the hash when
    // nothing was drawn.
    rnd.reseed(drew ? double(lastDraw) : double(hash));
    // An empty text gets no marker, only padLength + 1 padding characters.
    if (!text.isEmpty())
        out += TextEndMarker();
    for (qsizetype i = text.size(); i <= padLength; ++i)
        out += QChar(char16_t(std::floor(double(rnd.draw()) * 95.0 + 32.0)));
    return out;
}

QString TextDecode(const QString &key, const QString &scrambled)
{
    RuntimeRandom rnd;
    prepare(rnd, TextKeyHash(key));

    qsizetype pos = 0; // 1-based position of the first end marker, 0: none
    QString out;
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const int c = WinCode(scrambled.at(i));
        // Every character encode writes before the marker is printable, so the output so far holds
        // exactly pos - 1 characters of text.
        if (c == kEndMarkerCode && pos == 0)
            pos = i + 1;
        if (!printable(c))
            continue;
        const int r = int(std::floor(double(rnd.draw()) * 96.0));
        int v = (c - 32 - r) % 95;
        // In C++, % keeps the sign of a negative left operand.
        if (v < 0)
            v += 95;
        out += QChar(char16_t(v + 32));
    }
    if (pos > 0)
        out = out.left(pos - 1) + TextEndMarker();
    return out;
}

QString PasswordPlain(const QString &decoded)
{
    const qsizetype at = decoded.indexOf(TextEndMarker());
    return at < 0 ? decoded : decoded.left(at);
}

// TextEncode silently drops non-printable characters, so a password is checked here before it is
// stored.
bool PasswordStorable(const QString &password)
{
    for (QChar ch : password)
        if (ch.unicode() < 32 || ch.unicode() > 126)
            return false;
    return true;
}

QString PasswordNotStorableText()
{
    return QStringLiteral("Hasło może zawierać tylko litery bez polskich znaków, cyfry, "
                          "spację i znaki interpunkcyjne. Popraw hasło i spróbuj ponownie.");
}

QString DefaultUserPasswordKey() { return QStringLiteral("wiklo38tra6mep"); }

QString UserPasswordKey()
{
    if (keyOverride().isEmpty()) {
        // Kept in the suite's settings, so that every program of the suite
        // can be given the same key; the built-in value is the default.
        const QString k = RegValueRead(SuiteKey(), QStringLiteral("Klucz hasel"), DefaultUserPasswordKey());
        // An empty value in the settings falls back to the built-in key.
        keyOverride() = k.isEmpty() ? DefaultUserPasswordKey() : k;
    }
    return keyOverride();
}

void SetUserPasswordKey(const QString &key) { keyOverride() = key; }

QVariant UserPasswordStoredValue(const QString &password)
{
    // No password is stored as Null, not as scrambled padding.
    if (password.isEmpty())
        return QVariant();
    return TextEncode(UserPasswordKey(), password, kStoredPadLength);
}

QString UserPasswordDecodeStored(const QVariant &haslo)
{
    const QString s = haslo.isNull() ? QString() : haslo.toString();
    // Null or empty stored values decode to the empty string without touching the generator.
    return s.isEmpty() ? QString() : TextDecode(UserPasswordKey(), s);
}

} // namespace lumo
