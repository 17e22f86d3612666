// The company data without windows: what a save stores and reads back, the
// logo's three ways, and a refused save that leaves the row, the logo and the
// postage text as they were (the dialog: admin/tst_firmaokna.cpp).
#include "engine/admin/firma.h"
#include "common/schemadb.h"
#include "common/testregistry.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/files.h"

#include <QDate>
#include <QTest>

using namespace lumo;

namespace {

QVariant column(Database &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM dbfir").arg(name));
}

QString postage(Database &db)
{
    return db.scalar(QStringLiteral("SELECT wartosc FROM dbpar WHERE Indpar = 'SYGOPLATY'")).toString();
}

} // namespace

class TstFirma : public QObject {
    Q_OBJECT
private slots:
    void savedAndReadBack()
    {
        lumotest::SchemaDatabase sd;
        Database &db = *sd.db;
        // An empty table reads as a company with empty fields.
        FirmaDane d = FirmaOdczyt(db);
        QVERIFY(!d.osobaFizyczna);
        QVERIFY(d.pola.isEmpty());
        QCOMPARE(d.sygOplaty, QString());

        d.osobaFizyczna = true;
        d.pola.insert(QStringLiteral("nazwa"), QStringLiteral("Kowalski Jan"));
        d.pola.insert(QStringLiteral("PESEL"), QStringLiteral("80010112345"));
        d.pola.insert(QStringLiteral("Dataur"), QDate(1980, 1, 1));
        d.pola.insert(QStringLiteral("Skrot"), QString());
        d.pola.insert(QStringLiteral("DokRodzaj"), QString());
        d.sygOplaty = QStringLiteral("Opłata pobrana");
        FirmaZapisz(db, d, LogoZmiana::Wczytaj, QByteArray("obraz"), FirmaObraz::Unchecked());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM dbfir")).toInt(), 1);
        QCOMPARE(column(db, QStringLiteral("Logo")).toByteArray(), LogoStoredForm(QByteArray("obraz")));
        // Empty texts are Null; the document kind stays the empty text.
        QVERIFY(column(db, QStringLiteral("Skrot")).isNull());
        QCOMPARE(db.scalar(QStringLiteral("SELECT DokRodzaj IS NOT NULL AND DokRodzaj = '' FROM dbfir")).toInt(), 1);

        const FirmaDane back = FirmaOdczyt(db);
        QVERIFY(back.osobaFizyczna);
        QCOMPARE(back.pola.value(QStringLiteral("nazwa")).toString(), QStringLiteral("Kowalski Jan"));
        QCOMPARE(back.pola.value(QStringLiteral("PESEL")).toString(), QStringLiteral("80010112345"));
        QCOMPARE(back.pola.value(QStringLiteral("Dataur")).toDate(), QDate(1980, 1, 1));
        QCOMPARE(back.sygOplaty, QStringLiteral("Opłata pobrana"));

        // A second save changes the one row; without a new picture the logo
        // stays, an empty picture keeps it too, "Usun" clears it.
        FirmaDane again = back;
        again.osobaFizyczna = false;
        FirmaZapisz(db, again, LogoZmiana::Bez, QByteArray(), FirmaObraz::Unchecked());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM dbfir")).toInt(), 1);
        QCOMPARE(column(db, QStringLiteral("OsobaFizyczna")).toInt(), 0);
        QCOMPARE(column(db, QStringLiteral("PESEL")).toString(), QStringLiteral("80010112345"));
        FirmaZapisz(db, again, LogoZmiana::Wczytaj, QByteArray(), FirmaObraz::Unchecked());
        QCOMPARE(column(db, QStringLiteral("Logo")).toByteArray(), LogoStoredForm(QByteArray("obraz")));
        FirmaZapisz(db, again, LogoZmiana::Usun, QByteArray(), FirmaObraz::Unchecked());
        QVERIFY(column(db, QStringLiteral("Logo")).isNull());
    }

    // A text longer than its field is refused with the field named, and
    // nothing of the save is written.
    void tooLongTextWritesNothing()
    {
        lumotest::SchemaDatabase sd;
        Database &db = *sd.db;
        FirmaDane d;
        d.pola.insert(QStringLiteral("nazwa"), QStringLiteral("Stara"));
        d.sygOplaty = QStringLiteral("Stary nadruk");
        FirmaZapisz(db, d, LogoZmiana::Wczytaj, QByteArray("logo"), FirmaObraz::Unchecked());

        FirmaDane nowa = d;
        nowa.pola.insert(QStringLiteral("nazwa"), QStringLiteral("Nowa"));
        nowa.pola.insert(QStringLiteral("NIP"), QStringLiteral("123-456-32-189"));
        nowa.sygOplaty = QStringLiteral("Nowy nadruk");
        try {
            FirmaZapisz(db, nowa, LogoZmiana::Usun, QByteArray(), FirmaObraz::Unchecked());
            QFAIL("a NIP of 14 characters was stored");
        } catch (const Error &e) {
            QCOMPARE(e.error().description,
                     QStringLiteral("Pole 'dbfir.NIP' jest za małe, aby przyjąć wprowadzane dane (najwyżej 13 znaków, "
                                    "podano 14). Wprowadź mniej danych."));
        }
        QCOMPARE(column(db, QStringLiteral("nazwa")).toString(), QStringLiteral("Stara"));
        QVERIFY(column(db, QStringLiteral("NIP")).isNull());
        QCOMPARE(column(db, QStringLiteral("Logo")).toByteArray(), LogoStoredForm(QByteArray("logo")));
        QCOMPARE(postage(db), QStringLiteral("Stary nadruk"));
    }
};

LUMO_TEST(TstFirma)
#include "tst_firma.moc"
