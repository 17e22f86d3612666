// The frame "Rozlicz dokument" of the cash document editor used as a user
// does, through its open list (mouse and keys delivered to the list's view):
// a click or Enter chooses and fills in the amount, the contractor and the
// title; the choices are read when the list opens, never on focus-in; a
// chosen document another station paid or deleted is dropped with what it
// filled in (the user told), so a second "Zapisz" saves nothing; a
// correction keeps its link whoever the contractor is.
#include "common/cashdocsfixture.h"
#include "common/hookguard.h"
#include "common/otherstation.h"
#include "common/rozrachunkifixture.h"
#include "common/scripteddesktop.h"
#include "common/testregistry.h"

#include "cashdocs/dokKADOK.h"
#include "contractors/karSWKON.h"
#include "controls/kvlcombo.h"
#include "controls/kvldate.h"
#include "controls/kvlfields.h"
#include "controls/kvlnumber.h"
#include "controls/windows.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/recordset.h"
#include "core/rowguard.h"
#include "core/session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

using namespace lumo;
using namespace cashdocstest;

namespace {

// Another station (a process of its own) commits this SQL to the file.
bool otherStationCommits(const QString &path, const QString &sql, QString *why)
{
    lumotest::StationSave s;
    s.sql = sql;
    lumotest::OtherStation other(path, s, 1);
    if (!other.started()) {
        *why = other.output();
        return false;
    }
    const lumotest::StationReport r = other.stop();
    *why = r.output;
    return r.ended && r.saved == 1 && r.refused == 0;
}

// The numbers the combo offers, "(brak)" as the empty text.
QStringList offered(const KvlCombo *c)
{
    QStringList out;
    for (int i = 0; i < c->ListCount(); ++i)
        out << c->ItemValue(i).toString();
    return out;
}

// Opens the combo's list with a mouse click on the combo, as the user does.
bool openByMouse(QComboBox *c)
{
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    return QTest::qWaitFor([c] { return c->view()->isVisible(); });
}

// The row of the open list showing the value.
QModelIndex rowOf(QComboBox *c, const QString &value)
{
    const int i = c->findData(value, Qt::UserRole);
    return i < 0 ? QModelIndex() : c->view()->model()->index(i, c->modelColumn(), c->view()->rootIndex());
}

// Chooses the value in the open list: "mysz" clicks its row, "Enter" walks
// to it with the arrow keys from the top and presses Enter.
bool chooseInOpenList(QComboBox *c, const QString &value, const QString &how)
{
    QAbstractItemView *view = c->view();
    const QModelIndex row = rowOf(c, value);
    if (!row.isValid())
        return false;
    if (how == QLatin1String("mysz")) {
        // A release too soon after the list opened belongs to the opening click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at = view->visualRect(row).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < row.row(); ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, how == QLatin1String("Enter") ? Qt::Key_Enter : Qt::Key_Return);
    }
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

// The index of the entry with this value ("" for the empty entry).
int indexOf(const KvlCombo *c, const QString &value)
{
    for (int i = 0; i < c->ListCount(); ++i)
        if (c->ItemValue(i).toString() == value)
            return i;
    return -1;
}

// Opens the combo's list with the mouse and clicks the entry with the value
// ("" for "(brak)").
bool chooseByMouse(KvlCombo *c, const QString &value)
{
    if (!openByMouse(c))
        return false;
    const int i = indexOf(c, value);
    if (i < 0)
        return false;
    QAbstractItemView *view = c->view();
    const QModelIndex row = view->model()->index(i, c->modelColumn(), view->rootIndex());
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QPoint at = view->visualRect(row).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

// One notch of the wheel over the combo, which has the focus (as after Tab):
// up (+1) goes to the entry before, down (-1) to the one after.
bool wheel(QComboBox *c, int notch)
{
    c->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([c] { return c->hasFocus(); }))
        return false;
    const QPoint at = c->rect().center();
    QWheelEvent e(QPointF(at), QPointF(c->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notch), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c, &e);
    return e.isAccepted();
}

// The wheel turned one notch over the combo after the user clicked it and
// closed its list with Escape: the combo keeps the focus the click gave it.
bool clickEscapeWheel(QComboBox *c, int notch)
{
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
    if (!QTest::qWaitFor([c] { return c->view()->isVisible(); }))
        return false;
    QTest::keyClick(c->view(), Qt::Key_Escape);
    if (!QTest::qWaitFor([c] { return !c->view()->isVisible() && c->hasFocus(); }))
        return false;
    const QPoint at = c->rect().center();
    QWheelEvent e(QPointF(at), QPointF(c->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notch), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c, &e);
    return e.isAccepted();
}

// Cash documents of the register that carry a settled document's amount or
// title without its link: what must never be in the file.
QStringList unlinkedSettlements(Rozrachunki &k)
{
    QStringList out;
    Statement st(*k.db, QStringLiteral("SELECT Numer, Dotyczy, Ma FROM kadok WHERE (ZRodzaj IS NULL OR ZRodzaj = '' "
                                       "OR ZNumer IS NULL OR ZNumer = '') AND (Dotyczy LIKE 'FV Nr %' OR "
                                       "ifnull(Ma, Wn) IN (SELECT WartBrutto - ifnull(Zaplacono, 0) FROM fadok) OR "
                                       "ifnull(Ma, Wn) IN (SELECT WartBrutto FROM fadok))"));
    while (st.step())
        out << st.value(0).toString() + QLatin1Char(' ') + st.value(1).toString();
    return out;
}

// The invoice's paid amount and the sum of the cash documents that settle
// it, as "paid = sum": the two must be equal.
QString paidAndSettling(Rozrachunki &k, const char *numer)
{
    const QVariant sum = k.db->scalar(QStringLiteral("SELECT sum(ifnull(Ma, 0) + ifnull(Wn, 0)) FROM kadok WHERE "
                                                     "ZRodzaj = 'SPR' AND ZRejestr = ? AND ZNumer = ?"),
                                      {k.rsp, QString::fromUtf8(numer)});
    return k.zaplacono("SPR", k.rsp, numer) + QStringLiteral(" = ")
           + (sum.isNull() ? QStringLiteral("0") : moneyText(sum));
}

// The contractor picker of the program over the session's connection to
// the fixture's file, for as long as it lives.
struct PickerOverSession {
    lumotest::HookGuard picker{setKontrahentPicker,
                               [](QWidget *owner, qint64 grupa, qint64 indkon, KontrahentWybor chosen) {
                                   WpiszSWKON(
                                       owner, QString(),
                                       [chosen](const KontrahentWybrany &kw) {
                                           KontrahentDokumentu d;
                                           d.indkon = kw.indkon;
                                           d.nazwa = kw.nazwa;
                                           d.kod = kw.kod;
                                           d.miejscowosc = kw.miejscowosc;
                                           d.ulica = kw.ulica;
                                           d.nrdomu = kw.nrdomu;
                                           chosen(d);
                                       },
                                       grupa, indkon);
                               }};
    bool connected = false;
    explicit PickerOverSession(const QString &path) : connected(BaseConnect(path, QString(), false, false)) {}
    ~PickerOverSession()
    {
        delete FindWindow(QStringLiteral("dajSWKON"));
        BaseDisconnect();
    }
};

// Takes the contractor with the key from the picker, by the mouse.
bool takeFromPicker(dokKADOK *w, qint64 indkon)
{
    QTest::mouseClick(w->cmdWpiszKon, Qt::LeftButton);
    auto *p = qobject_cast<dajSWKON *>(FindWindow(QStringLiteral("dajSWKON")));
    if (!p || !p->isVisible() || !p->KarSetRow(indkon))
        return false;
    QTest::mouseClick(p->cmdWpisz, Qt::LeftButton);
    return !p->isVisible() && w->kontrahentLocked();
}

} // namespace

class TstRozliczDokument : public QObject {
    Q_OBJECT
    std::unique_ptr<lumotest::ScriptedDesktop> m_desktop;
    QStringList m_errors;
    ErrorReporterFn m_oldReporter;

