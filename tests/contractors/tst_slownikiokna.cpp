// The dictionary windows: one pattern over the six dictionaries (new, change,
// delete, refusal of an entry still used, the closing question, duplicate
// keys), the next-period proposal, the markers of one program code and the
// combos that follow a dictionary.
#include "common/busystatements.h"
#include "common/otherstation.h"
#include "common/scripteddesktop.h"
#include "common/statementsteps.h"
#include "common/testregistry.h"

#include "engine/contractors/slownik.h"
#include "contractors/SlownikOkno.h"
#include "controls/kvlcombo.h"
#include "controls/kvllist.h"
#include "controls/kvlnumber.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/schema.h"
#include "core/session.h"
#include "core/sqlfunctions.h"
#include "lists/listwindowbase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using lumotest::ScriptedDesktop;

namespace {

// A shortcut to the session's database. It is only usable between BaseConnect in initTestCase and
// BaseDisconnect in cleanupTestCase.
Database &db() { return *DaoDatabase(); }

// Types into a field as the user would ("txtNazwa=Hurt", "cbAutoRozlicz=1", "cmbRodzaj=KP").
void fill(SlownikOkno *w, const QString &assignment)
{
    // The name is the text before the first '='. The value is everything after it, so
    // "txtIndwks=K'1" gives txtIndwks and K'1.
    const QString name = assignment.section(QLatin1Char('='), 0, 0);
    const QString value = assignment.section(QLatin1Char('='), 1);
    QWidget *f = w->pole(name);
    // On failure QVERIFY returns from this helper only. The failure is recorded and the calling
    // test goes on.
    QVERIFY2(f, qPrintable(name));
    // A KvlNumber takes the first branch, so it gets setTextValue instead of the plain line-edit
    // path.
    if (auto *n = qobject_cast<KvlNumber *>(f)) {
        n->setTextValue(value);
        // textEdited is emitted by hand because it fires only on user edits, not on setText.
        // Listeners then react as they would to typing.
        emit n->textEdited(n->text());
    } else if (auto *e = qobject_cast<QLineEdit *>(f)) {
        e->setText(value);
        emit e->textEdited(value);
    } else if (auto *c = qobject_cast<KvlCombo *>(f)) {
        c->setValue(value);
    } else if (auto *b = qobject_cast<QCheckBox *>(f)) {
        // Only "1" checks the box; any other value unchecks it. A field of none of these four
        // types is left as it is.
        b->setChecked(value == QLatin1String("1"));
    }
}

// Returns an empty string for any field that is not a QLineEdit.
QString text(SlownikOkno *w, const QString &name)
{
    QWidget *f = w->pole(name);
    if (auto *e = qobject_cast<QLineEdit *>(f))
        return e->text();
    return {};
}

// Collects the display texts in list order. For the marker window each item is the symbol and the
// name joined by a tab.
QStringList listTexts(SlownikOkno *w)
{
    QStringList t;
    for (int i = 0; i < w->lista()->ListCount(); ++i)
        t << w->lista()->ItemText(i);
    return t;
}

// The key of the entry shown, as the table's key columns.
QVariantList shownKey(SlownikOkno *w, const QString &program = ProgramCode())
{
    // Turns the list's selected value into the table's key-column values for this description and
    // program code. SlownikCzytaj takes these values.
    return SlownikKluczListy(w->opis(), w->lista()->Value(), program);
}

// A script with %1 and %2 taking the key's values (texts quoted).
void runWithKey(const QString &script, const QVariantList &key)
{
    // Each %n is replaced by the n-th key value, in order. Strings go through SqlQuote and other
    // values through toString. For example, a period key of 3 and 2004 turns "VALUES (1, '1', %1,
    // %2)" into "VALUES (1, '1', 3, 2004)".
    QString s = script;
    for (int i = 0; i < key.size(); ++i) {
        const QVariant &v = key[i];
        const QString lit = v.typeId() == QMetaType::QString ? SqlQuote(v.toString()) : v.toString();
        s.replace(QStringLiteral("%") + QString::number(i + 1), lit);
    }
    // executeScript runs every statement of the semicolon-separated script.
    db().executeScript(s);
}

} // namespace

