// Contractors: the save with its group demand and duplicate questions, the
// card protocol (new, correct, the hidden card reused by the list and the
// picker), representatives only on a saved contractor, the mail and web
// buttons, the list's prefix filters and delete, the picker's callback, and
// the import of a Windows-1250 file with good and bad lines.
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "contractors/dokSWKON.h"
#include "engine/contractors/importkon.h"
#include "contractors/karSWKON.h"
#include "engine/contractors/kontrahent.h"
#include "controls/kvlcombo.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/login.h"
#include "core/recordhelpers.h"
#include "core/schema.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listhost.h"
#include "lists/listmodel.h"
#include "lists/listpopup.h"
#include "lists/listwindowbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lumo;
using lumotest::ScriptedDesktop;

namespace {

// Dereferences the session connection that BaseConnect opened in initTestCase, so every helper and
// test below must run only after that connection exists; all writes and reads in this file go
// through it.
Database &db() { return *DaoDatabase(); }

// Inserts one contractor without an Indkon, so the database picks the key, and returns that key;
// the town is always 'Kraków', which the town filter relies on. An empty number or symbol is
// stored as NULL, not as empty text. For example, addKon("Beta", QString()) stores NumIde NULL,
// Indgko 1 and Aktywny 1.
qint64 addKon(const QString &nazwa, const QString &numide, qint64 grupa = 1, bool aktywny = true,
              const QString &symbol = QString())
{
    // The five ? placeholders are bound in the order of the list below: group, name, number,
    // active flag as 1 or 0, symbol.
    db().execute(QStringLiteral("INSERT INTO swkon (Indgko, nazwa, NumIde, Aktywny, symbol, Miejscowosc) "
                                "VALUES (?, ?, ?, ?, ?, 'Kraków')"),
                 {grupa, nazwa, numide.isEmpty() ? QVariant() : QVariant(numide), aktywny ? 1 : 0,
                  symbol.isEmpty() ? QVariant() : QVariant(symbol)});
    // Read straight after the insert on the same connection, so it is the key of the row just
    // added.
    return db().lastInsertId();
}

// Returns the first column of the first row as qint64. Used mostly for counts, but also to read a
// single key, as cardProtocol does for the new contractor.
qint64 count(const QString &sql, const QVariantList &p = {}) { return db().scalar(sql, p).toLongLong(); }

// A stand-in for the cash document: it keeps what the picker hands it.
struct DocumentStandIn : QWidget {
    // Filled by the picker's callback in pickerCallbackFillsDocument; stays 0 until a contractor
    // is handed over.
    qint64 indkon = 0;
    QString nazwa, adres, nip;
    // Counts callback invocations, so a click on an empty picker can be shown to call nothing at
    // all.
    int calls = 0;
};

// The main window's hidden popup menu, as much of it as the lists use.
class PopupHost : public lumo::ListHost {
public:
    // Builds one menu action per command name. The action text is the name without its first five
    // characters, so "mnuRSPopraw" becomes "Popraw", which is the text popupMenuOnTheGrid
    // compares. Names starting with "mnuRSSep" become separators, and the test's recorder skips
    // those.
    PopupHost()
    {
        menu.setObjectName(QStringLiteral("mnuRSlownik"));
        // The menu's own action is registered under the menu's name, next to the command actions.
        items.insert(QStringLiteral("mnuRSlownik"), menu.menuAction());
        for (const char *n :
             {"mnuRSNowy", "mnuRSPopraw", "mnuRSUsun", "mnuRSSep1", "mnuRSSep10", "mnuRSRaport", "mnuRSSep11",
              "mnuRSKasa", "mnuRSDrukuj", "mnuRSSep2", "mnuRSZnajdz", "mnuRSFiltr", "mnuRSSep3", "mnuRSSumuj",
              "mnuRSSep4", "mnuRSZaznacz", "mnuRSKopiuj", "mnuRSSep5", "mnuRSZapisz"}) {
            const QString name = QString::fromLatin1(n);
            QAction *a = menu.addAction(name.mid(5));
            a->setSeparator(name.startsWith(QLatin1String("mnuRSSep")));
            items.insert(name, a);
        }
    }
    // Looks a command up by name; a name not registered yields a null action, which is
    // QHash::value's default.
    QAction *listCommand(const QString &n) override { return items.value(n); }
    // Tool buttons, the active window and the progress bar are absent here, and status or filter
    // updates are ignored, so lists built with this host only get the popup commands.
    QAction *listToolButton(const QString &) override { return nullptr; }
    QWidget *activeListWindow() override { return nullptr; }
    QProgressBar *listProgressBar() override { return nullptr; }
    void setListStatusText(const QString &) override {}
    void setFilterIndicator(bool) override {}

    // Owns the actions that addAction creates; items only points into it, so the host must outlive
    // any list that still uses it.
    QMenu menu;
    QHash<QString, QAction *> items;
};

} // namespace

// Shares one temporary file database for the whole run. init empties it and reseeds it before each
// test, so tests rely on no order between them.
class TstKontrahenci : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Recreated in init for each test: it holds the scripted answers and records the messages,
    // mails and opened addresses that the tests check.
    std::unique_ptr<ScriptedDesktop> m_desktop;
    // Collects "label description" for every reported error. cleanup fails the test if anything
    // landed here, so an unexpected error fails even a test that checks nothing about errors.
    QStringList m_errors;
    // The reporter that was active before init; cleanup puts it back so a later test does not
    // report into a dead lambda.
    ErrorReporterFn m_oldReporter;

