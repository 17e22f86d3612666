// The password scrambler: the runtime generator bit for bit, fixed scrambled
// forms (computed independently from the algorithm), round trips and the
// storable-password check.
#include "common/testregistry.h"
#include "core/reg.h"
#include "core/scrambler.h"

#include <QTest>

using namespace lumo;

namespace {
// The en dash U+2013 marks the end of the text. Decoding appends it, and every expected decoded
// value below includes it.
const QString kDash = QString(QChar(0x2013));
}

class TstScrambler : public QObject {
    Q_OBJECT
private slots:
    // The generator keeps a 24-bit state. A draw is that state divided by 2^24 = 16777216.
    void generatorMatchesRuntime()
    {
        // The runtime's first Rnd of a fresh program is 0.7055475, and Rnd(-1)
        // answers 0.224007 whatever came before.
        RuntimeRandom r;
        // The first draw of a fresh generator is 11837123 / 16777216.
        QCOMPARE(r.draw(), 11837123.0f / 16777216.0f);
        r.reset(-1.0f);
        // Reset by -1, the state is 3758214, and 3758214 / 16777216 rounded to seven digits gives
        // 0.2240070.
        QCOMPARE(qRound(double(r.state()) / 16777216.0 * 1e7), 2240070);
        QCOMPARE(r.state(), 3758214u);

        // Randomize replaces bits 8..23 and keeps the low byte.
        r.setState(0xABCDEF);
        // The high 32 bits of 0.0 are zero, so bits 8..23 become 0x0000 and only the low byte 0xEF
        // of 0xABCDEF remains.
        r.reseed(0.0);
        QCOMPARE(r.state(), 0x0000EFu);
        r.reseed(1.0); // upper half 0x3FF00000: 0x0000 ^ 0x3FF0
        QCOMPARE(r.state(), 0x3FF0EFu);
        r.reseed(-2.5); // upper half 0xC0040000: 0x0000 ^ 0xC004
        QCOMPARE(r.state(), 0xC004EFu);
    }