// Drives the dictionary windows against one schema file in a temporary directory. The scripted
// desktop answers message boxes, and a replaced error reporter collects the labels of reported
// errors.
class TstSlownikiOkna : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Made anew for each test, so expected messages do not carry over from one test to the next.
    std::unique_ptr<ScriptedDesktop> m_desktop;
    // Each entry is the label of a reported error. Tests check that it is empty, or that it holds
    // exactly the one expected label.
    QStringList m_errors;
    // The reporter that was active before init. cleanup puts it back.
    ErrorReporterFn m_oldReporter;
    // QPointer becomes null when a window is destroyed elsewhere, so cleanup deletes only the
    // windows that still exist.
    QList<QPointer<SlownikOkno>> m_windows;

    // Creates the window named by its dictionary code, records it for cleanup and shows it.
    SlownikOkno *open(const QString &name)
    {
        SlownikOkno *w = SlownikUtworz(name);
        m_windows << w;
        w->show();
        return w;
    }

private slots:
    void initTestCase()
    {
        // The file lives in m_dir and is removed together with that directory.
        const QString path = m_dir.filePath(QStringLiteral("slowniki.mdb"));
        {
            // o.create makes Database::open create the file, and SchemaCreate lays down the
            // tables. The inner scope releases d before BaseConnect opens the same path.
            OpenOptions o;
            o.create = true;
            auto d = Database::open(path, o);
            SchemaCreate(*d);
            // AD has the Admin flag set. BaseSetUser logs in as AD below.
            d->execute(QStringLiteral(
                "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('AD', 'Kowalski', 'Jan', 1, 1)"));
        }
        QVERIFY(BaseConnect(path, QString(), false, false));
        QVERIFY(BaseSetUser(DaoDatabase(), QStringLiteral("AD")));
    }
    void cleanupTestCase() { BaseDisconnect(); }

    void init()
    {
        // Empties every dictionary table and every table that uses one, so each test starts from
        // empty tables. dboso is not emptied, so user AD remains.
        for (const char *t : {"swgko", "swopk", "swwks", "swdni", "swfpl", "dboko", "kadok", "karap", "swkon", "swrka"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        m_errors.clear();
        m_desktop = std::make_unique<ScriptedDesktop>();
        // Only the label is kept; the AppError itself is ignored.
        m_oldReporter = setErrorReporter([this](const QString &label, const AppError &) { m_errors << label; });
    }
    void cleanup()
    {
        // After every action of a test, windows open or not, nothing reads on.
        LUMO_VERIFY_NOTHING_BUSY();
        // Windows left dirty are closed without the question.
        for (const QPointer<SlownikOkno> &w : std::as_const(m_windows))
            if (w) {
                // The save button is disabled before the window is deleted, matching the rule in
                // the comment above that dirty windows are closed without the question.
                w->cmdZapisz()->setEnabled(false);
                delete w.data();
            }
        m_windows.clear();
        m_desktop.reset();
        // Puts back the reporter saved in init.
        setErrorReporter(m_oldReporter);
    }

    // Each row gives the window code, the field assignments for a new entry, the name used for the
    // change, a script that uses the entry through %1/%2, and the usage text expected in the
    // refusal.
    void newChangeDelete_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("useScript");
        QTest::addColumn<QString>("usedBy");
        // Two contractors in the group give the count "kontrahenci: 2".
        QTest::newRow("groups") << "sloSWGKO" << QStringList{"txtNazwa=Hurtownie"} << "Detal"
                                << "INSERT INTO swkon (Indgko, nazwa) VALUES (%1, 'Firma A');"
                                   "INSERT INTO swkon (Indgko, nazwa) VALUES (%1, 'Firma B');"
                                << "kontrahenci: 2";
        // One cash document and one register's start form both use the new payment form, so two
        // kinds of usage are listed.
        QTest::newRow("payment forms")
            << "sloSWFPL" << QStringList{"txtNazwa=Przelew", "cbAutoRozlicz=1"} << "Przelew 14"
            << "INSERT INTO kadok (indrka, Numer, Indfpl) VALUES (1, '1', %1);"
               "INSERT INTO swrka (nazwa, rodzaj, waluta, StartForma) VALUES ('Kasa', 'S', 'PLN', %1);"
            << "dokumenty kasowe: 1, rejestry kasowe: 1";
        // Inddni is typed by the user and becomes the key, here 14.
        QTest::newRow("payment terms") << "sloSWDNI" << QStringList{"txtInddni=14", "txtNazwa=Dwa tygodnie"} << "14 dni"
                                       << "INSERT INTO swkon (Indgko, nazwa, TerDni) VALUES (1, 'Firma', %1);"
                                       << "kontrahenci: 1";
        QTest::newRow("operations")
            << "sloSWOPK" << QStringList{"txtNazwa=Wpłata", "cmbRodzaj=KP"} << "Wpłata własna"
            << "INSERT INTO kadok (indrka, Numer, Indopk) VALUES (1, '1', %1);"
               "INSERT INTO kadok (indrka, Numer, Indopk) VALUES (1, '2', %1);"
               "INSERT INTO swrka (nazwa, rodzaj, waluta, StartOper) VALUES ('Kasa', 'S', 'PLN', %1);"
            << "dokumenty kasowe: 2, rejestry kasowe: 1";
        // The apostrophe in K'1 passes through SqlQuote in runWithKey. The script uses %2, the
        // second key value, for the marker symbol.
        QTest::newRow("markers") << "sloSWWKS" << QStringList{"txtIndwks=K'1", "txtNazwa=Koszty"} << "Koszty różne"
                                 << "INSERT INTO swopk (nazwa, Indwks) VALUES ('Wpłata', %2);"
                                 << "operacje kasowe: 1";
        // The period key is month and year, which fill %1 and %2 as 3 and 2004.
        QTest::newRow("periods") << "sloDBOKO" << QStringList{"txtMiesiac=3", "txtRok=2004", "txtNazwa=Marzec"}
                                 << "Marzec 2004"
                                 << "INSERT INTO karap (indrka, Numer, miesiac, rok) VALUES (1, '1', %1, %2);"
                                 << "raporty kasowe: 1";
    }
    // Runs one scenario on each dictionary: empty state, new entry, change, a delete refused while
    // the entry is in use, then a delete once nothing uses it.
    void newChangeDelete()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, fields);
        QFETCH(QString, newName);
        QFETCH(QString, useScript);
        QFETCH(QString, usedBy);
        SlownikOkno *w = open(window);
        // A reference to the window's description. It stays usable while w is alive.
        const SlownikOpis &d = w->opis();

        // An empty table: nothing shown, the name disabled, nothing to delete.
        QCOMPARE(w->lista()->ListCount(), 0);
        QVERIFY(!w->pole(QStringLiteral("txtNazwa"))->isEnabled());
        QVERIFY(!w->cmdUsun()->isEnabled());

        // New.
        w->cmdNowy()->click();
        // New mode titles the frame "Nowy wpis", and Zapisz stays disabled until a field is
        // edited.
        QCOMPARE(w->fraWlas()->title(), QStringLiteral("Nowy wpis"));
        QVERIFY(w->pole(QStringLiteral("txtNazwa"))->isEnabled());
        QVERIFY(!w->cmdZapisz()->isEnabled());
        for (const QString &f : fields)
            fill(w, f);
        // The textEdited signals from fill are what enable Zapisz here.
        QVERIFY(w->cmdZapisz()->isEnabled());
        w->cmdZapisz()->click();
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(w->fraWlas()->title(), QStringLiteral("Właściwości"));
        QVERIFY(!w->cmdZapisz()->isEnabled());
        QVERIFY(w->cmdUsun()->isEnabled());
        QCOMPARE(w->lista()->ListCount(), 1);
        QVERIFY(w->lista()->Selected());
        // The key is read from the list and the stored row is fetched by it. Each typed value is
        // then compared as text with its column; for example "cbAutoRozlicz=1" expects "1".
        const QVariantList key = shownKey(w);
        auto row = SlownikCzytaj(db(), d, key);
        QVERIFY(row.has_value());
        for (const QString &f : fields) {
            const SlownikPole *p = d.pole(f.section(QLatin1Char('='), 0, 0));
            QCOMPARE(row->value(p->kolumna).toString(), f.section(QLatin1Char('='), 1));
        }
        // The key fields of a shown entry cannot be changed.
        for (const SlownikPole &p : d.pola)
            if (p.klucz)
                QVERIFY(!w->pole(p.kontrolka)->isEnabled());

        // Change.
        fill(w, QStringLiteral("txtNazwa=") + newName);
        QVERIFY(w->cmdZapisz()->isEnabled());
        w->cmdZapisz()->click();
        QVERIFY(!w->cmdZapisz()->isEnabled());
        // The rename is read back by the same key, since key fields cannot be edited on a shown
        // entry.
        QCOMPARE(SlownikCzytaj(db(), d, key)->value(QStringLiteral("nazwa")).toString(), newName);
        // The change updated the existing row; no second row was added.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + d.tabela).toInt(), 1);

        // Delete while still used: refused, naming the rows that use it.
        runWithKey(useScript, key);
        // The refusal names the using tables and their counts, carries the window's title and is
        // answered with Ok.
        m_desktop->expectMessage(QStringLiteral("Nie można usunąć tego wpisu, ponieważ jest jeszcze używany (") + usedBy
                                     + QStringLiteral(")."),
                                 w->windowTitle(), MsgAnswer::Ok);
        w->cmdUsun()->click();
        // Confirms that the expected message was actually shown.
        m_desktop->verifyDone();
        QVERIFY(SlownikCzytaj(db(), d, key).has_value());
        QVERIFY(w->cmdUsun()->isEnabled());

        // Delete when nothing uses it.
        for (const char *t : {"kadok", "karap", "swkon", "swrka", "swopk"})
            if (d.tabela != QLatin1String(t))
                db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        w->cmdUsun()->click();
        // Deleting the only entry leaves an empty list, Usuń disabled and the name field cleared.
        QVERIFY(!SlownikCzytaj(db(), d, key).has_value());
        QCOMPARE(w->lista()->ListCount(), 0);
        QVERIFY(!w->cmdUsun()->isEnabled());
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QString());
        QVERIFY(m_errors.isEmpty());
    }

    // Three rows per dictionary. Yes saves "Nowa" and closes, No closes and keeps "Stara", and
    // Cancel keeps the window open with "Stara" still stored.
    void closingQuestion_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored");
        const QList<QPair<QString, QString>> windows = {
            {"sloSWGKO", "INSERT INTO swgko (nazwa) VALUES ('Stara')"},
            {"sloSWFPL", "INSERT INTO swfpl (nazwa) VALUES ('Stara')"},
            {"sloSWDNI", "INSERT INTO swdni (Inddni, nazwa) VALUES (7, 'Stara')"},
            {"sloSWOPK", "INSERT INTO swopk (nazwa) VALUES ('Stara')"},
            {"sloSWWKS", "INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', 'A', 'Stara')"},
            {"sloDBOKO", "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (5, 2004, 'Stara')"},
        };
        for (const auto &[name, seed] : windows) {
            // addRow formats the row name, for example "sloSWGKO yes".
            QTest::addRow("%s yes", qPrintable(name)) << name << int(MsgAnswer::Yes) << true << "Nowa";
            QTest::addRow("%s no", qPrintable(name)) << name << int(MsgAnswer::No) << true << "Stara";
            QTest::addRow("%s cancel", qPrintable(name)) << name << int(MsgAnswer::Cancel) << false << "Stara";
        }
    }
    // The automatic refresh's tick reads an open dictionary's entries again
    // when another station changed the file, keeping the chosen entry and
    // what the user typed into its fields; without a change it reads only
    // the file's change counter.
    void autoRefreshReadsTheOtherStationsEntries()
    {
        db().execute(QStringLiteral("INSERT INTO swgko (nazwa) VALUES ('Hurtownie')"));
        db().execute(QStringLiteral("INSERT INTO swgko (nazwa) VALUES ('Sklepy')"));
        SlownikOkno *w = open(QStringLiteral("sloSWGKO"));
        QCOMPARE(w->lista()->ListCount(), 2);
        // Chooses the second entry and types a name change into it. The refresh must keep both.
        w->lista()->setListIndex(1);
        const QVariant chosen = w->lista()->Value();
        fill(w, QStringLiteral("txtNazwa=Sklepy detaliczne"));
        RefreshChangedLists(); // the first tick knows no earlier state
        {
            // A separate station inserts "Apteki" into the same file. The scope ends the station
            // before the next tick.
            lumotest::OtherStation other(DaoDatabase()->path(),
                                         QStringLiteral("INSERT INTO swgko (nazwa) VALUES ('Apteki');"), 0);
            QVERIFY2(other.started(), qPrintable(other.output()));
            QVERIFY2(other.finish(), qPrintable(other.output()));
        }
        RefreshChangedLists();
        // The third entry shows up, while the chosen entry and the typed name are kept.
        QCOMPARE(listTexts(w).size(), 3);
        QVERIFY(listTexts(w).contains(QStringLiteral("Apteki")));
        QCOMPARE(w->lista()->Value(), chosen);
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Sklepy detaliczne"));
        lumotest::StatementSteps steps(db());
        RefreshChangedLists();
        for (const auto &run : steps.runs())
            QVERIFY2(run.sql.startsWith(QLatin1String("PRAGMA ")), qPrintable(run.sql));
    }

    void closingQuestion()
    {
        QFETCH(QString, window);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QString, stored);
        // The marker seed uses program LU, the code whose markers the marker window lists when it
        // opens.
        const QHash<QString, QString> seeds = {
            {"sloSWGKO", "INSERT INTO swgko (nazwa) VALUES ('Stara')"},
            {"sloSWFPL", "INSERT INTO swfpl (nazwa) VALUES ('Stara')"},
            {"sloSWDNI", "INSERT INTO swdni (Inddni, nazwa) VALUES (7, 'Stara')"},
            {"sloSWOPK", "INSERT INTO swopk (nazwa) VALUES ('Stara')"},
            {"sloSWWKS", "INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', 'A', 'Stara')"},
            {"sloDBOKO", "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (5, 2004, 'Stara')"},
        };
        db().execute(seeds.value(window));
        SlownikOkno *w = open(window);
        // The single seeded entry is selected on opening and its name is shown.
        QVERIFY(w->lista()->Selected());
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Stara"));
        const QVariantList key = shownKey(w);
        fill(w, QStringLiteral("txtNazwa=Nowa"));
        m_desktop->expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), w->windowTitle(),
                                 MsgAnswer(answer));
        // close() returns false only when the answer is Cancel.
        QCOMPARE(w->close(), closes);
        // Reads back the stored name by the key taken before the edit. Yes stores "Nowa"; No and
        // Cancel leave "Stara".
        QCOMPARE(SlownikCzytaj(db(), w->opis(), key)->value(QStringLiteral("nazwa")).toString(), stored);
        // After Cancel the typed text is still there and the entry is still dirty.
        if (!closes) {
            QVERIFY(w->isVisible());
            QVERIFY(w->cmdZapisz()->isEnabled());
            QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Nowa"));
        }
        QVERIFY(m_errors.isEmpty());
    }

    // Yes with a refused save keeps the window open.
    void closingYesWithRefusedSaveStaysOpen()
    {
        db().execute(QStringLiteral("INSERT INTO swgko (nazwa) VALUES ('Stara')"));
        SlownikOkno *w = open(QStringLiteral("sloSWGKO"));
        auto *name = qobject_cast<QLineEdit *>(w->pole(QStringLiteral("txtNazwa")));
        // Clearing the name makes the entry dirty with an empty required field.
        name->clear();
        QVERIFY(w->cmdZapisz()->isEnabled());
        m_desktop->expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), w->windowTitle(),
                                 MsgAnswer::Yes);
        // Yes tries to save, and the required-field check shows its own message with an empty
        // title.
        m_desktop->expectMessage(QStringLiteral("Wymagane jest wprowadzenie danych do pola [NAZWA GRUPY KONTRAHENTÓW]. "
                                                "Wprowadź dane i spróbuj ponownie."),
                                 QString(), MsgAnswer::Ok);
        // The refused save turns Yes into "stay open", and the change is still pending.
        QVERIFY(!w->close());
        QVERIFY(w->cmdZapisz()->isEnabled());
    }

    // Covers only the three dictionaries whose key is typed: days, marker symbol, and month with
    // year. The label is the one the error reporter receives, the window title followed by
    // ":Zapisz".
    void duplicateKey_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("label");
        QTest::newRow("payment terms") << "sloSWDNI"
                                       << "INSERT INTO swdni (Inddni, nazwa) VALUES (30, 'Miesiąc')"
                                       << QStringList{"txtInddni=30", "txtNazwa=Inny"} << "Terminy płatności:Zapisz";
        QTest::newRow("markers") << "sloSWWKS"
                                 << "INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', 'A', 'Stary')"
                                 << QStringList{"txtIndwks=A", "txtNazwa=Inny"} << "Wyrózniki księgowe:Zapisz";
        QTest::newRow("periods") << "sloDBOKO"
                                 << "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (1, 2005, 'Styczeń')"
                                 << QStringList{"txtMiesiac=1", "txtRok=2005", "txtNazwa=Inny"}
                                 << "Okresy obliczeniowe:Zapisz";
    }
    void duplicateKey()
    {
        QFETCH(QString, window);
        QFETCH(QString, seed);
        QFETCH(QStringList, fields);
        QFETCH(QString, label);
        db().execute(seed);
        SlownikOkno *w = open(window);
        w->cmdNowy()->click();
        for (const QString &f : fields)
            fill(w, f);
        // Saving a key that already exists fails through the error reporter, with exactly one
        // label.
        QVERIFY(!w->Zapisz());
        QCOMPARE(m_errors, QStringList{label});
        // The window stays in new mode, dirty, with the typed name, and the table still holds only
        // the seeded row.
        QVERIFY(w->nowyWpis());
        QVERIFY(w->zmieniony());
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Inny"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + w->opis().tabela).toInt(), 1);
    }

    // A non-numeric day count is refused with a message box, not through the error reporter, and
    // nothing is inserted.
    void nonNumericDaysRefused()
    {
        SlownikOkno *w = open(QStringLiteral("sloSWDNI"));
        w->cmdNowy()->click();
        fill(w, QStringLiteral("txtInddni=dwa"));
        fill(w, QStringLiteral("txtNazwa=Dwa dni"));
        m_desktop->expectMessage(
            QStringLiteral("Pole [Dni płatności] musi zawierać liczbę całkowitą dni (na przykład 14). "
                           "Popraw dane i spróbuj ponownie."),
            QString(), MsgAnswer::Ok);
        QVERIFY(!w->Zapisz());
        QVERIFY(m_errors.isEmpty());
        QVERIFY(w->nowyWpis());
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM swdni")).toInt(), 0);
    }

    // After "Anuluj" in the selection question the list goes back to the
    // entry shown, and "Usuń" deletes that entry, not the one clicked.
    void cancelInSelectionQuestionKeepsShownEntry()
    {
        db().execute(QStringLiteral("INSERT INTO swgko (nazwa) VALUES ('Alfa')"));
        db().execute(QStringLiteral("INSERT INTO swgko (nazwa) VALUES ('Beta')"));
        SlownikOkno *w = open(QStringLiteral("sloSWGKO"));
        // On opening, the window shows the first entry, Alfa.
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Alfa"));
        fill(w, QStringLiteral("txtNazwa=Alfa 2"));
        m_desktop->expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), w->windowTitle(),
                                 MsgAnswer::Cancel);
        // Moving the selection while dirty asks the question, and the queued answer is Cancel.
        w->lista()->setCurrentRow(1); // the user clicks "Beta"
        // Lets the selection change and the question run before the checks.
        QCoreApplication::processEvents();
        // The typed text survives, and the list is back on Alfa.
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Alfa 2"));
        QCOMPARE(w->lista()->Text(), QStringLiteral("Alfa"));
        w->cmdUsun()->click();
        // Usuń removed Alfa, the entry shown, so only Beta is left, and it is then shown.
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swgko")).toString(), QStringLiteral("Beta"));
        QCOMPARE(listTexts(w), QStringList{"Beta"});
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Beta"));
    }

    // The proposal follows the latest period by year and month, not the order of insertion. March
    // 2005 beats December 2004 and gives April 2005, and December 2004 rolls over to January 2005.
    // With no periods nothing is proposed.
    void nextPeriod_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("name");
        QTest::newRow("december") << "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (11, 2004, 'Listopad');"
                                     "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (12, 2004, 'Grudzień');"
                                  << "1"
                                  << "2005"
                                  << "Styczeń";
        QTest::newRow("march") << "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (3, 2005, 'Marzec');"
                                  "INSERT INTO dboko (miesiac, rok, nazwa) VALUES (12, 2004, 'Grudzień');"
                               << "4"
                               << "2005"
                               << "Kwiecień";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
    }
    void nextPeriod()
    {
        QFETCH(QString, seed);
        QFETCH(QString, month);
        QFETCH(QString, year);
        QFETCH(QString, name);
        // The "empty" row has no seed script.
        if (!seed.isEmpty())
            db().executeScript(seed);
        SlownikOkno *w = open(QStringLiteral("sloDBOKO"));
        w->cmdNowy()->click();
        QCOMPARE(text(w, QStringLiteral("txtMiesiac")), month);
        QCOMPARE(text(w, QStringLiteral("txtRok")), year);
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), name);
        // A proposal counts as a change; no proposal leaves the entry clean.
        QCOMPARE(w->cmdZapisz()->isEnabled(), !name.isEmpty());
        if (!name.isEmpty()) {
            w->cmdZapisz()->click();
            // The list value is month and year joined by a dot, for example "1.2005".
            QCOMPARE(w->lista()->Value().toString(), month + QLatin1Char('.') + year);
            QCOMPARE(w->lista()->ListIndex(), 0); // newest first
        }
        QVERIFY(m_errors.isEmpty());
    }

    void leavingMonthNamesThePeriod()
    {
        SlownikOkno *w = open(QStringLiteral("sloDBOKO"));
        w->cmdNowy()->click();
        fill(w, QStringLiteral("txtMiesiac=7"));
        // Emitting LostFocus stands in for leaving the month field. Month 7 proposes the name
        // "Lipiec".
        emit qobject_cast<KvlNumber *>(w->pole(QStringLiteral("txtMiesiac")))->LostFocus();
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Lipiec"));
        // Once the user has typed a name, leaving the month field with 8 keeps "Wakacje".
        fill(w, QStringLiteral("txtNazwa=Wakacje"));
        fill(w, QStringLiteral("txtMiesiac=8"));
        emit qobject_cast<KvlNumber *>(w->pole(QStringLiteral("txtMiesiac")))->LostFocus();
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Wakacje"));
    }

    void markersOfAnotherProgramKeptApart()
    {
        // Programs LU and XD both have a marker "A", and the operation refers to "A".
        db().executeScript(QStringLiteral("INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('LU', 'A', 'Kasa');"
                                          "INSERT INTO swwks (Indprg, Indwks, nazwa) VALUES ('XD', 'A', 'Sprzedaż');"
                                          "INSERT INTO swopk (nazwa, Indwks) VALUES ('Wpłata', 'A');"));
        // The marker window is an OknoWyrozniki. QVERIFY stops the test if the cast fails.
        auto *w = qobject_cast<OknoWyrozniki *>(open(QStringLiteral("sloSWWKS")));
        QVERIFY(w);
        // On opening, only the LU markers are listed.
        QCOMPARE(listTexts(w), QStringList{"A\tKasa"});
        // UstawProgram switches the window to the XD markers and sets the given title.
        w->UstawProgram(QStringLiteral("XD"), QStringLiteral("Wyróżniki księgowe"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Wyróżniki księgowe"));
        QCOMPARE(listTexts(w), QStringList{"A\tSprzedaż"});
        QCOMPARE(text(w, QStringLiteral("txtNazwa")), QStringLiteral("Sprzedaż"));

        // The same symbol under another code does not clash; new ones go under XD.
        w->cmdNowy()->click();
        fill(w, QStringLiteral("txtIndwks=B"));
        fill(w, QStringLiteral("txtNazwa=Zakup"));
        // The new marker is saved under the program the window shows, XD.
        QVERIFY(w->Zapisz());
        QCOMPARE(db().scalar(QStringLiteral("SELECT Indprg FROM swwks WHERE Indwks = 'B'")).toString(),
                 QStringLiteral("XD"));

        // XD's "A" is not the operation's marker (that is LU's): it may go.
        w->lista()->setValue(QStringLiteral("A"));
        w->cmdUsun()->click();
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM swwks WHERE Indprg = 'XD' AND Indwks = 'A'")).toInt(),
                 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM swwks WHERE Indprg = 'LU' AND Indwks = 'A'")).toInt(),
                 1);

        // The menu's way back: this program's markers and the menu's caption.
        SlownikOtworz(QStringLiteral("sloSWWKS"), nullptr);
        // The window takes the menu's caption and lists the LU markers again.
        QCOMPARE(w->windowTitle(), QStringLiteral("Wyróżniki księgowe dokumentów kasowych"));
        QCOMPARE(listTexts(w), QStringList{"A\tKasa"});
        QVERIFY(m_errors.isEmpty());
    }

    // Saving and deleting a marker re-reads the operations window's marker combo.
    void comboFollowsTheDictionary()
    {
        SlownikOkno *ops = open(QStringLiteral("sloSWOPK"));
        auto *combo = qobject_cast<KvlCombo *>(ops->pole(QStringLiteral("cmbIndwks")));
        QVERIFY(combo);
        // The operations window's marker combo does not yet hold K1.
        QVERIFY(!combo->Exists(QStringLiteral("K1")));
        SlownikOkno *markers = open(QStringLiteral("sloSWWKS"));
        markers->cmdNowy()->click();
        fill(markers, QStringLiteral("txtIndwks=K1"));
        fill(markers, QStringLiteral("txtNazwa=Koszty"));
        QVERIFY(markers->Zapisz());
        // Saving the marker adds K1 to the combo of the other open window, and deleting it removes
        // K1 again.
        QVERIFY(combo->Exists(QStringLiteral("K1")));
        markers->cmdUsun()->click();
        QVERIFY(!combo->Exists(QStringLiteral("K1")));
        QVERIFY(m_errors.isEmpty());
    }
};

LUMO_TEST(TstSlownikiOkna)
#include "tst_slownikiokna.moc"