private slots:
    // Creates the schema and the admin user through a separate connection. That connection sits in
    // its own block, so it is destroyed before BaseConnect opens the same file. BaseSetUser needs
    // the user 'AD' inserted here.
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("kontrahenci.mdb"));
        {
            OpenOptions o;
            o.create = true;
            // OpenOptions::create lets open make the file, which does not exist yet in the fresh
            // temporary directory.
            auto d = Database::open(path, o);
            SchemaCreate(*d);
            d->execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) "
                                      "VALUES ('AD', 'Kowalski', 'Jan', 1, 1)"));
        }
        QVERIFY(BaseConnect(path, QString(), false, false));
        QVERIFY(BaseSetUser(DaoDatabase(), QStringLiteral("AD")));
    }
    // Deletes any card or picker window still loaded, found by object name, before the connection
    // they read from is closed.
    void cleanupTestCase()
    {
        for (QWidget *w : LoadedWindows())
            if (w->objectName() == QLatin1String("dokSWKON") || w->objectName() == QLatin1String("dajSWKON"))
                delete w;
        BaseDisconnect();
    }
    // Empties representatives, contractors, groups and payment forms, then seeds groups 1 'Hurt'
    // and 2 'Detal' and payment form 1. addKon's default group 1 and the tests using group 2
    // depend on these keys.
    void init()
    {
        for (const char *t : {"swkon", "swpko", "swgko", "swfpl"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        db().execute(QStringLiteral("INSERT INTO swgko (Indgko, nazwa) VALUES (1, 'Hurt'), (2, 'Detal')"));
        db().execute(QStringLiteral("INSERT INTO swfpl (Indfpl, nazwa) VALUES (1, 'Gotówka')"));
        m_errors.clear();
        m_desktop = std::make_unique<ScriptedDesktop>();
        // Reports are turned into text here, so the failure message in cleanup can list them
        // joined by new lines.
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
    }
    // Puts the reporter back and drops the desktop first. Then a card left loaded by a test is
    // closed through BaseChange, which asks nothing, so the next test does not reuse a card with
    // its leftover fields.
    void cleanup()
    {
        setErrorReporter(m_oldReporter);
        m_desktop.reset();
        // FindWindow looks the card up by object name; the cast to dokSWKON assumes that name
        // belongs only to the contractor card.
        if (QWidget *k = FindWindow(QStringLiteral("dokSWKON"))) {
            static_cast<dokSWKON *>(k)->BaseChange(); // leaves without a question
        }
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // ---- the save without a window -------------------------------------

    void saveQuestions_data()
    {
        QTest::addColumn<QString>("opcja");
        QTest::addColumn<QString>("numide");
        QTest::addColumn<QString>("nazwa");
        // Each letter scripts one expected question, in order: "N" the duplicate-number question,
        // "Z" the duplicate-name question. Each is answered with the entry at the same index of
        // answers.
        QTest::addColumn<QStringList>("asked"); // "N" number, "Z" name, each with its answer
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("rows"); // swkon rows after
        // A number and a name nobody has yet: no question is asked, and the insert makes a third
        // row beside the two seeded ones.
        QTest::newRow("new, nothing alike") << "Nowy"
                                            << "999"
                                            << "Inna" << QStringList() << QList<int>() << true << 3;
        // The number matches Alfa's 521; answering No stops the save before the name is even
        // checked, so only one question is scripted and two rows remain.
        QTest::newRow("same number, No") << "Nowy"
                                         << "521"
                                         << "Inna" << QStringList{"N"} << QList<int>{int(MsgAnswer::No)} << false << 2;
        QTest::newRow("same number Yes, same name No")
            << "Nowy"
            << "521"
            << "Alfa O'Hara" << QStringList{"N", "Z"} << QList<int>{int(MsgAnswer::Yes), int(MsgAnswer::No)} << false
            << 2;
        // The lower-case name still draws the name question, so the name match ignores case. Two
        // Yes answers insert the row.
        QTest::newRow("both Yes") << "Nowy"
                                  << "521"
                                  << "alfa o'hara" << QStringList{"N", "Z"}
                                  << QList<int>{int(MsgAnswer::Yes), int(MsgAnswer::Yes)} << true << 3;
        // Beta's number is NULL and the new one is empty, yet only the name question is scripted:
        // an empty number is never compared.
        QTest::newRow("empty number is not looked up")
            << "Nowy"
            << ""
            << "Beta" << QStringList{"Z"} << QList<int>{int(MsgAnswer::Yes)} << true << 3;
        // The key is left at its default "0", so even "Popraw" inserts; saveQuestions then expects
        // the result's opcja to read "Nowy".
        QTest::newRow("Popraw with no key inserts")
            << "Popraw"
            << "521"
            << "Inna" << QStringList{"N"} << QList<int>{int(MsgAnswer::Yes)} << true << 3;
    }
    // Seeds Alfa O'Hara (number 521) and Beta (no number), scripts the questions, and calls
    // KontrahentZapisz directly. Then it checks the saved flag, the row count, and the key written
    // back to k.indkon: the new row's id when saved, "0" when refused. Every shown question must
    // have had button 2, No, as its default.
    void saveQuestions()
    {
        QFETCH(QString, opcja);
        QFETCH(QString, numide);
        QFETCH(QString, nazwa);
        QFETCH(QStringList, asked);
        QFETCH(QList<int>, answers);
        QFETCH(bool, saved);
        QFETCH(int, rows);
        addKon(QStringLiteral("Alfa O'Hara"), QStringLiteral("521"));
        addKon(QStringLiteral("Beta"), QString());
        // An empty title is passed, so only the texts and answers of these questions are compared,
        // not their captions.
        for (int i = 0; i < asked.size(); ++i)
            m_desktop->expectMessage(asked[i] == QLatin1String("N") ? KontrahentTeksty::duplikatNumeru(numide)
                                                                    : KontrahentTeksty::duplikatNazwy(nazwa),
                                     QString(), MsgAnswer(answers[i]));
        KontrahentKarta k;
        k.indgko = 1;
        k.numIde = numide;
        k.nazwa = nazwa;
        const KontrahentZapisWynik w =
            KontrahentZapisz(db(), k, opcja, QStringLiteral("AD"), QDateTime::currentDateTime());
        QCOMPARE(w.zapisano, saved);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), rows);
        if (saved) {
            QCOMPARE(w.opcja, QStringLiteral("Nowy"));
            // The key comes back as text, so the comparison turns lastInsertId into a string.
            QCOMPARE(k.indkon, QString::number(db().lastInsertId()));
        } else {
            QCOMPARE(k.indkon, QStringLiteral("0")); // still a new contractor
        }
        QCOMPARE(m_desktop->messages.size(), asked.size());
        for (const MessageRequest &m : std::as_const(m_desktop->messages))
            QCOMPARE(m.defaultButton, 2); // No
    }

    // A correction that gives Beta Alfa's name and number scripts no question and still writes,
    // leaving two rows. Duplicates are only questioned on an insert.
    void correctionAsksNothing()
    {
        addKon(QStringLiteral("Alfa"), QStringLiteral("521"));
        const qint64 b = addKon(QStringLiteral("Beta"), QStringLiteral("777"));
        KontrahentKarta k;
        // Loads Beta by key first, so the save below works on an existing row and not with the
        // default "0" key.
        QVERIFY(KontrahentCzytaj(db(), b, k));
        k.nazwa = QStringLiteral("Alfa");
        k.numIde = QStringLiteral("521");
        QVERIFY(KontrahentZapisz(db(), k, QStringLiteral("Popraw"), QStringLiteral("AD"), QDateTime::currentDateTime())
                    .zapisano);
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swkon WHERE indkon = ?"), {b}).toString(),
                 QStringLiteral("Alfa"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 2);
    }

    // No group is set, and the group question answered No reports brakGrupy without otworzGrupy
    // and writes nothing. The key, set to an empty string beforehand, stays empty rather than
    // being reset to "0".
    void noGroupAsksAndWritesNothing()
    {
        m_desktop->expectMessage(KontrahentTeksty::brakGrupy(), QString(), MsgAnswer::No);
        KontrahentKarta k;
        k.nazwa = QStringLiteral("Bez grupy");
        k.indkon = QString();
        const KontrahentZapisWynik w =
            KontrahentZapisz(db(), k, QStringLiteral("Nowy"), QStringLiteral("AD"), QDateTime::currentDateTime());
        QVERIFY(!w.zapisano);
        QVERIFY(w.brakGrupy);
        QVERIFY(!w.otworzGrupy);
        QCOMPARE(k.indkon, QString()); // the key box is unchanged
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 0);
    }

    // Checks what the save does to the stored fields. "14 dni" becomes 14.0. The payment term is
    // cut to its first 30 characters. "(brak)" and an unset symbol both become NULL. The user goes
    // into Indoso, and Aktywny reads 1 although the test never sets it.
    void storedFields()
    {
        KontrahentKarta k;
        k.indgko = 2;
        k.nazwa = QStringLiteral("Zakład Łódź");
        k.terDni = QStringLiteral("14 dni");
        k.terPlat = QStringLiteral("od daty otrzymania faktury - przelewem");
        k.symIde = QStringLiteral("(brak)");
        k.poziom = 0;
        QVERIFY(KontrahentZapisz(db(), k, QStringLiteral("Nowy"), QStringLiteral("AD"), QDateTime::currentDateTime())
                    .zapisano);
        // The column order here fixes the indexes 0 to 6 used by the checks below.
        Statement st(db(), QStringLiteral("SELECT TerDni, TerPlat, SymIde, symbol, Indoso, nazwa, Aktywny FROM swkon"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toDouble(), 14.0);
        QCOMPARE(st.value(1).toString(), QStringLiteral("od daty otrzymania faktury - p"));
        QVERIFY(st.value(2).isNull());
        QVERIFY(st.value(3).isNull());
        QCOMPARE(st.value(4).toString(), QStringLiteral("AD"));
        QCOMPARE(st.value(5).toString(), QStringLiteral("Zakład Łódź"));
        QCOMPARE(st.value(6).toInt(), 1);
    }

    // The leading number is read and trailing text ignored; a decimal point is accepted; a value
    // starting with a word, or an empty one, gives 0.
    void terDniValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("days");
        QTest::newRow("number") << "14" << 14.0;
        QTest::newRow("number and word") << "14 dni" << 14.0;
        QTest::newRow("decimal point") << "2.5" << 2.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("word") << "dni 14" << 0.0;
    }
    void terDniValues()
    {
        QFETCH(QString, text);
        QFETCH(double, days);
        QCOMPARE(TerDniWartosc(text), days);
    }

    // ---- the card -------------------------------------------------------

    void cardProtocol()
    {
        // Alfa is inactive and in group 1, Beta active in group 2; the list shows both, so
        // inactive contractors are listed here, unlike in the picker.
        const qint64 a = addKon(QStringLiteral("Alfa"), QStringLiteral("521"), 1, false, QStringLiteral("ALF"));
        const qint64 b = addKon(QStringLiteral("Beta"), QStringLiteral("777"), 2, true, QStringLiteral("BET"));
        karSWKON lista;
        lista.show();
        QCOMPARE(lista.DataSource()->rowCount(), 2);

        // Correct: the card reads the row by its key.
        lista.grid()->setCurrentRow(0);
        // The card reads the current row's key: its Tag becomes "Popraw", Klucz holds Alfa's key
        // as text, and the title uses the symbol, not the name.
        lista.cmdPopraw_Click();
        QPointer<dokSWKON> card = lista.karta();
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->Tag(), QStringLiteral("Popraw"));
        QCOMPARE(card->Klucz(), QString::number(a));
        QCOMPARE(card->windowTitle(), QStringLiteral("Dane kontrahenta: ALF"));
        QCOMPARE(card->txtNazwa->Text(), QStringLiteral("Alfa"));
        QVERIFY(!card->cbAktywny->isChecked());
        QCOMPARE(card->cmbGrupa->Value().toLongLong(), 1);

        // Opening the same contractor again keeps unsaved edits.
        card->txtUlica->setText(QStringLiteral("Długa"));
        // The same contractor asked for again reuses the open card without rereading it, so the
        // street typed just before survives.
        lista.cmdPopraw_Click();
        QCOMPARE(card->txtUlica->text(), QStringLiteral("Długa"));

        // Save: the row is written, the card hides, its key box says "0".
        card->cmdZapisz_Click();
        // A successful save hides the card rather than deleting it, and resets its key box to "0",
        // so the next Nowy or Popraw reuses this object.
        QVERIFY(!card->isVisible());
        QCOMPARE(card->Klucz(), QStringLiteral("0"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT Ulica FROM swkon WHERE indkon = ?"), {a}).toString(),
                 QStringLiteral("Długa"));

        // New on the hidden card: everything empty, the defaults set, the list's group put in.
        lista.cmbGrupa->setValue(2);
        // Nowy on the hidden card clears it, applies the defaults, and copies the list's group
        // filter (2) into the card's group box.
        lista.cmdNowy_Click();
        QCOMPARE(lista.karta(), card.data()); // the same card, reused
        QCOMPARE(card->windowTitle(), QStringLiteral("Nowy kontrahent"));
        QCOMPARE(card->Klucz(), QString());
        QCOMPARE(card->txtNazwa->Text(), QString());
        QCOMPARE(card->txtUlica->text(), QString());
        QVERIFY(card->cbAktywny->isChecked());
        QCOMPARE(card->cmbPoziom->Value().toInt(), 0);
        QCOMPARE(card->cmbTerPlat->currentText(), QStringLiteral("[data]"));
        QCOMPARE(card->cmbGrupa->Value().toLongLong(), 2);
        QCOMPARE(card->tabSWKON->currentIndex(), 0);
        // Without a saved contractor key there is nothing to attach a representative to, so its
        // button stays disabled.
        QVERIFY(!card->cmdPNowy->isEnabled()); // no representative before the first save
        card->txtNazwa->setText(QStringLiteral("Gamma"));
        card->txtSymbol->setText(QStringLiteral("GAM"));
        card->cmdZapisz_Click();
        // count reads the new row's key here; it must exceed Beta's because it was assigned later.
        const qint64 g = count(QStringLiteral("SELECT indkon FROM swkon WHERE nazwa = 'Gamma'"));
        QVERIFY(g > b);
        // After the first save, the card switches to correcting the row it created, and the list's
        // current key follows it.
        QCOMPARE(card->Tag(), QStringLiteral("Popraw"));
        // The list moved to the new row.
        QCOMPARE(lista.biezacyKlucz(), g);

        // New on a visible card keeps the shown contractor as a template.
        lista.cmbGrupa->setValue(QVariant());
        lista.grid()->setCurrentRow(0);
        lista.cmdPopraw_Click();
        const QString shown = card->txtNazwa->Text();
        lista.cmdNowy_Click();
        QCOMPARE(card->txtNazwa->Text(), shown);
        QCOMPARE(card->Klucz(), QString());
        QCOMPARE(card->windowTitle(), QStringLiteral("Nowy kontrahent"));

        // The picker takes the loaded card rather than a second one.
        DocumentStandIn doc;
        // The picker is opened with no filter and a callback that does nothing; opening a row from
        // it must return the already loaded card, not build a second one.
        dajSWKON *picker = WpiszSWKON(&doc, QString(), [](const KontrahentWybrany &) {});
        picker->grid()->setCurrentRow(0);
        picker->cmdPopraw_Click();
        QCOMPARE(picker->karta(), card.data());
        card->BaseChange();
        // BaseChange closes the card and its deletion goes through the event loop, so QTRY_VERIFY
        // polls until the QPointer clears.
        QTRY_VERIFY(!card);
        delete picker;
    }

    // A right click on the contractor list or the picker shows the list popup
    // with the items of its kind, on the clicked row.
    void popupMenuOnTheGrid()
    {
        // Two contractors, so that rows 0 and 1 both exist and a right click on row 1 can be seen
        // to move the current row.
        addKon(QStringLiteral("Alfa"), QStringLiteral("521"));
        addKon(QStringLiteral("Beta"), QStringLiteral("777"));
        PopupHost host;
        // The test host replaces the global one. The scope guard restores the old host and the
        // default popup runner even when a QCOMPARE returns early.
        lumo::ListHost *old = lumo::setListHost(&host);
        auto restore = qScopeGuard([&] {
            lumo::setListHost(old);
            lumo::setPopupExec({});
        });
        QStringList seen;
        // Instead of showing the menu modally, the runner records the visible, non-separator item
        // texts. That is the list of commands offered on that kind of window.
        lumo::setPopupExec([&](QMenu *m) {
            for (QAction *a : m->actions())
                if (a->isVisible() && !a->isSeparator())
                    seen << a->text();
        });
        // Press and release 5 pixels in and 2 pixels below the row's top, inside the grid
        // viewport, which the grid needs to resolve the row.
        auto rightClickRow = [](lumo::ListWindowBase &w, int row) {
            QWidget *vp = w.grid()->viewport();
            const QPoint at(5, w.grid()->rowViewportPosition(row) + 2);
            QTest::mousePress(vp, Qt::RightButton, {}, at);
            QTest::mouseRelease(vp, Qt::RightButton, {}, at);
        };
        karSWKON lista;
        // Sized, shown and exposed first, so rowViewportPosition gives real coordinates.
        lista.resize(600, 400);
        lista.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lista));
        rightClickRow(lista, 1);
        // Raport, Kasa and Sumuj are registered but hidden for this list, so they are absent here.
        QCOMPARE(seen,
                 (QStringList{"Nowy", "Popraw", "Usun", "Drukuj", "Znajdz", "Filtr", "Zaznacz", "Kopiuj", "Zapisz"}));
        QCOMPARE(lista.grid()->currentRow(), 1);

        seen.clear();
        DocumentStandIn doc;
        // The unique_ptr deletes the picker at scope end; it is declared after doc, so it goes
        // before its parent document.
        std::unique_ptr<dajSWKON> picker(WpiszSWKON(&doc, QString(), [](const KontrahentWybrany &) {}));
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
        rightClickRow(*picker, 0);
        // The picker offers only adding, correcting, finding, filtering and saving; delete, print,
        // select and copy are hidden.
        QCOMPARE(seen, (QStringList{"Nowy", "Popraw", "Znajdz", "Filtr", "Zapisz"}));
    }

    // A new card with a group but no name: the required-field message shows, the card stays
    // visible with the typed symbol, and no row is written.
    void failedSaveKeepsCardOpen()
    {
        karSWKON lista;
        lista.show();
        lista.cmdNowy_Click();
        dokSWKON *card = lista.karta();
        card->cmbGrupa->setValue(1);
        card->txtSymbol->setText(QStringLiteral("BEZNAZWY"));
        m_desktop->expectMessage(RecordTexts::requiredField(QStringLiteral("NAZWA KONTRAHENTA")), QString(),
                                 MsgAnswer::Ok);
        card->cmdZapisz_Click();
        QVERIFY(card->isVisible());
        QCOMPARE(card->txtSymbol->text(), QStringLiteral("BEZNAZWY"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 0);
        // Anuluj, Yes, and the save fails again: the card still stays with the edits.
        m_desktop->expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(RecordTexts::requiredField(QStringLiteral("NAZWA KONTRAHENTA")), QString(),
                                 MsgAnswer::Ok);
        card->cmdAnuluj_Click();
        QVERIFY(card->isVisible());
        QCOMPARE(card->txtSymbol->text(), QStringLiteral("BEZNAZWY"));
        // No lets it go.
        m_desktop->expectMessage(QStringLiteral("Dane zostały zmienione. Zapisać zmiany?"), QString(), MsgAnswer::No);
        card->cmdAnuluj_Click();
        QVERIFY(!card->isVisible());
    }

    // Popraw is called without choosing a row, relying on the single contractor being current; a
    // key is loaded, so adding representatives is enabled.
    void representativesNeedSavedContractor()
    {
        const qint64 a = addKon(QStringLiteral("Alfa"), QString());
        karSWKON lista;
        lista.show();
        lista.cmdPopraw_Click();
        dokSWKON *card = lista.karta();
        QVERIFY(card->cmdPNowy->isEnabled());
        card->cmdPNowy_Click();
        card->txtPNazwisko->setText(QStringLiteral("Nowak"));
        card->txtPImie->setText(QStringLiteral("Anna"));
        card->txtPEmail->setText(QStringLiteral("anna@alfa.pl"));
        card->cmdZapisz_Click();
        // Saving with a new representative writes it under Alfa's key and lists it as "surname
        // first name", while the card stays visible.
        QVERIFY(card->isVisible()); // a new representative keeps the card open once more
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swpko WHERE Indkon = ?"), {a}), 1);
        QCOMPARE(card->lstSWPKO->Text(), QStringLiteral("Nowak Anna"));

        // The mail button sends to the address; an option-like address is refused.
        card->txtPEmail_ButtonClick();
        // The mail button goes through the desktop, which records the address instead of sending
        // mail.
        QCOMPARE(m_desktop->mails.size(), 1);
        QCOMPARE(m_desktop->mails[0].to, QStringLiteral("anna@alfa.pl"));
        // An address starting with dashes is refused with a message, and the mail count stays at
        // 1.
        card->txtEmail->setText(QStringLiteral("--attach=/etc/passwd"));
        m_desktop->expectMessage(KontrahentTeksty::zlyAdresMail(), QString(), MsgAnswer::Ok);
        card->txtEmail_ButtonClick();
        QCOMPARE(m_desktop->mails.size(), 1);

        // The procedure refuses a representative without a saved contractor.
        Przedstawiciel p;
        p.nazwisko = QStringLiteral("Sierota");
        m_desktop->expectMessage(KontrahentTeksty::przedstawicielBezKontrahenta(), QString(), MsgAnswer::Ok);
        // A contractor key of 0 is refused with a message before anything is written, so the
        // representatives table keeps its one row.
        QVERIFY(!PrzedstawicielZapisz(db(), 0, p, QStringLiteral("AD"), QDateTime::currentDateTime()));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swpko")), 1);
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://alfa.pl/o-nas"
                               << "https://alfa.pl/o-nas";
        QTest::newRow("www") << "www.alfa.pl"
                             << "http://www.alfa.pl";
        QTest::newRow("old backslashes") << "http:\\\\www.alfa.pl"
                                         << "http://www.alfa.pl";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("program") << "/usr/bin/xterm"
                                 << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("option") << "--help"
                                << "";
    }
    void webAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        // Only the refused cases script a message; for the others, any message shown would go
        // unanswered by the script.
        if (opened.isEmpty())
            m_desktop->expectMessage(KontrahentTeksty::zlyAdresWww(), QString(), MsgAnswer::Ok);
        OtworzStrone(typed);
        // The desktop records opened addresses, so a refusal is proved by an empty list, not just
        // by the message.
        QCOMPARE(m_desktop->opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // ---- the list and the picker ---------------------------------------

    void prefixFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // "al" matches Alfa and Al*fa whatever the case. Digits typed in the name field search the
        // number, so "52" finds only Alfa's 5213.
        QTest::newRow("name prefix, any case") << "txtNazwa"
                                               << "al" << QStringList{"Alfa", "Al*fa"};
        QTest::newRow("digits: the identification number") << "txtNazwa"
                                                           << "52" << QStringList{"Alfa"};
        // The asterisk, quote, bracket, hash and question mark are matched as literal characters.
        // "Al*" misses Alfa, and "?" matches nothing.
        QTest::newRow("asterisk literal") << "txtNazwa"
                                          << "Al*" << QStringList{"Al*fa"};
        QTest::newRow("quote literal") << "txtNazwa"
                                       << "O'H" << QStringList{"O'Hara [#1]"};
        QTest::newRow("bracket and hash literal") << "txtSymbol"
                                                  << "[#" << QStringList{"O'Hara [#1]"};
        QTest::newRow("question mark literal") << "txtNazwa"
                                               << "?" << QStringList();
        // Every contractor from addKon lives in Kraków, so the town prefix "krak" lists all three.
        QTest::newRow("town") << "txtMiejscowosc"
                              << "krak" << QStringList{"Alfa", "Al*fa", "O'Hara [#1]"};
    }
    // The list is never shown; KarRefresh(false) reloads it with the typed filter. Column 6 holds
    // the name, and both lists are sorted because row order is not what is tested.
    void prefixFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        addKon(QStringLiteral("Alfa"), QStringLiteral("5213"));
        addKon(QStringLiteral("Al*fa"), QStringLiteral("777"));
        addKon(QStringLiteral("O'Hara [#1]"), QString(), 2, true, QStringLiteral("[#1]"));
        karSWKON lista;
        lista.findChild<QLineEdit *>(field)->setText(typed);
        lista.KarRefresh(false);
        QStringList got;
        for (int r = 0; r < lista.DataSource()->rowCount(); ++r)
            got << lista.DataSource()->value(r, 6).toString();
        got.sort();
        names.sort();
        QCOMPARE(got, names);
    }

    // Row 1 is Beta. The first delete is answered No and all three rows remain; the second is
    // answered Yes and removes Beta, and the current key moves to Gamma, the following row.
    void deleteAsksAndKeepsPlace()
    {
        addKon(QStringLiteral("Alfa"), QString());
        const qint64 b = addKon(QStringLiteral("Beta"), QString());
        const qint64 c = addKon(QStringLiteral("Gamma"), QString());
        karSWKON lista;
        lista.grid()->setCurrentRow(1);
        m_desktop->expectMessage(QStringLiteral("Kontrahent: Beta zostanie usunięty. Usunąć kontrahenta?"),
                                 QStringLiteral("Komunikat"), MsgAnswer::No);
        lista.cmdUsun_Click();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 3);
        m_desktop->expectMessage(QStringLiteral("Kontrahent: Beta zostanie usunięty. Usunąć kontrahenta?"),
                                 QStringLiteral("Komunikat"), MsgAnswer::Yes);
        lista.cmdUsun_Click();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon WHERE indkon = ?"), {b}), 0);
        QCOMPARE(lista.biezacyKlucz(), c); // the next row took its place
    }

    // The picker filtered by "Hurt" lists only the active Hurtownia Żak. KarSetRow refuses the
    // inactive contractor, so the one click hands over Żak.
    void pickerCallbackFillsDocument()
    {
        addKon(QStringLiteral("Hurtownia Żak"), QStringLiteral("5210"), 1, true, QStringLiteral("ZAK"));
        const qint64 inactive = addKon(QStringLiteral("Hurtownia Stara"), QStringLiteral("5211"), 1, false);
        const qint64 other = addKon(QStringLiteral("Detalista"), QStringLiteral("1111"), 2);
        // addKon takes no address, so postcode, street and number are set afterwards; they give
        // the address "30-001 Kraków, Długa 5".
        db().execute(
            QStringLiteral("UPDATE swkon SET Kod = '30-001', Ulica = 'Długa', Nrdomu = '5' WHERE symbol = 'ZAK'"));
        auto doc = std::make_unique<DocumentStandIn>();
        DocumentStandIn *d = doc.get();
        auto fill = [d](const KontrahentWybrany &k) {
            ++d->calls;
            d->indkon = k.indkon;
            d->nazwa = k.nazwa;
            d->adres = k.adres();
            d->nip = k.numIde;
        };
        // The document is passed as the owner, which is why deleting the document below also
        // removes the picker.
        dajSWKON *p = WpiszSWKON(d, QStringLiteral("Hurt"), fill);
        QVERIFY(p->isVisible());
        QCOMPARE(p->DataSource()->rowCount(), 1); // the inactive one is not listed
        QVERIFY(!p->KarSetRow(inactive));
        p->cmdWpisz_Click();
        QCOMPARE(d->calls, 1);
        QCOMPARE(d->nazwa, QStringLiteral("Hurtownia Żak"));
        QCOMPARE(d->adres, QStringLiteral("30-001 Kraków, Długa 5"));
        QCOMPARE(d->nip, QStringLiteral("5210"));
        // After handing a contractor over, the picker hides.
        QVERIFY(!p->isVisible());

        // Reopened with a group and a row: the same picker, the row made current.
        dajSWKON *again = WpiszSWKON(d, QStringLiteral("D"), fill, 2, other);
        QCOMPARE(again, p);
        QCOMPARE(again->biezacyKlucz(), other);
        again->cmdWpisz_Click();
        QCOMPARE(d->indkon, other);

        // An empty list calls nothing; nor does a picker whose owner is gone.
        dajSWKON *empty = WpiszSWKON(d, QStringLiteral("Nikt"), fill);
        empty->cmdWpisz_Click();
        QCOMPARE(d->calls, 2);
        QPointer<dajSWKON> guard(p);
        // Destroying the document deletes the picker it owns, and the QPointer clears.
        doc.reset();
        QVERIFY(!guard); // owned by the document, gone with it
    }

    // ---- the import -----------------------------------------------------

    void importFixtureFile()
    {
        // Windows-1250 bytes: ł B3, ó F3, ż BF, ś 9C, Ł A3, ą B9, ę EA, Ż AF.
        QByteArray file;
        // This good line carries one field more than the import uses; the extra text after EXT1
        // must not stop it being read.
        file +=
            "\"Hurtownia Z\xb3ota\";\"Z\xb3ota\";SYMBOL12345;30-001;Krak\xf3w;D\xb3uga;5;5213;12 345;;PKO;1234;14 dni;"
            "biuro@zlota.pl;www.zlota.pl;uwagi;EXT1;nadmiarowe\r\n"; // line 1: good
        file += "\r\n";                                              // line 2: empty, skipped
        file += "bez separatora\r\n";                                // line 3: skipped
        file += ";bez nazwy;X\r\n";                                  // line 4: rejected (no name)
        file += "Zak\xb3"
                "ad \x98le;A\r\n"; // line 5: byte 0x98, unreadable
        file += "\xaf"
                "abka \x9cwi\xeaty;\xa3\xb9ka;S2;;;;;;;;;;7\r\n"; // line 6: good, short line
        file += "Bez ko\xf1"
                "ca;B"; // line 7: good, no line end
        // Written in its own block, so the QFile is closed and flushed before it is opened again
        // for reading.
        const QString path = m_dir.filePath(QStringLiteral("import.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The true flag is the differences option named below. The read gives four rows, one
        // unreadable line and two skipped lines (the empty one and the one without a separator),
        // and no error text.
        const ImportOdczyt o = ImportSymulacja(db(), f.readAll(), QStringLiteral(";"), true);
        QVERIFY(o.blad.isEmpty());
        QCOMPARE(o.wiersze.size(), 4);
        QCOMPARE(o.nieczytelne, QList<int>{5});
        QCOMPARE(o.pominiete, 2);

        // Every imported contractor gets group 2, the SymIde text and the user; the importer does
        // not take these from the file.
        ImportParametry par;
        par.indgko = 2;
        par.symIde = QStringLiteral("Regon");
        par.user = QStringLiteral("AD");
        par.now = QDateTime::currentDateTime();
        const ImportWynik w = ImportKontrahenci(db(), o, par);
        QCOMPARE(w.zaimportowane, 3);
        QCOMPARE(w.odrzucone, (QList<int>{4, 5}));
        QCOMPARE(ImportRaport(w), QStringLiteral("Zaimportowano: 3 kontrahentów.\nOdrzucono: 2 wiersze "
                                                 "(wiersze pliku: 4, 5)."));

        Statement st(db(), QStringLiteral("SELECT nazwa, Skrot, symbol, Miejscowosc, Ulica, TerDni, TerPlat, NumZew, "
                                          "Indgko, SymIde, Aktywny, Indfpl, Faks, Www FROM swkon ORDER BY indkon"));
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), QStringLiteral("Hurtownia Złota"));
        QCOMPARE(st.value(1).toString(), QStringLiteral("Złota"));
        QCOMPARE(st.value(2).toString(), QStringLiteral("SYMBOL1234")); // cut to 10
        QCOMPARE(st.value(3).toString(), QStringLiteral("Kraków"));
        QCOMPARE(st.value(4).toString(), QStringLiteral("Długa"));
        QCOMPARE(st.value(5).toDouble(), 14.0); // "14 dni"
        // The file has no payment-term field, yet "[data]" is stored, the same default a new card
        // shows.
        QCOMPARE(st.value(6).toString(), QStringLiteral("[data]"));
        QCOMPARE(st.value(7).toString(), QStringLiteral("EXT1"));
        QCOMPARE(st.value(8).toLongLong(), 2);
        QCOMPARE(st.value(9).toString(), QStringLiteral("Regon"));
        QCOMPARE(st.value(10).toInt(), 1);
        // No payment form is set by the import, so Indfpl stays NULL even though payment form 1
        // exists.
        QVERIFY(st.value(11).isNull());
        QCOMPARE(st.value(12).toString(), QString()); // an empty field: empty text
        QVERIFY(!st.value(12).isNull());
        QCOMPARE(st.value(13).toString(), QStringLiteral("www.zlota.pl"));
        QVERIFY(st.step());
        // The short line still imports: its thirteenth field gives TerDni 7, and the missing
        // fields after it are stored empty.
        QCOMPARE(st.value(0).toString(), QStringLiteral("Żabka święty"));
        QCOMPARE(st.value(1).toString(), QStringLiteral("Łąka"));
        QCOMPARE(st.value(5).toDouble(), 7.0);
        QCOMPARE(st.value(7).toString(), QString()); // Q missing
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toString(), QStringLiteral("Bez końca"));
        QVERIFY(!st.step());

        // With the differences option a second run leaves out EXT1.
        const ImportOdczyt again = ImportSymulacja(db(), file, QStringLiteral(";"), true);
        QCOMPARE(again.istniejace, 1);
        QCOMPARE(again.wiersze.size(), 3);
    }

    // A UTF-8 file is refused whole, with an error mentioning UTF-8 and no rows.
    void importRefusesWhatItCannotRead()
    {
        addKon(QStringLiteral("Stary"), QString());
        // UTF-8 rather than Windows-1250: refused whole, nothing stored.
        const ImportOdczyt utf =
            ImportSymulacja(db(), QStringLiteral("Złota;Z\n").toUtf8(), QStringLiteral(";"), false);
        QVERIFY(utf.blad.contains(QStringLiteral("UTF-8")));
        QVERIFY(utf.wiersze.isEmpty());
        // A database failure in the middle keeps everything as it was, the delete included.
        ImportOdczyt o = ImportSymulacja(db(), QByteArray("Nowy;N\r\nDrugi;D\r\n"), QStringLiteral(";"), false);
        QCOMPARE(o.wiersze.size(), 2);
        db().execute(QStringLiteral("CREATE TRIGGER swkon_refuse BEFORE INSERT ON swkon WHEN NEW.nazwa = 'Drugi' "
                                    "BEGIN SELECT RAISE(ABORT, 'odmowa'); END"));
        ImportParametry par;
        par.indgko = 1;
        par.usunPrzed = true;
        // ImportKontrahenci throws Error on the refused insert; the catch records that it came.
        bool thrown = false;
        try {
            ImportKontrahenci(db(), o, par);
        } catch (const Error &) {
            thrown = true;
        }
        // The trigger is dropped before any assertion, so a failing check cannot leave it behind
        // for the next test.
        db().execute(QStringLiteral("DROP TRIGGER swkon_refuse"));
        QVERIFY(thrown);
        // Only 'Stary' remains: the delete and the first insert were undone together with the
        // failed one.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT nazwa FROM swkon")).toString(), QStringLiteral("Stary"));
    }

    // Ten lines are offered to a callback that answers false once n reaches 3. The read stops with
    // przerwano set and keeps three rows.
    void importStops()
    {
        QByteArray file;
        for (int i = 0; i < 10; ++i)
            file += "Kontrahent " + QByteArray::number(i) + ";K\r\n";
        const ImportOdczyt o = ImportSymulacja(db(), file, QStringLiteral(";"), false, [](int n) { return n < 3; });
        QVERIFY(o.przerwano);
        QCOMPARE(o.wiersze.size(), 3);
    }
};

// The generated moc file is included after this because the Q_OBJECT test class is declared in
// this source file rather than in a header.
LUMO_TEST(TstKontrahenci)
#include "tst_kontrahenci.moc"