    // A new receipt of the register showing the sales register's documents.
    static dokKADOK *receipt(Rozrachunki &k)
    {
        auto *w = new dokKADOK(nullptr, k.db.get(), k.reg);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowExposed(w))
            return w;
        w->txtData->setDate(kDzis);
        w->cmbOperacja->setValue(1);
        w->cmbZRodzaj->setValue(QStringLiteral("SPR"));
        w->cmbZRejestr->setValue(k.rsp);
        return w;
    }

private slots:
    void init()
    {
        m_desktop = std::make_unique<lumotest::ScriptedDesktop>();
        m_errors.clear();
        m_oldReporter = setErrorReporter([this](const QString &label, const AppError &e) {
            m_errors << label + QStringLiteral(": ") + e.description;
        });
    }
    void cleanup()
    {
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<dokKADOK *>(w))
                open << w;
        for (const QPointer<QWidget> &w : open)
            delete w.data();
        m_desktop.reset();
        setErrorReporter(m_oldReporter);
    }

    // The list opened with the mouse shows the documents as the file holds
    // them now (one another station paid meanwhile is gone, a focus-in read
    // nothing), and a click, Enter or Return in it chooses: the amount still
    // to pay, the contractor and the title fill in, the choice outlives the
    // list opened again, closed with Escape and the focus moved on, and the
    // receipt saved pays the invoice.
    void chosenInTheOpenList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("kliknięcie") << "mysz";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Return") << "Return";
    }
    void chosenInTheOpenList()
    {
        QFETCH(QString, how);
        Rozrachunki k;
        QPointer<dokKADOK> w = receipt(k);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(offered(w->cmbZNumer), (QStringList{QString(), "4'/2024", "2/2024", "3/2024"}));
        QString why;
        QVERIFY2(otherStationCommits(
                     k.path, QStringLiteral("UPDATE fadok SET Zaplacono = WartBrutto WHERE Numer = '4''/2024'"), &why),
                 qPrintable(why));
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(w->cmbZNumer, &in);
        QCOMPARE(offered(w->cmbZNumer), (QStringList{QString(), "4'/2024", "2/2024", "3/2024"}));

        QVERIFY(openByMouse(w->cmbZNumer));
        QCOMPARE(offered(w->cmbZNumer), (QStringList{QString(), "2/2024", "3/2024"}));
        QVERIFY(chooseInOpenList(w->cmbZNumer, QStringLiteral("3/2024"), how));
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("3/2024"));
        QCOMPARE(w->cmbZNumer->currentText(), QStringLiteral("3/2024  1230,00  [XYZ]"));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));
        QCOMPARE(w->wybranyIndkon(), 2);
        QCOMPARE(w->txtNazKon->Text(), QStringLiteral("XYZ s.c.\n00-001 Warszawa"));
        QCOMPARE(w->txtDotyczy->currentText(), QStringLiteral("FV Nr 3/2024 z dnia 20.03.2024 - Usługa"));

        // Opened again (the other contractor's invoice still offered: only a
        // contractor from the picker narrows the list), closed with Escape
        // (the editor stays), then the focus elsewhere: still chosen.
        QVERIFY(openByMouse(w->cmbZNumer));
        QCOMPARE(offered(w->cmbZNumer), (QStringList{QString(), "2/2024", "3/2024"}));
        QTest::keyClick(w->cmbZNumer->view(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !w->cmbZNumer->view()->isVisible(); }));
        QTest::mouseClick(w->txtUwagi, Qt::LeftButton);
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("3/2024"));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));
        QVERIFY(w && w->isVisible());

        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(k.rows(), QStringList{"1 2024-03-25 KP 0 +1230 =1230 [] SPR:3/2024"});
        QCOMPARE(k.zaplacono("SPR", k.rsp, "3/2024"), QStringLiteral("1230"));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // The chosen invoice is paid or deleted on another station. Met by the
    // save's refusal or by the list opened again, the choice is dropped and
    // with it the amount, the contractor and the title it filled in, and the
    // user is told; a second "Zapisz" is refused for want of a document and
    // the cash book stays equal to the cash (nothing saved, nothing paid).
    void aDroppedChoiceTakesWhatItFilled_data()
    {
        QTest::addColumn<QString>("inne");
        QTest::addColumn<QString>("road");
        const QString paid = QStringLiteral("UPDATE fadok SET Zaplacono = WartBrutto WHERE Numer = '3/2024'");
        const QString gone = QStringLiteral("DELETE FROM fadok WHERE Numer = '3/2024'");
        QTest::newRow("zapłacony, Zapisz") << paid << "Zapisz";
        QTest::newRow("zapłacony, lista") << paid << "lista";
        QTest::newRow("usunięty, Zapisz") << gone << "Zapisz";
        QTest::newRow("usunięty, lista") << gone << "lista";
    }
    void aDroppedChoiceTakesWhatItFilled()
    {
        QFETCH(QString, inne);
        QFETCH(QString, road);
        Rozrachunki k;
        QPointer<dokKADOK> w = receipt(k);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(openByMouse(w->cmbZNumer));
        QVERIFY(chooseInOpenList(w->cmbZNumer, QStringLiteral("3/2024"), QStringLiteral("mysz")));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));
        w->txtUwagi->setText(QStringLiteral("wpłata w kasie"));

        QString why;
        QVERIFY2(otherStationCommits(k.path, inne, &why), qPrintable(why));
        const QString dropped = ZapisTexts::settledDropped(QStringLiteral("3/2024"));
        if (road == QLatin1String("Zapisz")) {
            const QString refusal = inne.startsWith(QLatin1String("DELETE"))
                                        ? ZapisTexts::settledChanged(RowState::Deleted, QStringLiteral("3/2024"))
                                        : ZapisTexts::settledPaid(QStringLiteral("3/2024"));
            m_desktop->expectMessage(refusal + QStringLiteral("\n\n") + dropped, QString(), MsgAnswer::Ok);
            QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        } else {
            m_desktop->expectMessage(dropped, QString(), MsgAnswer::Ok);
            QVERIFY(openByMouse(w->cmbZNumer));
            QTest::keyClick(w->cmbZNumer->view(), Qt::Key_Escape);
        }
        m_desktop->verifyDone();
        QVERIFY(w && w->isVisible());
        QVERIFY(!w->cmbZNumer->Exists(QStringLiteral("3/2024")));
        QVERIFY(w->cmbZNumer->Value().isNull());
        QVERIFY(w->txtKwota->isNull());
        QCOMPARE(w->txtDotyczy->currentText(), QString());
        QCOMPARE(w->txtNazKon->Text(), QString());
        QCOMPARE(w->wybranyIndkon(), 0);
        QCOMPARE(w->txtUwagi->text(), QStringLiteral("wpłata w kasie")); // the user's own input stays

        // The kind and register stay without a document: said in words.
        m_desktop->expectMessage(ZapisTexts::settledNoDocument(), QString(), MsgAnswer::Ok);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QVERIFY(w && w->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->cmbZNumer));
        QCOMPARE(k.rows(), QStringList());
        // Only the other station's payment (none where it deleted the invoice).
        QCOMPARE(k.zaplacono("SPR", k.rsp, "3/2024"),
                 inne.startsWith(QLatin1String("DELETE")) ? QStringLiteral("Null") : QStringLiteral("1230"));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // Invoice 3/2024 (XYZ, 1230,00) chosen with the mouse, then the user
    // changes something in the frame or around it, through the window's own
    // events, and presses "Zapisz". Whatever the change, the file ends with
    // the receipt linked to the document whose amount and title it carries,
    // or with nothing and a refusal in words, the focus on the field to
    // complete; the user is told once when the choice left the link, and
    // completing the frame then saves the linked receipt.
    void changesAfterChoosing_data()
    {
        QTest::addColumn<QString>("zmiana");
        QTest::addColumn<int>("odlaczenie"); // -1: the link stays
        QTest::addColumn<QString>("odmowa"); // empty: saved
        QTest::addColumn<QString>("pole");   // the focus after the refusal
        QTest::addColumn<QString>("zapis");  // the row saved (at once or when completed)
        const QString zapis3 = QStringLiteral("1 2024-03-25 KP 0 +1230 =1230 [] SPR:3/2024");
        const int rodzaj = int(ZapisTexts::Odlaczenie::Rodzaj), rejestr = int(ZapisTexts::Odlaczenie::Rejestr);
        QTest::newRow("rodzaj myszą") << "rodzaj mysz" << rodzaj << ZapisTexts::settledNoRegister() << "cmbZRejestr"
                                      << zapis3;
        QTest::newRow("rodzaj kółkiem") << "rodzaj kółko" << rodzaj << ZapisTexts::noAmount() << "txtKwota" << zapis3;
        QTest::newRow("rejestr myszą") << "rejestr mysz" << rejestr << ZapisTexts::settledNoDocument() << "cmbZNumer"
                                       << zapis3;
        QTest::newRow("rejestr kółkiem") << "rejestr kółko" << rejestr << ZapisTexts::settledNoDocument() << "cmbZNumer"
                                         << zapis3;
        QTest::newRow("kontrahent wpisany") << "kontrahent wpisany" << -1 << QString() << QString() << zapis3;
        QTest::newRow("numer (brak)") << "numer brak" << int(ZapisTexts::Odlaczenie::Brak)
                                      << ZapisTexts::settledNoDocument() << "cmbZNumer" << zapis3;
        QTest::newRow("kontrahent z kartoteki")
            << "kontrahent kartoteka" << int(ZapisTexts::Odlaczenie::KontrahentWybrany)
            << ZapisTexts::settledNoRegister() << "cmbZRejestr" << zapis3;
        QTest::newRow("numer kółkiem") << "numer kółko" << -1 << QString() << QString()
                                       << QStringLiteral("1 2024-03-25 KP 0 +60 =60 [] SPR:2/2024");
        QTest::newRow("KW myszą") << "dokument mysz" << int(ZapisTexts::Odlaczenie::RodzajDokumentu)
                                  << ZapisTexts::noAmount() << "txtKwota" << QString();
        QTest::newRow("inne stanowisko") << "inne stanowisko" << -1
                                         << ZapisTexts::settledPaid(QStringLiteral("3/2024")) + QStringLiteral("\n\n")
                                                + ZapisTexts::settledDropped(QStringLiteral("3/2024"))
                                         << QString() << QString();
    }
    void changesAfterChoosing()
    {
        QFETCH(QString, zmiana);
        QFETCH(int, odlaczenie);
        QFETCH(QString, odmowa);
        QFETCH(QString, pole);
        QFETCH(QString, zapis);
        Rozrachunki k;
        // A second sales register, after "Sprzedaż" in the list.
        k.db->execute(QStringLiteral("INSERT INTO swrsp (Nazwa, Dokumenty) VALUES ('Sprzedaż detaliczna', 'FV;')"));
        const qint64 rsp2 = k.db->lastInsertId();
        // The contractor picker of the program, over the session's connection.
        QVERIFY(BaseConnect(k.path, QString(), false, false));
        lumotest::HookGuard picker(setKontrahentPicker,
                                   [](QWidget *owner, qint64 grupa, qint64 indkon, KontrahentWybor chosen) {
                                       WpiszSWKON(
                                           owner, QString(),
                                           [chosen](const KontrahentWybrany &kw) {
                                               KontrahentDokumentu d;
                                               d.indkon = kw.indkon;
                                               d.nazwa = kw.nazwa;
                                               d.kod = kw.kod;
                                               d.miejscowosc = kw.miejscowosc;
                                               d.ulica = kw.ulica;
                                               d.nrdomu = kw.nrdomu;
                                               chosen(d);
                                           },
                                           grupa, indkon);
                                   });
        struct Disconnect {
            ~Disconnect()
            {
                delete FindWindow(QStringLiteral("dajSWKON"));
                BaseDisconnect();
            }
        } disconnect;

        QPointer<dokKADOK> w = receipt(k);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(chooseByMouse(w->cmbZNumer, QStringLiteral("3/2024")));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));
        QCOMPARE(w->txtDotyczy->currentText(), QStringLiteral("FV Nr 3/2024 z dnia 20.03.2024 - Usługa"));

        if (odlaczenie >= 0) {
            // The contractor just taken stays in the box: the note names
            // the amount and the title alone.
            ZapisTexts::Wyczyszczone cleared;
            cleared.kontrahent = zmiana != QStringLiteral("kontrahent kartoteka");
            m_desktop->expectMessage(
                ZapisTexts::settledUnlinked(QStringLiteral("3/2024"), ZapisTexts::Odlaczenie(odlaczenie), cleared),
                QString(), MsgAnswer::Ok);
        }
        if (zmiana == QStringLiteral("rodzaj mysz")) {
            QVERIFY(chooseByMouse(w->cmbZRodzaj, QString()));
            // The kind chosen again leaves the register to choose.
            QVERIFY(chooseByMouse(w->cmbZRodzaj, QStringLiteral("SPR")));
        } else if (zmiana == QStringLiteral("rodzaj kółko")) {
            QVERIFY(wheel(w->cmbZRodzaj, +1));
            QVERIFY(w->cmbZRodzaj->Value().isNull());
        } else if (zmiana == QStringLiteral("rejestr mysz")) {
            QVERIFY(chooseByMouse(w->cmbZRejestr, QString::number(rsp2)));
        } else if (zmiana == QStringLiteral("rejestr kółko")) {
            QVERIFY(wheel(w->cmbZRejestr, -1));
            QCOMPARE(w->cmbZRejestr->Value().toLongLong(), rsp2);
        } else if (zmiana == QStringLiteral("kontrahent wpisany")) {
            QTest::mouseClick(w->txtNazKon->viewport(), Qt::LeftButton);
            QTest::keyClick(w->txtNazKon, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(w->txtNazKon, QStringLiteral(" - filia"));
        } else if (zmiana == QStringLiteral("kontrahent kartoteka")) {
            QTest::mouseClick(w->cmdWpiszKon, Qt::LeftButton);
            auto *p = qobject_cast<dajSWKON *>(FindWindow(QStringLiteral("dajSWKON")));
            QVERIFY(p && p->isVisible());
            // The invoice's own contractor.
            QVERIFY(p->KarSetRow(2));
            QTest::mouseClick(p->cmdWpisz, Qt::LeftButton);
            QVERIFY(!p->isVisible());
            QVERIFY(w->kontrahentLocked());
            QCOMPARE(w->wybranyIndkon(), 2);
        } else if (zmiana == QStringLiteral("numer brak")) {
            QVERIFY(chooseByMouse(w->cmbZNumer, QString()));
        } else if (zmiana == QStringLiteral("numer kółko")) {
            QVERIFY(wheel(w->cmbZNumer, +1));
            QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("2/2024"));
        } else if (zmiana == QStringLiteral("dokument mysz")) {
            QVERIFY(chooseByMouse(w->cmbDok, QStringLiteral("KW")));
        } else if (zmiana == QStringLiteral("inne stanowisko")) {
            QString why;
            QVERIFY2(
                otherStationCommits(
                    k.path, QStringLiteral("UPDATE fadok SET Zaplacono = WartBrutto WHERE Numer = '3/2024'"), &why),
                qPrintable(why));
        }
        m_desktop->verifyDone();
        QVERIFY(w && w->isVisible());
        if (odlaczenie >= 0) {
            // What the choice filled in went with it.
            QVERIFY(w->txtKwota->isNull());
            QCOMPARE(w->txtDotyczy->currentText(), QString());
            if (zmiana != QStringLiteral("kontrahent kartoteka")) {
                QCOMPARE(w->txtNazKon->Text(), QString());
                QCOMPARE(w->wybranyIndkon(), 0);
            }
        }

        if (!odmowa.isEmpty())
            m_desktop->expectMessage(odmowa, QString(), MsgAnswer::Ok);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(unlinkedSettlements(k), QStringList());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        if (odmowa.isEmpty()) {
            QCOMPARE(k.rows(), QStringList{zapis});
            QCOMPARE(k.zaplacono("SPR", k.rsp, zapis.endsWith(QLatin1String("2/2024")) ? "2/2024" : "3/2024"),
                     zapis.endsWith(QLatin1String("2/2024")) ? QStringLiteral("60") : QStringLiteral("1230"));
            // A name typed over the invoice's contractor is a typed
            // contractor: no key that names another firm.
            if (zmiana == QStringLiteral("kontrahent wpisany"))
                QCOMPARE(k.db->scalar(QStringLiteral("SELECT ifnull(Indkon, 'Null') || '|' || Nazkon FROM kadok"))
                             .toString(),
                         QStringLiteral("Null|XYZ s.c.\r\n00-001 Warszawa - filia"));
            return;
        }
        QVERIFY(w && w->isVisible());
        // LUMO_SHOTS=<folder>: the window as the user sees it after the refusal.
        if (const QString shots = qEnvironmentVariable("LUMO_SHOTS"); !shots.isEmpty())
            w->grab().save(shots + QLatin1Char('/') + QString::fromUtf8(QTest::currentDataTag()) + ".png");
        QCOMPARE(k.rows(), QStringList());
        if (!pole.isEmpty())
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), pole);
        if (zapis.isEmpty())
            return;

        // Completed by the user: the kind, the register and the document
        // chosen again with the mouse, and "Zapisz" saves the linked receipt.
        if (w->cmbZRodzaj->Value().toString() != QLatin1String("SPR"))
            QVERIFY(chooseByMouse(w->cmbZRodzaj, QStringLiteral("SPR")));
        if (w->cmbZRejestr->Value().toLongLong() != k.rsp)
            QVERIFY(chooseByMouse(w->cmbZRejestr, QString::number(k.rsp)));
        QVERIFY(chooseByMouse(w->cmbZNumer, QStringLiteral("3/2024")));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(k.rows(), QStringList{zapis});
        QCOMPARE(k.zaplacono("SPR", k.rsp, "3/2024"), QStringLiteral("1230"));
        QCOMPARE(unlinkedSettlements(k), QStringList());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // A stored receipt pays XYZ's invoice 3/2024 (1230,00) whole and is
    // corrected. Each road that takes the invoice out of the link (kind,
    // register, "(brak)" as the document, KP to KW, a contractor from the
    // picker and then Delete in the locked box after a click, another
    // station deleting the invoice) empties the stored amount and title
    // (and contractor, unless one was just taken) and says so once; "Zapisz"
    // is then refused in words with the focus on what to complete. Completed
    // by choosing invoice 2/2024, or by typing an amount and a title with
    // kind "(brak)", the save says the link goes before "Zapisać zmiany?",
    // and "Tak" stores it. A remark, or a name typed over the contractor,
    // keeps the link. At every step no cash document carries an invoice's
    // amount or title without its link, and each invoice's paid amount is
    // the sum of the documents that settle it.
    void correctionChanges_data()
    {
        QTest::addColumn<QString>("zmiana");
        QTest::addColumn<QString>("komunikat");   // the note when the link goes; empty: none
        QTest::addColumn<QString>("odmowa");      // empty: saved at once
        QTest::addColumn<QString>("pole");        // the focus after the refusal
        QTest::addColumn<QString>("dokonczenie"); // "2/2024" or "wpisane"
        QTest::addColumn<QString>("zapis");       // the row stored in the end
        using ZT = ZapisTexts::Odlaczenie;
        const auto note = [](ZT why, bool kontrahent = true) {
            ZapisTexts::Wyczyszczone c;
            c.kontrahent = kontrahent;
            return ZapisTexts::settledUnlinked(QStringLiteral("3/2024"), why, c);
        };
        const QString linked3 = QStringLiteral("1 2024-03-25 KP 0 +1230 =1230 [] SPR:3/2024");
        const QString linked2 = QStringLiteral("1 2024-03-25 KP 0 +60 =60 [] SPR:2/2024");
        const QString typedKp = QStringLiteral("1 2024-03-25 KP 0 +500 =500 []");
        QTest::newRow("rodzaj myszą") << "rodzaj mysz" << note(ZT::Rodzaj) << ZapisTexts::settledNoRegister()
                                      << "cmbZRejestr"
                                      << "2/2024" << linked2;
        QTest::newRow("rodzaj kółkiem po Escape")
            << "rodzaj kółko" << note(ZT::Rodzaj) << ZapisTexts::noAmount() << "txtKwota"
            << "wpisane" << typedKp;
        QTest::newRow("rejestr myszą") << "rejestr mysz" << note(ZT::Rejestr) << ZapisTexts::settledNoDocument()
                                       << "cmbZNumer"
                                       << "2/2024" << linked2;
        QTest::newRow("numer (brak)") << "numer brak" << note(ZT::Brak) << ZapisTexts::settledNoDocument()
                                      << "cmbZNumer"
                                      << "wpisane" << typedKp;
        QTest::newRow("KP na KW") << "dokument mysz" << note(ZT::RodzajDokumentu) << ZapisTexts::noAmount()
                                  << "txtKwota"
                                  << "wpisane" << QStringLiteral("1 2024-03-25 KW 0 -500 =-500 []");
        QTest::newRow("kontrahent z kartoteki") << "kontrahent kartoteka" << note(ZT::KontrahentWybrany, false)
                                                << ZapisTexts::settledNoRegister() << "cmbZRejestr"
                                                << "wpisane" << typedKp;
        QTest::newRow("kontrahent z kartoteki usunięty")
            << "kontrahent usunięty" << note(ZT::KontrahentWybrany, false) << ZapisTexts::noAmount() << "txtKwota"
            << "2/2024" << linked2;
        QTest::newRow("faktura usunięta na innym stanowisku")
            << "inne stanowisko" << QString()
            << ZapisTexts::settledChanged(RowState::Deleted, QStringLiteral("3/2024")) + QStringLiteral("\n\n")
                   + ZapisTexts::settledDropped(QStringLiteral("3/2024"))
            << QString() << "wpisane" << typedKp;
        QTest::newRow("uwagi") << "uwagi" << QString() << QString() << QString() << QString() << linked3;
        QTest::newRow("kontrahent wpisany")
            << "kontrahent wpisany" << QString() << QString() << QString() << QString() << linked3;
    }
    void correctionChanges()
    {
        QFETCH(QString, zmiana);
        QFETCH(QString, komunikat);
        QFETCH(QString, odmowa);
        QFETCH(QString, pole);
        QFETCH(QString, dokonczenie);
        QFETCH(QString, zapis);
        Rozrachunki k;
        k.db->execute(QStringLiteral("INSERT INTO swrsp (Nazwa, Dokumenty) VALUES ('Sprzedaż detaliczna', 'FV;')"));
        const qint64 rsp2 = k.db->lastInsertId();
        PickerOverSession picker(k.path);
        QVERIFY(picker.connected);
        {
            // The receipt as the editor stored it when it chose the invoice.
            DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), kDzis, "1230");
            doc.Indkon = 2;
            doc.Nazkon = QStringLiteral("XYZ s.c.\r\n00-001 Warszawa");
            doc.Dotyczy = QStringLiteral("FV Nr 3/2024 z dnia 20.03.2024 - Usługa");
            doc.ZRodzaj = QStringLiteral("SPR");
            doc.ZRejestr = k.rsp;
            doc.ZNumer = QStringLiteral("3/2024");
            ZapisOtoczenie e;
            e.userKey = QStringLiteral("AD");
            QCOMPARE(ZapiszDokumentKasowy(*k.db, doc, e).status, ZapisStatus::Zapisano);
        }
        QCOMPARE(paidAndSettling(k, "3/2024"), QStringLiteral("1230 = 1230"));

        QPointer<dokKADOK> w = new dokKADOK(nullptr, k.db.get(), k.reg);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        {
            Recordset rs(*k.db);
            rs.open(QStringLiteral("SELECT rowid AS rowid, * FROM kadok WHERE indrka = ? AND Numer = '1'"), {k.reg});
            QVERIFY(w->PoprawKADOK(rs));
        }
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("3/2024"));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));
        QTest::mouseClick(w->txtUwagi, Qt::LeftButton);
        QTest::keyClicks(w->txtUwagi, QStringLiteral("poprawka"));

        if (!komunikat.isEmpty())
            m_desktop->expectMessage(komunikat, QString(), MsgAnswer::Ok);
        if (zmiana == QStringLiteral("rodzaj mysz")) {
            QVERIFY(chooseByMouse(w->cmbZRodzaj, QString()));
            QVERIFY(chooseByMouse(w->cmbZRodzaj, QStringLiteral("SPR")));
        } else if (zmiana == QStringLiteral("rodzaj kółko")) {
            QVERIFY(clickEscapeWheel(w->cmbZRodzaj, +1));
            QVERIFY(w->cmbZRodzaj->Value().isNull());
        } else if (zmiana == QStringLiteral("rejestr mysz")) {
            QVERIFY(chooseByMouse(w->cmbZRejestr, QString::number(rsp2)));
        } else if (zmiana == QStringLiteral("numer brak")) {
            QVERIFY(chooseByMouse(w->cmbZNumer, QString()));
        } else if (zmiana == QStringLiteral("dokument mysz")) {
            QVERIFY(chooseByMouse(w->cmbDok, QStringLiteral("KW")));
        } else if (zmiana == QStringLiteral("kontrahent kartoteka")
                   || zmiana == QStringLiteral("kontrahent usunięty")) {
            QVERIFY(takeFromPicker(w, 2));
            QVERIFY(w->txtNazKon->Text().startsWith(QLatin1String("XYZ s.c.\n")));
            if (zmiana == QStringLiteral("kontrahent usunięty")) {
                // Out of the tab order, but a click puts the focus in the
                // locked box, and Delete there clears the contractor.
                QTest::mouseClick(w->txtNazKon->viewport(), Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->txtNazKon));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
                QVERIFY(!w->kontrahentLocked());
                QCOMPARE(w->txtNazKon->Text(), QString());
                QCOMPARE(w->wybranyIndkon(), 0);
                QVERIFY(w->cmbZRodzaj->Value().isNull());
            }
        } else if (zmiana == QStringLiteral("inne stanowisko")) {
            QString why;
            QVERIFY2(otherStationCommits(k.path, QStringLiteral("DELETE FROM fadok WHERE Numer = '3/2024'"), &why),
                     qPrintable(why));
        } else if (zmiana == QStringLiteral("kontrahent wpisany")) {
            QTest::mouseClick(w->txtNazKon->viewport(), Qt::LeftButton);
            QTest::keyClick(w->txtNazKon, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(w->txtNazKon, QStringLiteral(" - filia"));
        }
        m_desktop->verifyDone();
        QVERIFY(w && w->isVisible());
        if (!komunikat.isEmpty()) {
            // What the link filled in went with it.
            QVERIFY(w->txtKwota->isNull());
            QCOMPARE(w->txtDotyczy->currentText(), QString());
            if (!zmiana.startsWith(QLatin1String("kontrahent"))) {
                QCOMPARE(w->txtNazKon->Text(), QString());
                QCOMPARE(w->wybranyIndkon(), 0);
            }
        }

        const QString zapisac = ZapisTexts::confirmChange(QStringLiteral("1"));
        const QString zwolniona = ZapisTexts::settledReleased(QStringLiteral("1"), QStringLiteral("3/2024"))
                                  + QStringLiteral("\n\n") + zapisac;
        m_desktop->expectMessage(odmowa.isEmpty() ? zapisac : odmowa, QString(),
                                 odmowa.isEmpty() ? MsgAnswer::Yes : MsgAnswer::Ok);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(unlinkedSettlements(k), QStringList());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        if (odmowa.isEmpty()) {
            QCOMPARE(k.rows(), QStringList{zapis});
            QCOMPARE(paidAndSettling(k, "3/2024"), QStringLiteral("1230 = 1230"));
            if (zmiana == QStringLiteral("kontrahent wpisany"))
                QCOMPARE(k.db->scalar(QStringLiteral("SELECT ifnull(Indkon, 'Null') || '|' || Nazkon FROM kadok"))
                             .toString(),
                         QStringLiteral("Null|XYZ s.c.\r\n00-001 Warszawa - filia"));
            return;
        }
        // Refused: the stored receipt as it was, the focus where to complete.
        QVERIFY(w && w->isVisible());
        if (const QString shots = qEnvironmentVariable("LUMO_SHOTS"); !shots.isEmpty())
            w->grab().save(shots + QStringLiteral("/poprawa ") + QString::fromUtf8(QTest::currentDataTag()) + ".png");
        QCOMPARE(k.rows(), QStringList{QStringLiteral("1 2024-03-25 KP 0 +1230 =1230 [] SPR:3/2024")});
        if (zmiana != QStringLiteral("inne stanowisko"))
            QCOMPARE(paidAndSettling(k, "3/2024"), QStringLiteral("1230 = 1230"));
        if (!pole.isEmpty())
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), pole);

        // Completed by the user, then "Zapisz", told that 3/2024 is no longer
        // settled, and "Tak".
        if (dokonczenie == QStringLiteral("2/2024")) {
            if (w->cmbZRodzaj->Value().toString() != QLatin1String("SPR"))
                QVERIFY(chooseByMouse(w->cmbZRodzaj, QStringLiteral("SPR")));
            if (w->cmbZRejestr->Value().toLongLong() != k.rsp)
                QVERIFY(chooseByMouse(w->cmbZRejestr, QString::number(k.rsp)));
            QVERIFY(chooseByMouse(w->cmbZNumer, QStringLiteral("2/2024")));
            QCOMPARE(w->txtKwota->amount(), amount("60"));
        } else {
            if (!w->cmbZRodzaj->Value().isNull())
                QVERIFY(chooseByMouse(w->cmbZRodzaj, QString()));
            if (w->cmbOperacja->Value().isNull())
                QVERIFY(chooseByMouse(w->cmbOperacja, QStringLiteral("2")));
            QTest::mouseClick(w->txtKwota, Qt::LeftButton);
            QTest::keyClicks(w->txtKwota, QStringLiteral("500"));
            QTest::mouseClick(w->txtDotyczy, Qt::LeftButton);
            QTest::keyClicks(w->txtDotyczy, QStringLiteral("Zaliczka"));
        }
        m_desktop->expectMessage(zwolniona, QString(), MsgAnswer::Yes);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(k.rows(), QStringList{zapis});
        if (zmiana != QStringLiteral("inne stanowisko"))
            QCOMPARE(paidAndSettling(k, "3/2024"), QStringLiteral("0 = 0"));
        if (dokonczenie == QStringLiteral("2/2024"))
            QCOMPARE(paidAndSettling(k, "2/2024"), QStringLiteral("60 = 60"));
        QCOMPARE(unlinkedSettlements(k), QStringList());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // A kind chosen and nothing more, or a kind and a register: "Zapisz"
    // says what is missing in words and puts the focus there; the amount
    // typed stays, nothing is written.
    void aKindWithoutItsDocumentIsRefusedInWords()
    {
        Rozrachunki k;
        QPointer<dokKADOK> w = new dokKADOK(nullptr, k.db.get(), k.reg);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->txtData->setDate(kDzis);
        w->cmbOperacja->setValue(1);
        QTest::mouseClick(w->txtKwota, Qt::LeftButton);
        QTest::keyClicks(w->txtKwota, QStringLiteral("100"));
        QVERIFY(chooseByMouse(w->cmbZRodzaj, QStringLiteral("SPR")));
        m_desktop->expectMessage(ZapisTexts::settledNoRegister(), QString(), MsgAnswer::Ok);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->cmbZRejestr));
        QVERIFY(chooseByMouse(w->cmbZRejestr, QString::number(k.rsp)));
        // Choosing a register empties the amount: typed again.
        QTest::mouseClick(w->txtKwota, Qt::LeftButton);
        QTest::keyClicks(w->txtKwota, QStringLiteral("100"));
        m_desktop->expectMessage(ZapisTexts::settledNoDocument(), QString(), MsgAnswer::Ok);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->cmbZNumer));
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->txtKwota->amount(), amount("100"));
        QCOMPARE(k.rows(), QStringList());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        // "(brak)" as the kind: a receipt that settles nothing is saved.
        QVERIFY(chooseByMouse(w->cmbZRodzaj, QString()));
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(k.rows(), QStringList{"1 2024-03-25 KP 0 +100 =100 []"});
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }

    // A receipt of contractor ABC paid XYZ's invoice 3/2024 whole. Corrected,
    // its list opened (the invoice paid and of another contractor is offered
    // and stays chosen), closed, the focus moved to "Uwagi" and saved: the
    // link and the invoice's paid amount are kept.
    void aCorrectionKeepsItsLink()
    {
        Rozrachunki k;
        DokumentKasowy doc = k.nowy(QStringLiteral("KP"), QStringLiteral("1"), kDzis, "1230");
        doc.Indkon = 1;
        doc.ZRodzaj = QStringLiteral("SPR");
        doc.ZRejestr = k.rsp;
        doc.ZNumer = QStringLiteral("3/2024");
        ZapisOtoczenie e;
        e.userKey = QStringLiteral("AD");
        QCOMPARE(ZapiszDokumentKasowy(*k.db, doc, e).status, ZapisStatus::Zapisano);
        QCOMPARE(k.zaplacono("SPR", k.rsp, "3/2024"), QStringLiteral("1230"));

        QPointer<dokKADOK> w = new dokKADOK(nullptr, k.db.get(), k.reg);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        {
            Recordset rs(*k.db);
            rs.open(QStringLiteral("SELECT * FROM kadok WHERE indrka = ? AND Numer = '1'"), {k.reg});
            w->PoprawKADOK(rs);
        }
        QCOMPARE(w->wybranyIndkon(), 1);
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("3/2024"));
        QVERIFY(openByMouse(w->cmbZNumer));
        QVERIFY(w->cmbZNumer->Exists(QStringLiteral("3/2024")));
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("3/2024"));
        QTest::keyClick(w->cmbZNumer->view(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !w->cmbZNumer->view()->isVisible(); }));
        QTest::mouseClick(w->txtUwagi, Qt::LeftButton);
        QTest::keyClicks(w->txtUwagi, QStringLiteral("poprawka"));
        QCOMPARE(w->cmbZNumer->Value().toString(), QStringLiteral("3/2024"));
        QCOMPARE(w->txtKwota->amount(), amount("1230"));

        m_desktop->expectMessage(ZapisTexts::confirmChange(QStringLiteral("1")), QString(), MsgAnswer::Yes);
        QTest::mouseClick(w->cmdZapisz, Qt::LeftButton);
        m_desktop->verifyDone();
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT ZNumer FROM kadok WHERE Numer = '1'")).toString(),
                 QStringLiteral("3/2024"));
        QCOMPARE(k.db->scalar(QStringLiteral("SELECT Uwagi FROM kadok WHERE Numer = '1'")).toString(),
                 QStringLiteral("poprawka"));
        QCOMPARE(k.zaplacono("SPR", k.rsp, "3/2024"), QStringLiteral("1230"));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    }
};

LUMO_TEST(TstRozliczDokument)

#include "tst_rozliczdokument.moc"
