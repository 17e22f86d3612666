// The contractor windows: the card protocol (new, correct, the hidden card
// reused by the list and the picker), the card's save asking the group and
// duplicate questions through the door, representatives only on a saved
// contractor, the mail and web buttons, the list's prefix filters and delete,
// and the picker's callback. The procedures under them:
// engine/contractors/tst_kontrahenci.cpp.
#include "common/busystatements.h"
#include "common/scripteddesktop.h"
#include "common/kontrahencifixture.h"
#include "common/testregistry.h"

#include "contractors/dokSWKON.h"
#include "contractors/karSWKON.h"
#include "engine/contractors/kontrahent.h"
#include "controls/kvlcombo.h"
#include "controls/kvlfields.h"
#include "controls/kvllist.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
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
using namespace kontrahencitest;
using lumotest::ScriptedDesktop;

namespace {

// A stand-in for the cash document: it keeps what the picker hands it.
struct DocumentStandIn : QWidget {
    qint64 indkon = 0;
    QString nazwa, adres, nip;
    int calls = 0;
};

// The main window's hidden popup menu, as much of it as the lists use.
class PopupHost : public lumo::ListHost {
public:
    PopupHost()
    {
        menu.setObjectName(QStringLiteral("mnuRSlownik"));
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
    QAction *listCommand(const QString &n) override { return items.value(n); }
    QAction *listToolButton(const QString &) override { return nullptr; }
    QWidget *activeListWindow() override { return nullptr; }
    QProgressBar *listProgressBar() override { return nullptr; }
    void setListStatusText(const QString &) override {}
    void setFilterIndicator(bool) override {}

    QMenu menu;
    QHash<QString, QAction *> items;
};

} // namespace

class TstKontrahenciOkna : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    QStringList m_errors;
    ErrorReporterFn m_oldReporter;

private slots:
    void initTestCase() { QVERIFY(ConnectNewBase(m_dir.filePath(QStringLiteral("kontrahenci.mdb")))); }
    void cleanupTestCase()
    {
        for (QWidget *w : LoadedWindows())
            if (w->objectName() == QLatin1String("dokSWKON") || w->objectName() == QLatin1String("dajSWKON"))
                delete w;
        BaseDisconnect();
    }
    void init()
    {
        ResetTables();
        m_errors.clear();
        m_desktop = std::make_unique<ScriptedDesktop>();
        m_oldReporter = setErrorReporter(
            [this](const QString &label, const AppError &e) { m_errors << label + QLatin1Char(' ') + e.description; });
    }
    void cleanup()
    {
        // After every action of a test, windows open or not, nothing reads on.
        LUMO_VERIFY_NOTHING_BUSY();
        setErrorReporter(m_oldReporter);
        m_desktop.reset();
        if (QWidget *k = FindWindow(QStringLiteral("dokSWKON"))) {
            static_cast<dokSWKON *>(k)->BaseChange(); // leaves without a question
        }
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // ---- the card -------------------------------------------------------

    void cardProtocol()
    {
        const qint64 a = addKon(QStringLiteral("Alfa"), QStringLiteral("521"), 1, false, QStringLiteral("ALF"));
        const qint64 b = addKon(QStringLiteral("Beta"), QStringLiteral("777"), 2, true, QStringLiteral("BET"));
        karSWKON lista;
        lista.show();
        QCOMPARE(lista.DataSource()->rowCount(), 2);

        // Correct: the card reads the row by its key.
        lista.grid()->setCurrentRow(0);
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
        lista.cmdPopraw_Click();
        QCOMPARE(card->txtUlica->text(), QStringLiteral("Długa"));

        // Save: the row is written, the card hides, its key box says "0".
        card->cmdZapisz_Click();
        QVERIFY(!card->isVisible());
        QCOMPARE(card->Klucz(), QStringLiteral("0"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT Ulica FROM swkon WHERE indkon = ?"), {a}).toString(),
                 QStringLiteral("Długa"));

        // New on the hidden card: everything empty, the defaults set, the list's group put in.
        lista.cmbGrupa->setValue(2);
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
        QVERIFY(!card->cmdPNowy->isEnabled()); // no representative before the first save
        card->txtNazwa->setText(QStringLiteral("Gamma"));
        card->txtSymbol->setText(QStringLiteral("GAM"));
        card->cmdZapisz_Click();
        const qint64 g = count(QStringLiteral("SELECT indkon FROM swkon WHERE nazwa = 'Gamma'"));
        QVERIFY(g > b);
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
        dajSWKON *picker = WpiszSWKON(&doc, QString(), [](const KontrahentWybrany &) {});
        picker->grid()->setCurrentRow(0);
        picker->cmdPopraw_Click();
        QCOMPARE(picker->karta(), card.data());
        card->BaseChange();
        QTRY_VERIFY(!card);
        delete picker;
    }

    // A right click on the contractor list or the picker shows the list popup
    // with the items of its kind, on the clicked row.
    void popupMenuOnTheGrid()
    {
        addKon(QStringLiteral("Alfa"), QStringLiteral("521"));
        addKon(QStringLiteral("Beta"), QStringLiteral("777"));
        PopupHost host;
        lumo::ListHost *old = lumo::setListHost(&host);
        auto restore = qScopeGuard([&] {
            lumo::setListHost(old);
            lumo::setPopupExec({});
        });
        QStringList seen;
        lumo::setPopupExec([&](QMenu *m) {
            for (QAction *a : m->actions())
                if (a->isVisible() && !a->isSeparator())
                    seen << a->text();
        });
        auto rightClickRow = [](lumo::ListWindowBase &w, int row) {
            QWidget *vp = w.grid()->viewport();
            const QPoint at(5, w.grid()->rowViewportPosition(row) + 2);
            QTest::mousePress(vp, Qt::RightButton, {}, at);
            QTest::mouseRelease(vp, Qt::RightButton, {}, at);
        };
        karSWKON lista;
        lista.resize(600, 400);
        lista.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lista));
        rightClickRow(lista, 1);
        QCOMPARE(seen,
                 (QStringList{"Nowy", "Popraw", "Usun", "Drukuj", "Znajdz", "Filtr", "Zaznacz", "Kopiuj", "Zapisz"}));
        QCOMPARE(lista.grid()->currentRow(), 1);

        seen.clear();
        DocumentStandIn doc;
        std::unique_ptr<dajSWKON> picker(WpiszSWKON(&doc, QString(), [](const KontrahentWybrany &) {}));
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
        rightClickRow(*picker, 0);
        QCOMPARE(seen, (QStringList{"Nowy", "Popraw", "Znajdz", "Filtr", "Zapisz"}));
    }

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
        // The save only returns the table's refusal; the card shows it once the work is over.
        QCOMPARE(m_desktop->messages.last().owner, static_cast<QWidget *>(card));
        QVERIFY(!db().inTransaction());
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
        QVERIFY(card->isVisible()); // a new representative keeps the card open once more
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swpko WHERE Indkon = ?"), {a}), 1);
        QCOMPARE(card->lstSWPKO->Text(), QStringLiteral("Nowak Anna"));

