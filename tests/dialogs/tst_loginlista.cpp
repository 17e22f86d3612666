// The login list as the program shows it at start: the row shown chosen is
// the one OK logs in with, also after the window became active again (a
// click on a window that is not active activates it first, which fills the
// list anew).
#include "common/testregistry.h"
#include "core/login.h"
#include "core/scrambler.h"
#include "dialogs/logindialogs.h"
#include "common/loginfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace lumo;
using namespace lumotest;

namespace {

// Runs step on the modal dialog of type T once it is shown and active (the
// first window of a process becomes active a little after it is shown).
template <class T>
void whenShown(std::function<void(T &)> step)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step, tries] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
            d && d->isVisible() && d->isActiveWindow()) {
            timer->stop();
            timer->deleteLater();
            step(*d);
        } else if (++*tries > 250) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The window becomes active again, as a click on it does when it is not.
void reactivate(QWidget &w)
{
    QEvent off(QEvent::WindowDeactivate);
    QApplication::sendEvent(&w, &off);
    QEvent on(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &on);
}

QString chosenKey(const dlgUserLista &l)
{
    const QListWidgetItem *item = l.lstUzyt->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

} // namespace

class TstLoginLista : public QObject {
    Q_OBJECT
private slots:
    void init() { SetRememberedLoginPassword(QString()); }

    // No user remembered: the first row is chosen, and one click on OK,
    // which first makes the window active, logs in with it.
    void okOnThePreselectedRow_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no user remembered") << ""
                                            << "AD";
        QTest::newRow("a user who is gone") << "ZZ"
                                            << "AD";
        QTest::newRow("the remembered user") << "JK"
                                             << "JK";
    }
    void okOnThePreselectedRow()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, expected);
        LoginFixture f;
        RecordingHooks hooks;
        f.addUser(QStringLiteral("AD"), QStringLiteral("Administrator"), QStringLiteral("Programu"), true, true);
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false);
        f.addRights(QStringLiteral("JK"), QStringLiteral("E+W"));
        // JK has no password: silent login would skip the list for him.
        f.db->execute(QStringLiteral("UPDATE dboso SET haslo = ? WHERE Indoso = 'JK'"),
                      {UserPasswordStoredValue(QStringLiteral("tajne"))});

        QStringList seen;
        QPointer<dlgUserLista> list;
        whenShown<dlgUserLista>([&](dlgUserLista &l) {
            list = &l;
            seen << QStringLiteral("lista:") + chosenKey(l);
            reactivate(l);
            seen << QStringLiteral("po aktywacji:") + chosenKey(l);
            whenShown<dlgUserHaslo>([&](dlgUserHaslo &h) {
                seen << QStringLiteral("hasło:") + h.txtIndoso->text();
                if (h.txtIndoso->text() == QLatin1String("JK"))
                    h.txtHaslo->setText(QStringLiteral("tajne"));
                QTest::mouseClick(h.cmdOK, Qt::LeftButton);
            });
            QTest::mouseClick(l.cmdOk, Qt::LeftButton);
            // When OK did nothing, the list is still up: give up on it.
            QTimer::singleShot(2000, [&] {
                if (list && list->isVisible())
                    list->AnulujClick();
            });
        });
        QString key = remembered;
        const bool ok = BaseLogin(f.db, key, false);
        QCOMPARE(seen, (QStringList{"lista:" + expected, "po aktywacji:" + expected, "hasło:" + expected}));
        QVERIFY(ok);
        QCOMPARE(key, expected);
    }

    // The user's own choice stays when the window becomes active again
    // (the password dialog over it closing after a wrong password).
    void choiceKeptOnActivation()
    {
        LoginFixture f;
        f.addUser(QStringLiteral("AD"), QStringLiteral("Administrator"), QStringLiteral("Programu"), true, true);
        f.addUser(QStringLiteral("JK"), QStringLiteral("Kowal"), QStringLiteral("Jan"), true, false);
        f.addRights(QStringLiteral("JK"), QStringLiteral("E+W"));
        dlgUserLista l;
        l.setBazaListy(f.db);
        l.Indoso = QStringLiteral("AD");
        l.Wypelnij();
        QCOMPARE(chosenKey(l), QStringLiteral("AD"));
        l.lstUzyt->setCurrentRow(1);
        QCOMPARE(chosenKey(l), QStringLiteral("JK"));
        reactivate(l);
        QCOMPARE(l.lstUzyt->count(), 2);
        QCOMPARE(chosenKey(l), QStringLiteral("JK"));
    }
};

LUMO_TEST(TstLoginLista)

#include "tst_loginlista.moc"
