// The contractor card, the contractor list's delete and a dictionary window,
// with another station (a second connection to the file) changing or
// deleting the row between the window's read and its save: the save is
// refused with the plain message, nothing is written, the window stays open
// with what the user typed.
#include "common/busystatements.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "contractors/SlownikOkno.h"
#include "contractors/dokSWKON.h"
#include "contractors/karSWKON.h"
#include "controls/kvllist.h"
#include "controls/kvlfields.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/rowguard.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "lists/listwindow.h"

#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using lumotest::ScriptedDesktop;

namespace {

const QString kZapisZmieniono = QStringLiteral(
    "Nie można zapisać: na innym stanowisku zmieniono %1, odkąd otwarto to okno. Nic nie zostało zapisane. "
    "Zamknij okno i otwórz %1 ponownie, aby zobaczyć zmianę.");
const QString kZapisUsunieto = QStringLiteral("Nie można zapisać: na innym stanowisku usunięto %1, odkąd otwarto to "
                                              "okno. Nic nie zostało zapisane. Zamknij okno, aby zobaczyć zmianę.");

// A dictionary's refusal: the list is read again at once, so closing the
// window would show nothing new; "Anuluj" shows an entry changed elsewhere.
const QString kSlownikZmieniono = QStringLiteral(
    "Nie można zapisać: na innym stanowisku zmieniono tę pozycję słownika, odkąd otwarto to okno. Nic nie zostało "
    "zapisane. Lista została odczytana ponownie.");
const QString kSlownikUsunieto = QStringLiteral(
    "Nie można zapisać: na innym stanowisku usunięto tę pozycję słownika, odkąd otwarto to okno. Nic nie zostało "
    "zapisane. Lista została odczytana ponownie.");
const QString kSlownikAnuluj = QStringLiteral(
    " Kliknij „Anuluj”, aby zobaczyć tę pozycję zapisaną na innym stanowisku (wpisane zmiany zostaną odrzucone).");

} // namespace

class TstInneStanowiskoOkna : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<Database> m_inne; // the other station
    QList<AppError> m_errors;
    ErrorReporterFn m_oldReporter;

    Database &db() { return *DaoDatabase(); }

