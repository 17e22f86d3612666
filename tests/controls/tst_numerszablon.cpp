// The controls that edit a numbering template (moved here from the numbering
// tests, which run without widgets).
#include "common/testregistry.h"
#include "controls/numerszablon.h"
#include "engine/registers/numbering.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace lumo;

class TstNumerSzablon : public QObject {
    Q_OBJECT
private slots:
    void templateControls_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("component1");
        QTest::addColumn<QString>("component2");
        QTest::addColumn<QString>("text");
        // A template splits into the number, up to two components, and trailing text. Each
        // component is carried in its combo's data with its leading slash, as in "/Rok[4]".
        QTest::newRow("two components and text") << "Numer/Miesiąc/Rok[4]/KP"
                                                 << "/Miesiąc"
                                                 << "/Rok[4]"
                                                 << "KP";
        QTest::newRow("one component") << "Numer/Rok[2]"
                                       << "/Rok[2]"
                                       << ""
                                       << "";
        QTest::newRow("text only") << "Numer/KP"
                                   << ""
                                   << ""
                                   << "KP";
        QTest::newRow("component and text") << "Numer/Rok[4]/KW"
                                            << "/Rok[4]"
                                            << ""
                                            << "KW";
        // "Numer" alone leaves both combos on an entry whose data is empty and the text box empty.
        QTest::newRow("number only") << "Numer"
                                     << ""
                                     << ""
                                     << "";
    }
    void templateControls()
    {
        QFETCH(QString, templ);
        QFETCH(QString, component1);
        QFETCH(QString, component2);
        QFETCH(QString, text);
        QComboBox numer, c1, c2;
        QLineEdit txt;
        numer.addItem("Numer");
        // Both component combos are filled with the same choices.
        NumerSkladnikiWypelnij(&c1);
        NumerSkladnikiWypelnij(&c2);
        // What an earlier template showed must not remain.
        NumerSzablonPokaz("Numer/Miesiąc/Rok[2]/XX", &c1, &c2, &txt);
        NumerSzablonPokaz(templ, &c1, &c2, &txt);
        QCOMPARE(c1.currentData().toString(), component1);
        QCOMPARE(c2.currentData().toString(), component2);
        QCOMPARE(txt.text(), text);
        // Composing from the controls must rebuild exactly the template that was shown, round
        // trip.
        QCOMPARE(NumerSzablonZloz(&numer, &c1, &c2, &txt), templ);
    }

    void composesTemplate()
    {
        QComboBox numer, c1, c2;
        QLineEdit txt;
        numer.addItem("Numer");
        NumerSkladnikiWypelnij(&c1);
        NumerSkladnikiWypelnij(&c2);
        c1.setCurrentIndex(1); // Miesiąc
        c2.setCurrentIndex(0); // (brak)
        // With no second component and no text, only the number and the month are joined.
        QCOMPARE(NumerSzablonZloz(&numer, &c1, &c2, &txt), QString("Numer/Miesiąc"));
        // Slashes typed around the text are dropped, so "/KP/" still yields "Numer/Miesiąc/KP".
        txt.setText("/KP/");
        QCOMPARE(NumerSzablonZloz(&numer, &c1, &c2, &txt), QString("Numer/Miesiąc/KP"));
        // Without "Numer" no template is composed: "Numer" stands instead.
        numer.setCurrentIndex(-1);
        QCOMPARE(NumerSzablonZloz(&numer, &c1, &c2, &txt), QString("Numer"));
        // Null controls also give "Numer".
        QCOMPARE(NumerSzablonZloz(nullptr, nullptr, nullptr, nullptr), QString("Numer"));
        // A template that begins with text instead of Numer is rejected.
        QVERIFY(!NumerSzablonPoprawny("KP/Rok[4]"));
    }
};

LUMO_TEST(TstNumerSzablon)
#include "tst_numerszablon.moc"