        // The mail button sends to the address; an option-like address is refused.
        card->txtPEmail_ButtonClick();
        QCOMPARE(m_desktop->mails.size(), 1);
        QCOMPARE(m_desktop->mails[0].to, QStringLiteral("anna@alfa.pl"));
        card->txtEmail->setText(QStringLiteral("--attach=/etc/passwd"));
        m_desktop->expectMessage(KontrahentTexts::zlyAdresMail(), QString(), MsgAnswer::Ok);
        card->txtEmail_ButtonClick();
        QCOMPARE(m_desktop->mails.size(), 1);
        QCOMPARE(m_desktop->messages.last().icon, MsgIcon::Exclamation);

        // The web button opens http and https pages only.
        card->txtWww->setText(QStringLiteral("www.alfa.pl"));
        card->txtWww_ButtonClick();
        QCOMPARE(m_desktop->opened, QStringList{QStringLiteral("http://www.alfa.pl")});
        card->txtWww->setText(QStringLiteral("file:///etc/passwd"));
        m_desktop->expectMessage(QStringLiteral("Otworzyć można tylko stronę o adresie http:// lub https://."),
                                 QString(), MsgAnswer::Ok);
        card->txtWww_ButtonClick();
        QCOMPARE(m_desktop->opened.size(), 1);

