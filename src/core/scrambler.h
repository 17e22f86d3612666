#pragma once
// The user-password scrambler: dboso.haslo holds a user's password in a keyed,
// reversible form that every program of the suite reads and writes the same
// way. The form is obfuscation shared with the other programs, not
// encryption; it must stay bit for bit as the suite defines it.
//
// Characters are taken by their Windows-1250 code; only codes 32 to 126 are
// scrambled, the text's end is marked with code 150 (U+2013) and the result
// is padded with printable characters drawn from the old runtime's 24-bit
// pseudo-random generator, reproduced here exactly.
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace lumo {

// The old BASIC runtime's uniform generator (Rnd / Randomize).
class RuntimeRandom {
public:
    // Rnd with a negative argument: restarts the sequence from m (m < 0).
    void reset(float m);
    // Randomize v: mixes the upper half of v's double bit pattern into bits 8..23.
    void reseed(double v);
    // Rnd: one step, then state / 2^24.
    float draw();
    quint32 state() const { return m_state; }
    void setState(quint32 s) { m_state = s & 0xFFFFFFu; }

private:
    void step();
    quint32 m_state = 0x50000; // the runtime's state at program start
};

// The code of a character in the Windows-1250 code page; 63 ("?") for a
// character the code page cannot hold, as the old runtime answered.
int WinCode(QChar c);

// The end marker that follows the scrambled characters (code 150).
inline QChar TextEndMarker() { return QChar(0x2013); }

qint32 TextKeyHash(const QString &key);
// The scrambled form of text, padded up to padLength (see the file comment).
QString TextEncode(const QString &key, const QString &text, int padLength);
// The printable characters of the scrambled form back, followed by the end
// marker when the form has one.
QString TextDecode(const QString &key, const QString &scrambled);

// What TextDecode returned, up to (not including) the end marker; the whole
// text when it has none.
QString PasswordPlain(const QString &decoded);

// True when every character of the password survives scrambling (codes 32
// to 126, no Polish letters); the password writers refuse anything else.
bool PasswordStorable(const QString &password);
// The message shown when a password cannot be stored.
QString PasswordNotStorableText();

// The key shared by the suite's programs: the setting "Klucz hasel" of the
// suite key, read once (the built-in value is its default); SetUserPasswordKey
// replaces it for this process.
QString DefaultUserPasswordKey();
QString UserPasswordKey();
void SetUserPasswordKey(const QString &key);

// The stored form of a user's password: the scrambled form padded to 20, or a
// Null value for an empty password.
QVariant UserPasswordStoredValue(const QString &password);
// TextDecode of a stored haslo value with the shared key; empty for Null
// or an empty text (no password).
QString UserPasswordDecodeStored(const QVariant &haslo);

} // namespace lumo
