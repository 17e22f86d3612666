// The cash report windows over a file with the real schema: the list and the
// editor (the procedures they call: engine/cashreports/tst_raporty.cpp).
#include "cashdocs/karKADOK.h"
#include "cashreports/dokKARAP.h"
#include "cashreports/karKARAP.h"
#include "engine/cashreports/raportkasowy.h"
#include "common/hookguard.h"
#include "controls/kvldate.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/session.h"
#include "lists/listgrid.h"
#include "lists/listmodel.h"
#include "common/raportyfixture.h"
#include "common/schemadb.h"
#include "common/scripteddesktop.h"
#include "common/questionscript.h"
#include "core/rowguard.h"
#include "common/testregistry.h"
#include "core/currency.h"
#include "core/database.h"
#include "core/recordhelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace lumo;
using lumo::MsgAnswer;
using namespace raportytest;

// Each slot connects to the fixture's file with BaseConnect and disconnects at its end. The
// windows live in an inner block, so they are destroyed before the disconnect.
class TstRaportyOkna : public QObject {
    Q_OBJECT
private slots:
    // The list over the file: rows of the register and period, the amount
    // filter, the delete releasing the documents; the editor composing the
    // next report, saving it and the list moving to it.
    void okna()
    {
        // The reports are saved through the procedures straight into the file, before the windows
        // connect to it.
        Kasa k;
        QVERIFY(k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("2"))).zapisano);
        QVERIFY(k.zapisz(k.raport(QStringLiteral("2"), QStringLiteral("3"))).zapisano);
        // BaseConnect opens the fixture's file for the windows. The QVERIFY stops the test before
        // any window is built if it fails.
        QVERIFY(BaseConnect(k.sd.path, QString(), false, false));
        const qint64 reg = k.reg;
        // The working context is pinned to the fixture's register and the period given as 1 and
        // 2024. It is handed to the windows through the setWorkingContext hook, held by g.
        FixedWorkingContext kontekst(reg, 1, 2024);
        lumotest::HookGuard g(lumo::setWorkingContext, &kontekst);
        {
            karKARAP list;
            // RegisterWindow makes the list known to the other windows, so the editor's save can
            // later reach it.
            RegisterWindow(&list);
            ListModel *m = list.DataSource();
            // Both stored reports fall in the pinned register and period, so both appear as rows.
            QCOMPARE(m->rowCount(), 2);
            QCOMPARE(m->cellText(0, 1), QStringLiteral("2")); // newest first
            QCOMPARE(m->cellText(1, 10), QStringLiteral("1 - 2"));
            // The raw 700000 in report 1's row reappears later as the editor's opening balance for
            // the next report.
            QCOMPARE(m->cellText(1, 8), Currency::fromRaw(700000).format(2));

            // The amount is typed with a comma and reads back with a dot after Wybierz, so the
            // filter normalises its input before applying it. Only report 2 matches 120.00.
            list.txtKwota->setText(QStringLiteral("120,00"));
            list.cmdWybierz->click();
            QCOMPARE(list.txtKwota->text(), QStringLiteral("120.00"));
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(m->cellText(0, 1), QStringLiteral("2"));
            // Only the start of the filter description is fixed, since further parts may follow
            // the amount.
            QVERIFY(list.FiltrOpis().startsWith(QStringLiteral("Kwota = 120.00; ")));
            // The amount field is cleared before the number filter is tried, so the single row
            // comes from the number alone.
            list.txtKwota->clear();
            list.txtNumer->setText(QStringLiteral("1"));
            list.cmdWybierz->click();
            QCOMPARE(m->rowCount(), 1);
            // A cleared field sets no filter, so pressing Wybierz with both fields empty brings
            // back both rows.
            list.txtNumer->clear();
            list.cmdWybierz->click();
            QCOMPARE(m->rowCount(), 2);

            // Report 2 is the last one: deleted after the question, its document released.
            list.grid()->setCurrentRow(0);
            {
                // The scripted desktop answers the confirmation Yes. Its text and caption must
                // match exactly, and the script ends with this block.
                lumotest::ScriptedDesktop d;
                d.expectMessage(RaportTexts::deleteConfirm(QStringLiteral("2")), QStringLiteral("Komunikat"),
                                MsgAnswer::Yes);
                list.cmdUsun_Click();
            }
            // k.stan reads the file directly, so this checks what was stored rather than what the
            // list shows.
            QCOMPARE(k.stan(), QStringLiteral("1: 1-2 0/100/30/70 | 1,1,-"));
            QCOMPARE(m->rowCount(), 1);

            // The editor composes the next report over document 3.
            dokKARAP *ed = ShowRaportKasowy(nullptr, &list);
            QCOMPARE(ed->windowTitle(), QStringLiteral("Raport kasowy [Nowy]"));
            // After the delete, document 3 is the one offered: it is both ends of the range and
            // the grid's only row.
            QCOMPARE(ed->cmbNumerod->currentText(), QStringLiteral("3"));
            QCOMPARE(ed->cmbNumerdo->currentText(), QStringLiteral("3"));
            QCOMPARE(ed->gridPoz->rowCount(), 1);
            QCOMPARE(ed->gridPoz->item(0, 2)->text(), QStringLiteral("3"));
            // The opening balance carries report 1's 700000 raw. Adding the 500000 total gives
            // 1200000 as the closing balance.
            QCOMPARE(ed->txtStanPocz->text(), Currency::fromRaw(700000).format(2));
            QCOMPARE(ed->txtRazemMa->text(), Currency::fromRaw(500000).format(2));
            QCOMPARE(ed->txtStanKonc->text(), Currency::fromRaw(1200000).format(2));
            // Number 2 is proposed again because report 2 no longer exists.
            QCOMPARE(ed->txtNumer->text(), QStringLiteral("2"));
            QCOMPARE(ed->txtDataod->date(), QDate(2024, 1, 12));
            ed->txtData->setDate(QDate(2024, 1, 31));
            ed->txtNumer->setText(QStringLiteral("2"));
            // A successful save stores the report, reloads the list to two rows and makes the new
            // report its current row.
            QVERIFY(ed->ZapiszDokument());
            QCOMPARE(k.stan(), QStringLiteral("1: 1-2 0/100/30/70; 2: 3-3 70/50/Null/120 | 1,1,2"));
            QCOMPARE(m->rowCount(), 2);
            QCOMPARE(list.currentNumber(), QStringLiteral("2"));
            delete ed;

            // A refused save keeps the editor's input.
            ed = ShowRaportKasowy(nullptr, &list);
            // No document is left without a report, so the range box is empty and the save is
            // refused with the noDocuments message.
            QCOMPARE(ed->cmbNumerdo->count(), 0);
            ed->txtData->setDate(QDate(2024, 1, 31));
            ed->txtNumer->setText(QStringLiteral("3"));
            {
                lumotest::ScriptedDesktop d;
                d.expectMessage(RaportTexts::noDocuments(), QString(), MsgAnswer::Ok);
                QVERIFY(!ed->ZapiszDokument());
            }
            // The refused save leaves the typed number in place, so the user can retry without
            // retyping.
            QCOMPARE(ed->txtNumer->text(), QStringLiteral("3"));
            delete ed;

            // Report 1 is not the last: its correction keeps its range.
            ed = ShowRaportKasowy(nullptr, &list, QStringLiteral("1"));
            QCOMPARE(ed->windowTitle(), QStringLiteral("Raport kasowy [Poprawa]"));
            // Report 1 keeps its range ending at document 2. The end box is disabled because a
            // later report follows, and the closing balance stays 700000.
            QCOMPARE(ed->cmbNumerdo->currentText(), QStringLiteral("2"));
            QVERIFY(!ed->cmbNumerdo->isEnabled());
            QCOMPARE(ed->gridPoz->rowCount(), 2);
            QCOMPARE(ed->txtStanKonc->text(), Currency::fromRaw(700000).format(2));
            delete ed;
        }
        BaseDisconnect();
    }

    // The cash document list is never looked up by the report windows: it
    // hears the editor's save and the list's delete and shows the report
    // numbers its documents now carry. It goes here under another name, which
    // no look-up by name would find.
    void theDocumentListFollowsTheReports()
    {
        Kasa k;
        QVERIFY(BaseConnect(k.sd.path, QString(), false, false));
        FixedWorkingContext kontekst(k.reg, 1, 2024);
        lumotest::HookGuard g(lumo::setWorkingContext, &kontekst);
        {
            karKADOK docs;
            // The changed object name means only the registration connects this list to the report
            // windows.
            docs.setObjectName(QStringLiteral("karKADOK_drugi"));
            RegisterWindow(&docs);
            karKARAP list;
            RegisterWindow(&list);
            // The helper pairs each row's column 3 with its report number in column 5, joined by
            // spaces. An empty column 5 shows a document carrying no report.
            const auto raporty = [&docs] {
                QStringList r;
                ListModel *m = docs.DataSource();
                for (int i = 0; i < m->rowCount(); ++i)
                    r << m->cellText(i, 3) + QLatin1Char(':') + m->cellText(i, 5);
                return r.join(QLatin1Char(' '));
            };
            // No report exists yet, so every document shows an empty report number. The rows run
            // 3, 2, 1.
            QCOMPARE(raporty(), QStringLiteral("3: 2: 1:"));

            dokKARAP *ed = ShowRaportKasowy(nullptr, &list);
            ed->txtData->setDate(QDate(2024, 1, 31));
            ed->txtNumer->setText(QStringLiteral("1"));
            // Saving report 1 over all three documents stamps each of them with 1. The test itself
            // never asks the document list to reload.
            QVERIFY(ed->ZapiszDokument());
            delete ed;
            QCOMPARE(raporty(), QStringLiteral("3:1 2:1 1:1"));
            QCOMPARE(list.currentNumber(), QStringLiteral("1"));

            list.grid()->setCurrentRow(0);
            {
                lumotest::ScriptedDesktop d;
                d.expectMessage(RaportTexts::deleteConfirm(QStringLiteral("1")), QStringLiteral("Komunikat"),
                                MsgAnswer::Yes);
                list.cmdUsun_Click();
            }
            // After the delete, the list is empty and the documents lose their report number
            // again.
            QCOMPARE(list.DataSource()->rowCount(), 0);
            QCOMPARE(raporty(), QStringLiteral("3: 2: 1:"));
        }
        BaseDisconnect();
    }

    // The editor's save asks the procedure's questions through the door,
    // word for word: No keeps the editor with its input and changes nothing.
    void editorAsksTheSaveQuestions()
    {
        Kasa k;
        QVERIFY(k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("2"))).zapisano);
        QVERIFY(BaseConnect(k.sd.path, QString(), false, false));
        const qint64 reg = k.reg;
        FixedWorkingContext kontekst(reg, 1, 2024);
        lumotest::HookGuard g(lumo::setWorkingContext, &kontekst);
        {
            // before is read from the file, so later checks can prove that a refused save wrote
            // nothing.
            const QString before = k.stan();
            // One scripted desktop serves the whole block and records every message, which the
            // loop at the end inspects.
            lumotest::ScriptedDesktop d;
            // A new report dated before the last report.
            dokKARAP *ed = ShowRaportKasowy(nullptr, nullptr);
            // 20 January lies before the 31.01.2024 named in the question, which is what raises
            // the date question.
            ed->txtData->setDate(QDate(2024, 1, 20));
            ed->txtNumer->setText(QStringLiteral("2"));
            const QString earlier =
                QStringLiteral("Błędna data dokumentu. Ostatni dokument został wystawiony z datą 31.01.2024. "
                               "Zapisanie dokumentu może doprowadzić do utraty spójności rejestru kasowego. Zapisać "
                               "dokument z datą wcześniejszą od daty ostatniego dokumentu?");
            d.expectMessage(earlier, QString(), MsgAnswer::No);
            // Answering No makes the save return false. The number, the date and the file state
            // all stay as they were.
            QVERIFY(!ed->ZapiszDokument());
            QCOMPARE(ed->txtNumer->text(), QStringLiteral("2"));
            QCOMPARE(ed->txtData->date(), QDate(2024, 1, 20));
            QCOMPARE(k.stan(), before);
            // The same question answered Yes lets the same editor save without being reopened.
            d.expectMessage(earlier, QString(), MsgAnswer::Yes);
            QVERIFY(ed->ZapiszDokument());
            delete ed;
            const QString saved = k.stan();
            QVERIFY(saved != before);

            // The correction of report 2 asks before replacing it.
            ed = ShowRaportKasowy(nullptr, nullptr, QStringLiteral("2"));
            const QString replace =
                QStringLiteral("Raport kasowy nr 2 został zmieniony. Zapisać aktualną wersję raportu?");
            d.expectMessage(replace, QString(), MsgAnswer::No);
            QVERIFY(!ed->ZapiszDokument());
            QCOMPARE(k.stan(), saved);
            d.expectMessage(replace, QString(), MsgAnswer::Yes);
            QVERIFY(ed->ZapiszDokument());
            delete ed;

            // Four questions were asked: two about the date and two about replacing. All are
            // Yes/No questions; the replace question defaults to button 1 and the date question to
            // button 2.
            QCOMPARE(d.messages.size(), 4);
            for (const MessageRequest &m : std::as_const(d.messages)) {
                QCOMPARE(m.buttons, MsgButtons::YesNo);
                QCOMPARE(m.icon, MsgIcon::Question);
                QCOMPARE(m.defaultButton, m.text == replace ? 1 : 2);
            }
        }
        BaseDisconnect();
    }

    // Another station's work meets the editor's save: report 1, open for
    // correction, deleted there; report 2, open as a new report, made there
    // over the same document. Both saves are refused with the input kept.
    void anotherStationWasFirst()
    {
        Kasa k;
        QVERIFY(k.zapisz(k.raport(QStringLiteral("1"), QStringLiteral("2"))).zapisano);
        QVERIFY(BaseConnect(k.sd.path, QString(), false, false));
        FixedWorkingContext kontekst(k.reg, 1, 2024);
        lumotest::HookGuard g(lumo::setWorkingContext, &kontekst);
        // A second Database connection on the same file plays the other station, so its changes
        // bypass the windows.
        std::unique_ptr<Database> a = Database::open(k.sd.path);
        {
            lumotest::ScriptedDesktop d;
            dokKARAP *ed = ShowRaportKasowy(nullptr, nullptr, QStringLiteral("1"));
            // The editor is already open on report 1 when the other connection deletes it. An
            // empty string from UsunRaport means the delete went through.
            QCOMPARE(UsunRaport(*a, k.reg, QStringLiteral("1"), RowImage::Unchecked()), QString());
            const QString before = k.stan();
            // The edited remark must survive the refusal that follows.
            ed->txtUwagi->setPlainText(QStringLiteral("Uwagi stanowiska B"));
            d.expectMessage(RowChangedText(RowAction::Save, RowState::Deleted, QStringLiteral("ten raport kasowy")),
                            QString(), MsgAnswer::Ok);
            QVERIFY(!ed->ZapiszDokument());
            // verifyDone checks that the scripted message was actually shown.
            d.verifyDone();
            QCOMPARE(k.stan(), before);
            QCOMPARE(ed->txtUwagi->toPlainText(), QStringLiteral("Uwagi stanowiska B"));
            // A count of zero shows that the refused save did not put report 1 back.
            QCOMPARE(k.db.scalar(QStringLiteral("SELECT count(*) FROM karap")).toLongLong(), 0);
            delete ed;
        }
        {
            lumotest::ScriptedDesktop d;
            dokKARAP *ed = ShowRaportKasowy(nullptr, nullptr);
            ed->txtData->setDate(QDate(2024, 1, 31));
            ed->txtNumer->setText(QStringLiteral("1"));
            RaportOtoczenie env;
            // While the editor holds its new report 1, the other connection saves its own report
            // 1. yesToAll answers every question Yes.
            const RaportWynik w = lumotest::QuestionScript::yesToAll([&](const Answers &ans) {
                return ZapiszRaport(*a, k.raport(QStringLiteral("1"), QStringLiteral("3")), env, ans);
            });
            QVERIFY2(w.zapisano, qPrintable(w.message));
            const QString before = k.stan();
            // The editor's save then meets the report made elsewhere and is refused, keeping the
            // typed number.
            d.expectMessage(RaportTexts::madeElsewhere(QStringLiteral("1")), QString(), MsgAnswer::Ok);
            QVERIFY(!ed->ZapiszDokument());
            d.verifyDone();
            QCOMPARE(k.stan(), before);
            QCOMPARE(ed->txtNumer->text(), QStringLiteral("1"));
            delete ed;
        }
        BaseDisconnect();
    }
};

// LUMO_TEST registers the class with the test registry. The moc include supplies the Q_OBJECT code
// for a class defined in a .cpp file.
LUMO_TEST(TstRaportyOkna)
#include "tst_raportyokna.moc"
