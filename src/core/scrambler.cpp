#include "core/scrambler.h"

#include "core/reg.h"

#include <cmath>
#include <cstring>

namespace lumo {

namespace {

// Windows-1250, codes 128 to 255 (the undefined codes map to U+0080 + n, as
// Windows maps them).
const char16_t kWin1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr int kEndMarkerCode = 150;
// The number the generator is restarted from before every encode and decode;
// shared by every program that reads or writes dboso.haslo.
constexpr float kResetNumber = -1.0f;
constexpr int kStoredPadLength = 20;

bool printable(int code) { return code >= 32 && code <= 126; }

QString &keyOverride()
{
    static QString k;
    return k;
}

void prepare(RuntimeRandom &rnd, qint32 keyHash)
{
    rnd.reset(kResetNumber);
    rnd.reseed(double(keyHash));
}

} // namespace

void RuntimeRandom::step()
{
    m_state = (m_state * 1140671485u + 12820163u) & 0xFFFFFFu;
}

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
    m_state = (m_state & 0xFFu) | (mix << 8);
}

float RuntimeRandom::draw()
{
    step();
    return float(m_state) / 16777216.0f;
}

int WinCode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    for (int i = 0; i < 128; ++i)
        if (kWin1250High[i] == u)
            return 0x80 + i;
    return '?';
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
        const int r = int(std::floor(double(rnd.draw()) * 96.0));
        lastDraw = r;
        drew = true;
        out += QChar(char16_t((c - 32 + r) % 95 + 32));
    }
    rnd.reseed(drew ? double(lastDraw) : double(hash));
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

    qsizetype pos = 0;   // 1-based position of the first end marker, 0: none
    QString out;
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const int c = WinCode(scrambled.at(i));
        if (c == kEndMarkerCode && pos == 0)
            pos = i + 1;
        if (!printable(c))
            continue;
        const int r = int(std::floor(double(rnd.draw()) * 96.0));
        int v = (c - 32 - r) % 95;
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
        keyOverride() = k.isEmpty() ? DefaultUserPasswordKey() : k;
    }
    return keyOverride();
}

void SetUserPasswordKey(const QString &key) { keyOverride() = key; }

QVariant UserPasswordStoredValue(const QString &password)
{
    if (password.isEmpty())
        return QVariant();
    return TextEncode(UserPasswordKey(), password, kStoredPadLength);
}

QString UserPasswordDecodeStored(const QVariant &haslo)
{
    const QString s = haslo.isNull() ? QString() : haslo.toString();
    return s.isEmpty() ? QString() : TextDecode(UserPasswordKey(), s);
}

} // namespace lumo