private slots:
    void initTestCase()
    {
        m_path = m_dir.filePath(QStringLiteral("stanowiska.mdb"));
        lumotest::MakeSchemaDatabase(m_path,
                                     QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                                    "VALUES ('AD', 'Kowalski', 'Jan', 1, 1);"));
        QVERIFY(BaseConnect(m_path, QString(), false, false));
        QVERIFY(BaseSetUser(DaoDatabase(), QStringLiteral("AD")));
    }
    void cleanupTestCase() { BaseDisconnect(); }

    void init()
    {
        db().executeScript(QStringLiteral(
            "DELETE FROM swkon; DELETE FROM swgko;"
            "INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Odbiorcy'), (2, 'Dostawcy');"
            "INSERT INTO swkon (Indkon, Indgko, symbol, nazwa, Telefon) VALUES (1, 1, 'KOW', 'Kowalski', '22 1');"));
        m_errors.clear();
        m_desktop = std::make_unique<ScriptedDesktop>();
        m_oldReporter = setErrorReporter([this](const QString &, const AppError &e) { m_errors << e; });
        m_inne = Database::open(m_path);
    }
    void cleanup()
    {
        LUMO_VERIFY_NOTHING_BUSY();
        m_inne.reset();
        setErrorReporter(m_oldReporter);
        m_desktop.reset();
    }

    void cardKeepsInputAndWritesNothing_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored"); // the name on the file afterwards
        QTest::newRow("changed") << "UPDATE swkon SET nazwa = 'Kowalski i S-ka' WHERE Indkon = 1" << kZapisZmieniono
                                 << QVariant(QStringLiteral("Kowalski i S-ka"));
        QTest::newRow("deleted") << "DELETE FROM swkon WHERE Indkon = 1" << kZapisUsunieto << QVariant();
    }
    void cardKeepsInputAndWritesNothing()
    {
        QFETCH(QString, other);
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        karSWKON lista;
        lista.show();
        lista.grid()->setCurrentRow(0);
        lista.cmdPopraw_Click();
        QPointer<dokSWKON> card = lista.karta();
        QVERIFY(card && card->isVisible());
        card->txtTelefon->setText(QStringLiteral("22 555 66 77"));

        m_inne->execute(other);
        card->cmdZapisz_Click();

        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(m_errors.first().number, ErrNo::WriteConflict);
        QCOMPARE(m_errors.first().description, text.arg(QStringLiteral("tego kontrahenta")));
        QVERIFY(card->isVisible());
        QCOMPARE(card->txtTelefon->text(), QStringLiteral("22 555 66 77"));
        QCOMPARE(card->txtNazwa->Text(), QStringLiteral("Kowalski"));
        QCOMPARE(m_inne->scalar(QStringLiteral("SELECT nazwa FROM swkon WHERE Indkon = 1")).toString(),
                 stored.toString());
        QCOMPARE(m_inne->scalar(QStringLiteral("SELECT count(*) FROM swkon WHERE Telefon = '22 555 66 77'")).toInt(),
                 0);
        card->BaseChange(); // leaves without a question
    }

    // The list's delete compares the row it showed with the file: a
    // contractor changed elsewhere is said and the list read again (nothing
    // asked, nothing deleted); the row now shows him as stored, and the
    // question names him so; one already gone is refused.
    void listDeleteActsOnTheRowShown()
    {
        karSWKON lista;
        lista.show();
        lista.grid()->setCurrentRow(0);
        m_inne->execute(QStringLiteral("UPDATE swkon SET nazwa = 'Kowalski i S-ka' WHERE Indkon = 1"));
        m_desktop->expectMessage(RowNotAsShownText(RowState::Changed, QStringLiteral("tego kontrahenta")),
                                 QStringLiteral("Komunikat"), MsgAnswer::Ok);
        lista.cmdUsun_Click();
        m_desktop->verifyDone();
        QCOMPARE(m_inne->scalar(QStringLiteral("SELECT count(*) FROM swkon")).toInt(), 1);
        QCOMPARE(lista.DataSource()->cellText(0, 6), QStringLiteral("Kowalski i S-ka"));

        m_desktop->expectMessage(QStringLiteral("Kontrahent: Kowalski i S-ka zostanie usunięty. Usunąć kontrahenta?"),
                                 QStringLiteral("Komunikat"), MsgAnswer::No);
        lista.cmdUsun_Click();
        QCOMPARE(m_inne->scalar(QStringLiteral("SELECT count(*) FROM swkon")).toInt(), 1);

        m_inne->execute(QStringLiteral("DELETE FROM swkon WHERE Indkon = 1"));
        m_desktop->expectMessage(
            QStringLiteral("Na innym stanowisku usunięto tego kontrahenta. Lista została odczytana ponownie."),
            QStringLiteral("Komunikat"), MsgAnswer::Ok);
        lista.cmdUsun_Click();
        QCOMPARE(lista.DataSource()->rowCount(), 0); // the list read again
        m_desktop->verifyDone();
        QVERIFY(m_errors.isEmpty());
    }

    // "Popraw" and "Drukuj" on a row another station changed or deleted:
    // said plainly, the list read again, no card opened and nothing printed.
    void listRowActionsReadTheFileFirst_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("popraw"); // else "Drukuj"
        const QString changed = QStringLiteral("UPDATE swkon SET nazwa = 'Kowalski i S-ka' WHERE Indkon = 1");
        const QString deleted = QStringLiteral("DELETE FROM swkon WHERE Indkon = 1");
        const QString zmieniono = RowNotAsShownText(RowState::Changed, QStringLiteral("tego kontrahenta"));
        const QString usunieto = RowGoneText(QStringLiteral("tego kontrahenta"));
        QTest::newRow("changed, Popraw") << changed << zmieniono << true;
        QTest::newRow("deleted, Popraw") << deleted << usunieto << true;
        QTest::newRow("changed, Drukuj") << changed << zmieniono << false;
        QTest::newRow("deleted, Drukuj") << deleted << usunieto << false;
    }
    void listRowActionsReadTheFileFirst()
    {
        QFETCH(QString, other);
        QFETCH(QString, text);
        QFETCH(bool, popraw);
        db().execute(QStringLiteral("INSERT INTO swkon (Indkon, Indgko, symbol, nazwa) VALUES (2, 1, 'ABC', 'ABC')"));
        karSWKON lista;
        lista.show();
        lista.grid()->setCurrentRow(0);
        QCOMPARE(lista.DataSource()->value(0, 0).toLongLong(), 1);
        m_inne->execute(other);
        m_desktop->expectMessage(text, QStringLiteral("Komunikat"), MsgAnswer::Ok);
        if (popraw) {
            lista.cmdPopraw_Click();
        } else {
            ListWindow *lw = &lista; // the print command's first step
            QVERIFY(!lw->currentRowInFile());
        }
        m_desktop->verifyDone();
        QVERIFY(m_errors.isEmpty());
        QPointer<dokSWKON> card = lista.karta();
        QVERIFY(!card || !card->isVisible());
        if (other.startsWith(QLatin1String("DELETE"))) {
            QCOMPARE(lista.DataSource()->rowCount(), 1);
            return;
        }
        QCOMPARE(lista.DataSource()->rowCount(), 2);
        QCOMPARE(lista.DataSource()->cellText(lista.grid()->currentRow(), 6), QStringLiteral("Kowalski i S-ka"));
        // Asked again, the row now is the contractor as stored: his card opens.
        lista.cmdPopraw_Click();
        card = lista.karta();
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->txtNazwa->Text(), QStringLiteral("Kowalski i S-ka"));
        card->BaseChange();
    }

    void dictionaryKeepsInputAndWritesNothing_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("text");
        QTest::newRow("changed") << "UPDATE swgko SET nazwa = 'Dostawcy stali' WHERE Indgko = 2"
                                 << kSlownikZmieniono + kSlownikAnuluj;
        QTest::newRow("deleted") << "DELETE FROM swgko WHERE Indgko = 2" << kSlownikUsunieto;
    }
    void dictionaryKeepsInputAndWritesNothing()
    {
        QFETCH(QString, other);
        QFETCH(QString, text);
        QPointer<SlownikOkno> w = SlownikUtworz(QStringLiteral("sloSWGKO"));
        w->show();
        w->lista()->setValue(2);
        auto *nazwa = qobject_cast<QLineEdit *>(w->pole(QStringLiteral("txtNazwa")));
        QVERIFY(nazwa);
        QCOMPARE(nazwa->text(), QStringLiteral("Dostawcy"));
        nazwa->setText(QStringLiteral("Hurtownie"));
        const QStringList before = {m_inne->scalar(QStringLiteral("SELECT group_concat(nazwa) FROM swgko")).toString()};

        m_inne->execute(other);
        const QString after = m_inne->scalar(QStringLiteral("SELECT group_concat(nazwa) FROM swgko")).toString();
        m_desktop->expectMessage(text, w->windowTitle(), MsgAnswer::Ok);
        QVERIFY(!w->Zapisz());
        m_desktop->verifyDone(); // one message, the window's own

        QVERIFY(m_errors.isEmpty());
        QVERIFY(w->isVisible());
        QCOMPARE(nazwa->text(), QStringLiteral("Hurtownie"));
        QCOMPARE(m_inne->scalar(QStringLiteral("SELECT group_concat(nazwa) FROM swgko")).toString(), after);
        QVERIFY(before.first() != after);
        delete w;
    }

    // After a refusal because another station renamed or deleted the entry,
    // the window reads its entries again: the new name is listed, a deleted
    // entry is gone. "Zamknij okno" with typed changes asks whether to save;
    // "Tak" is refused again (nothing written) and the window then asks
    // whether to close without them: "Tak" closes it, "Nie" keeps it open
    // with what was typed. No question comes round again.
    void dictionaryClosesAfterARefusedSave_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("close"); // the answer to closing without the changes
        QTest::newRow("renamed, closed") << "UPDATE swgko SET nazwa = 'Dostawcy stali' WHERE Indgko = 2"
                                         << kSlownikZmieniono << true;
        QTest::newRow("deleted, closed") << "DELETE FROM swgko WHERE Indgko = 2" << kSlownikUsunieto << true;
        QTest::newRow("renamed, kept open")
            << "UPDATE swgko SET nazwa = 'Dostawcy stali' WHERE Indgko = 2" << kSlownikZmieniono << false;
    }
    void dictionaryClosesAfterARefusedSave()
    {
        QFETCH(QString, other);
        QFETCH(QString, text);
        QFETCH(bool, close);
        QPointer<SlownikOkno> w = SlownikUtworz(QStringLiteral("sloSWGKO"));
        auto cleanup = qScopeGuard([&] { delete w; });
        w->show();
        w->lista()->setValue(2);
        auto *nazwa = qobject_cast<QLineEdit *>(w->pole(QStringLiteral("txtNazwa")));
        QVERIFY(nazwa);
        nazwa->setText(QStringLiteral("Hurtownie"));
        QVERIFY(w->zmieniony());
        m_inne->execute(other);
        const QString after = m_inne->scalar(QStringLiteral("SELECT group_concat(nazwa) FROM swgko")).toString();

        m_desktop->expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), w->windowTitle(),
                                 MsgAnswer::Yes);
        // The refusal and the question in one message: two to close the window.
        m_desktop->expectMessage(text + QStringLiteral(" Zamknąć okno bez zapisywania zmian?"), w->windowTitle(),
                                 close ? MsgAnswer::Yes : MsgAnswer::No);
        w->close();
        m_desktop->verifyDone();
        QCOMPARE(m_desktop->messages.size(), qsizetype(2));
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(m_inne->scalar(QStringLiteral("SELECT group_concat(nazwa) FROM swgko")).toString(), after);
        // The entries as the file holds them now.
        QStringList listed;
        for (int i = 0; i < w->lista()->ListCount(); ++i)
            listed << w->lista()->ItemText(i);
        QCOMPARE(listed.join(QLatin1Char(',')).contains(QLatin1String("Dostawcy stali")),
                 other.startsWith(QLatin1String("UPDATE")));
        QCOMPARE(w->lista()->ListCount(), other.startsWith(QLatin1String("DELETE")) ? 1 : 2);
        QCOMPARE(w->isVisible(), !close);
        if (close)
            return;
        // Kept open: what was typed is still there, and saving it is refused
        // again; "Anuluj" shows the entry as the other station left it, and
        // the window then closes without a question.
        QCOMPARE(nazwa->text(), QStringLiteral("Hurtownie"));
        m_desktop->expectMessage(kSlownikZmieniono + kSlownikAnuluj, w->windowTitle(), MsgAnswer::Ok);
        QVERIFY(!w->Zapisz());
        m_desktop->verifyDone();
        QVERIFY(m_errors.isEmpty());
        w->Anuluj();
        QCOMPARE(nazwa->text(), QStringLiteral("Dostawcy stali"));
        QVERIFY(!w->zmieniony());
        w->close();
        QVERIFY(!w->isVisible());
        m_desktop->verifyDone();
    }

    // An entry another station deleted, chosen in the list that still shows
    // it: the list read again, the neighbour shown with its fields, and the
    // user told once (never blank disabled fields under a gone entry).
    void dictionaryEntryGoneWhenChosen()
    {
        QPointer<SlownikOkno> w = SlownikUtworz(QStringLiteral("sloSWGKO"));
        auto cleanup = qScopeGuard([&] { delete w; });
        w->show();
        w->lista()->setValue(1);
        auto *nazwa = qobject_cast<QLineEdit *>(w->pole(QStringLiteral("txtNazwa")));
        QVERIFY(nazwa);
        const QString first = nazwa->text();
        QCOMPARE(w->lista()->ListCount(), 2);
        m_inne->execute(QStringLiteral("DELETE FROM swgko WHERE Indgko = 2"));
        m_desktop->expectMessage(RowGoneText(QStringLiteral("tę pozycję słownika")), w->windowTitle(), MsgAnswer::Ok);
        w->lista()->setValue(2);
        m_desktop->verifyDone();
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(w->lista()->ListCount(), 1);
        QCOMPARE(nazwa->text(), first);
        QVERIFY(nazwa->isEnabled());
        QVERIFY(!w->zmieniony());
        w->close();
        QVERIFY(!w->isVisible());
    }

    // A delete refused because another station renamed or deleted the entry:
    // the entries read again, the place kept (the renamed entry with its new
    // name, or the neighbour of the deleted one), nothing left to save, and
    // the window closes without a question.
    void dictionaryDeleteRefusedReadsAgain_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("shown"); // the entry shown afterwards
        QTest::newRow("renamed") << "UPDATE swgko SET nazwa = 'Dostawcy stali' WHERE Indgko = 2"
                                 << QStringLiteral("Dostawcy stali");
        QTest::newRow("deleted") << "DELETE FROM swgko WHERE Indgko = 2" << QStringLiteral("Odbiorcy");
    }
    void dictionaryDeleteRefusedReadsAgain()
    {
        QFETCH(QString, other);
        QFETCH(QString, shown);
        QPointer<SlownikOkno> w = SlownikUtworz(QStringLiteral("sloSWGKO"));
        auto cleanup = qScopeGuard([&] { delete w; });
        w->show();
        w->lista()->setValue(2);
        auto *nazwa = qobject_cast<QLineEdit *>(w->pole(QStringLiteral("txtNazwa")));
        m_inne->execute(other);
        w->Usun();
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(IsWriteConflict(m_errors.first()));
        QCOMPARE(m_inne->scalar(QStringLiteral("SELECT count(*) FROM swgko")).toInt(),
                 other.startsWith(QLatin1String("DELETE")) ? 1 : 2);
        QCOMPARE(w->lista()->Text(), shown);
        QCOMPARE(nazwa->text(), shown);
        QVERIFY(!w->zmieniony());
        w->close();
        QVERIFY(!w->isVisible());
        m_desktop->verifyDone();
    }
};

LUMO_TEST(TstInneStanowiskoOkna)
#include "tst_innestanowiskookna.moc"