    void keyHash_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("hash");
        // An empty key and a one-character key both hash to 0.
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("first character adds nothing") << "z" << 0;
        // Only 'b' (98) contributes: 98<<7 = 12544 and 98<<2 = 392, and 12544 XOR 392 = 12424.
        QTest::newRow("two characters") << "ab" << ((98 << 7) ^ (98 << 2));
        QTest::newRow("built-in key") << DefaultUserPasswordKey() << 1566209;
    }
    void keyHash()
    {
        QFETCH(QString, key);
        QFETCH(int, hash);
        QCOMPARE(TextKeyHash(key), hash);
    }

    void fixedForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pad");
        QTest::addColumn<QString>("form");
        // Empty text with no padding gives one character and no en dash.
        QTest::newRow("empty: padding only") << QString() << 0 << "d";
        QTest::newRow("one letter, no padding room") << "a" << 0 << "F" + kDash;
        QTest::newRow("short, padded to 20") << "tajne" << 20 << "YnQ-B" + kDash + "~#!u6zTf[;<I #_l";
        QTest::newRow("mixed case and digits") << "Haslo123" << 20 << "-nZ+L+0-" + kDash + "K'y(\\K=hS3yI~";
        QTest::newRow("21 characters: marker, no padding")
            << "abcdefghijklmnopqrstu" << 20 << "FoJ#B`ebnr5q1/7 *7<oR" + kDash;
        QTest::newRow("longer than the padding")
            << "abcdefghijklmnopqrstuvwxyz" << 20 << "FoJ#B`ebnr5q1/7 *7<oR5\\|XG" + kDash;
        // Only the letters in 32..126, here "za", are encoded. The expected decoded text is built
        // the same way below.
        QTest::newRow("Polish letters left out") << QString::fromUtf8("zażółć") << 5 << "_n" + kDash;
        // The two ends of the printable range, space (32) and '~' (126), are encoded like any
        // other characters.
        QTest::newRow("range ends") << " ~" << 3 << "d," + kDash + "^g";
    }
    void fixedForms()
    {
        QFETCH(QString, text);
        QFETCH(int, pad);
        QFETCH(QString, form);
        const QString key = DefaultUserPasswordKey();
        QCOMPARE(TextEncode(key, text, pad), form);
        // A second call with the same input gives the same form, so earlier calls leave no
        // generator state behind.
        QCOMPARE(TextEncode(key, text, pad), form); // deterministic
        // Decoding is skipped for empty text, whose form carries no end marker.
        if (!text.isEmpty()) {
            QString printable;
            for (QChar c : text)
                if (c.unicode() >= 32 && c.unicode() <= 126)
                    printable += c;
            QCOMPARE(TextDecode(key, form), printable + kDash);
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << "x";
        QTest::newRow("blank inside") << "ala ma kota";
        QTest::newRow("all printable ends") << " !~}";
        QTest::newRow("20") << "12345678901234567890";
        QTest::newRow("quotes and backslash") << "a'b\"c\\d";
    }
    // Every text is tried under two keys and every padding from 0 to 25.
    void roundTrip()
    {
        QFETCH(QString, text);
        for (const QString &key : {DefaultUserPasswordKey(), QStringLiteral("abcde12fgh3ijk")}) {
            for (int pad = 0; pad <= 25; ++pad) {
                const QString form = TextEncode(key, text, pad);
                // The length is text + marker + max(0, pad − length + 1). For "tajne" with pad 20,
                // that is 5 + 1 + 16 = 22.
                QCOMPARE(form.size(), text.size() + 1 + qMax(0, pad - int(text.size()) + 1));
                for (QChar c : form)
                    QVERIFY(c == QChar(0x2013) || (c.unicode() >= 32 && c.unicode() <= 126));
                QCOMPARE(TextDecode(key, form), text + kDash);
                // `PasswordPlain` drops the trailing en dash and returns the original text.
                QCOMPARE(PasswordPlain(TextDecode(key, form)), text);
            }
        }
        // Another key does not give the text back.
        QVERIFY(TextDecode(QStringLiteral("abcde12fgh3ijk"), TextEncode(DefaultUserPasswordKey(), text, 20))
                != text + kDash);
    }

    // Empty text with pad 7 encodes to 8 characters. Its decoded text has no marker, so
    // `PasswordPlain` returns it unchanged.
    void decodeWithoutMarker()
    {
        const QString key = DefaultUserPasswordKey();
        const QString form = TextEncode(key, QString(), 7);
        QCOMPARE(form.size(), 8);
        const QString decoded = TextDecode(key, form);
        QCOMPARE(decoded.size(), 8);
        QVERIFY(!decoded.contains(QChar(0x2013)));
        QCOMPARE(PasswordPlain(decoded), decoded);
        // An empty form decodes to an empty string.
        QCOMPARE(TextDecode(key, QString()), QString());
    }

    void winCodes()
    {
        QCOMPARE(WinCode(QChar('A')), 65);
        QCOMPARE(WinCode(QChar(0x2013)), 150);
        QCOMPARE(WinCode(QChar(0x0105)), 0xB9); // ą
        QCOMPARE(WinCode(QChar(0x017B)), 0xAF); // Ż
        // A character the code page lacks maps to 63, the code of '?'.
        QCOMPARE(WinCode(QChar(0x4E2D)), 63);   // not in the code page
    }

    // Only printable ASCII, or nothing, may be stored. A tab, a Polish letter and the en dash used
    // as the end marker are all refused.
    void storable_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "Tajne 1!~" << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("Polish letter") << QString::fromUtf8("hasło") << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("en dash") << QString(QChar(0x2013)) << false;
    }
    void storable()
    {
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QCOMPARE(PasswordStorable(password), ok);
    }

    void storedValue()
    {
        // An empty password is stored as a null value rather than as an encoded form.
        QVERIFY(UserPasswordStoredValue(QString()).isNull());
        const QVariant v = UserPasswordStoredValue(QStringLiteral("tajne"));
        // "tajne" is stored as 22 characters, the same length as an encoding padded to 20.
        QCOMPARE(v.toString().size(), 22);
        QCOMPARE(UserPasswordDecodeStored(v), QStringLiteral("tajne") + kDash);
        // A null or empty stored value decodes to an empty string, not to a lone marker.
        QCOMPARE(UserPasswordDecodeStored(QVariant()), QString());
        QCOMPARE(UserPasswordDecodeStored(QString()), QString());
    }

    // Clearing the key with an empty string makes `UserPasswordKey` read the suite's "Klucz hasel"
    // setting, and the built-in key is used when that setting is absent.
    void keyFromSettings()
    {
        // The built-in key until the suite's setting says otherwise.
        SetUserPasswordKey(QString());
        QCOMPARE(UserPasswordKey(), DefaultUserPasswordKey());
        RegValueSave(SuiteKey(), QStringLiteral("Klucz hasel"), QStringLiteral("abcde12fgh3ijk"));
        SetUserPasswordKey(QString());
        QCOMPARE(UserPasswordKey(), QStringLiteral("abcde12fgh3ijk"));
        // The setting is put back to the built-in key, so later tests see the default again.
        RegValueSave(SuiteKey(), QStringLiteral("Klucz hasel"), DefaultUserPasswordKey());
        SetUserPasswordKey(QString());
        QCOMPARE(UserPasswordKey(), DefaultUserPasswordKey());
    }
};

LUMO_TEST(TstScrambler)
#include "tst_scrambler.moc"