        // A new contractor has no representative yet: "Nowy" there is refused.
        lista.cmdNowy_Click();
        QCOMPARE(card->Klucz(), QString());
        m_desktop->expectMessage(QStringLiteral("Przedstawiciela można dodać tylko do zapisanego kontrahenta. "
                                                "Zapisz najpierw kontrahenta."),
                                 QString(), MsgAnswer::Ok);
        card->cmdPNowy_Click();
        QCOMPARE(m_desktop->messages.last().icon, MsgIcon::Information);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swpko")), 1);
    }

    // The card's save asks the procedure's questions through the door, in
    // order, word for word; No keeps the card open with the input.
    void cardAsksTheSaveQuestions()
    {
        addKon(QStringLiteral("Alfa"), QStringLiteral("521"));
        karSWKON lista;
        lista.show();
        lista.cmdNowy_Click();
        dokSWKON *card = lista.karta();
        card->cmbGrupa->setValue(QVariant());
        card->txtNazwa->setText(QStringLiteral("Alfa"));
        card->txtNumIde->setText(QStringLiteral("521"));
        m_desktop->expectMessage(QStringLiteral("Brak danych w polu Grupa kontrahenta. Dane te pochodzą ze "
                                                "słownika. Chcesz teraz edytować słownik?"),
                                 QString(), MsgAnswer::No);
        card->cmdZapisz_Click();
        QVERIFY(card->isVisible());
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 1);

        card->cmbGrupa->setValue(1);
        const QString number = QStringLiteral("Kontrahent o podanym numerze identyfikacyjnym: 521 istnieje w bazie "
                                              "danych. Zapisać kontrahenta?");
        const QString name =
            QStringLiteral("Kontrahent o podanej nazwie: Alfa istnieje w bazie danych. Zapisać kontrahenta?");
        m_desktop->expectMessage(number, QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(name, QString(), MsgAnswer::No);
        card->cmdZapisz_Click();
        QVERIFY(card->isVisible());
        QCOMPARE(card->txtNazwa->Text(), QStringLiteral("Alfa"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon")), 1);
        const QList<MessageRequest> &asked = m_desktop->messages;
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[0].defaultButton, 1);
        QCOMPARE(asked[1].defaultButton, 2);
        QCOMPARE(asked[2].defaultButton, 2);
        for (const MessageRequest &m : asked) {
            QCOMPARE(m.buttons, MsgButtons::YesNo);
            QCOMPARE(m.icon, MsgIcon::Question);
            QCOMPARE(m.owner, static_cast<QWidget *>(card));
        }

        m_desktop->expectMessage(number, QString(), MsgAnswer::Yes);
        m_desktop->expectMessage(name, QString(), MsgAnswer::Yes);
        card->cmdZapisz_Click();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM swkon WHERE nazwa = 'Alfa'")), 2);
        QCOMPARE(card->Tag(), QStringLiteral("Popraw"));
    }

    // ---- the list and the picker ---------------------------------------

    void prefixFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("name prefix, any case") << "txtNazwa"
                                               << "al" << QStringList{"Alfa", "Al*fa"};
        QTest::newRow("digits: the identification number") << "txtNazwa"
                                                           << "52" << QStringList{"Alfa"};
        QTest::newRow("asterisk literal") << "txtNazwa"
                                          << "Al*" << QStringList{"Al*fa"};
        QTest::newRow("quote literal") << "txtNazwa"
                                       << "O'H" << QStringList{"O'Hara [#1]"};
        QTest::newRow("bracket and hash literal") << "txtSymbol"
                                                  << "[#" << QStringList{"O'Hara [#1]"};
        QTest::newRow("question mark literal") << "txtNazwa"
                                               << "?" << QStringList();
        QTest::newRow("town") << "txtMiejscowosc"
                              << "krak" << QStringList{"Alfa", "Al*fa", "O'Hara [#1]"};
    }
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

    // The picker sorts the contractors' names in Polish at a click on
    // their caption, as one sorted reading with COLLATE PL: "Ąb" after
    // "Ab", "Ł" after "L", "Ż" after "Ź", case ignored, a name missing first
    // going up and last going down.
    void pickerSortsNamesInPolish()
    {
        for (const char *n : {"Zenon", "żaneta", "Ab", "Łukasz", "ćma", "Lukasz", "Ąb", "Cma", "Źdźbło", "ab"})
            addKon(QString::fromUtf8(n), QString());
        db().execute(QStringLiteral("INSERT INTO swkon (Indgko, nazwa, Aktywny) VALUES (2, NULL, 1)"));
        auto doc = std::make_unique<DocumentStandIn>();
        dajSWKON *p = WpiszSWKON(doc.get(), QString(), [](const KontrahentWybrany &) {});
        QVERIFY(p);
        const int name = 4;
        QCOMPARE(p->DataSource()->caption(name), QStringLiteral("Nazwa kontrahenta"));
        p->setOrder(QStringLiteral("1"));
        const QStringList up{"", "Ab", "ab", "Ąb", "Cma", "ćma", "Lukasz", "Łukasz", "Zenon", "Źdźbło", "żaneta"};
        const QStringList down{"żaneta", "Źdźbło", "Zenon", "Łukasz", "Lukasz", "ćma", "Cma", "Ąb", "ab", "Ab", ""};
        for (const QStringList &want : {up, down}) {
            p->headerClicked(name, false);
            ListModel *m = p->DataSource();
            QStringList shown;
            for (int r = 0; r < m->totalRows(); ++r)
                shown << m->cellText(r, name);
            QCOMPARE(shown, want);
        }
        LUMO_VERIFY_NOTHING_BUSY();
    }

    void pickerCallbackFillsDocument()
    {
        addKon(QStringLiteral("Hurtownia Żak"), QStringLiteral("5210"), 1, true, QStringLiteral("ZAK"));
        const qint64 inactive = addKon(QStringLiteral("Hurtownia Stara"), QStringLiteral("5211"), 1, false);
        const qint64 other = addKon(QStringLiteral("Detalista"), QStringLiteral("1111"), 2);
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
        dajSWKON *p = WpiszSWKON(d, QStringLiteral("Hurt"), fill);
        QVERIFY(p->isVisible());
        QCOMPARE(p->DataSource()->rowCount(), 1); // the inactive one is not listed
        LUMO_VERIFY_NOTHING_BUSY();
        QVERIFY(!p->KarSetRow(inactive));
        p->cmdWpisz_Click();
        QCOMPARE(d->calls, 1);
        QCOMPARE(d->nazwa, QStringLiteral("Hurtownia Żak"));
        QCOMPARE(d->adres, QStringLiteral("30-001 Kraków, Długa 5"));
        QCOMPARE(d->nip, QStringLiteral("5210"));
        QVERIFY(!p->isVisible());

        // Reopened with a group and a row: the same picker, the row made current.
        dajSWKON *again = WpiszSWKON(d, QStringLiteral("D"), fill, 2, other);
        QCOMPARE(again, p);
        QCOMPARE(again->biezacyKlucz(), other);
        LUMO_VERIFY_NOTHING_BUSY();
        again->cmdWpisz_Click();
        QCOMPARE(d->indkon, other);

        // An empty list calls nothing; nor does a picker whose owner is gone.
        dajSWKON *empty = WpiszSWKON(d, QStringLiteral("Nikt"), fill);
        empty->cmdWpisz_Click();
        QCOMPARE(d->calls, 2);
        QPointer<dajSWKON> guard(p);
        doc.reset();
        QVERIFY(!guard); // owned by the document, gone with it
    }
};

LUMO_TEST(TstKontrahenciOkna)
#include "tst_kontrahenciokna.moc"
