#pragma once
// The program started on the demo database through the real main window, as
// the window tests use it. For the widget test areas only (it starts the
// application layer).
#include <QApplication>
#include <QDate>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTest>

#include "app/mdiMenu.h"
#include "app/startup.h"
#include "common/scripteddesktop.h"
#include "controls/formhelpers.h"
#include "core/reg.h"
#include "core/session.h"

namespace lumotest {

// Builds the demo database at path with the zendor tool; true on success.
// With a day, the demo is made as on that day (the same database every run).
inline bool MakeDemoDatabase(const QString &path, QByteArray *errors = nullptr, const QDate &today = QDate())
{
    QProcess zendor;
    QStringList args{QStringLiteral("--demo"), path};
    if (today.isValid())
        args << QStringLiteral("--today") << today.toString(Qt::ISODate);
    zendor.start(QStringLiteral(LUMO_BUILD_DIR "/zendor"), args);
    if (!zendor.waitForFinished(-1))
        return false;
    if (errors)
        *errors = zendor.readAllStandardError();
    return zendor.exitCode() == 0;
}

// Starts the program on the database at path as user "AD" with register 1,
// its main window at size. Returns false when it did not start.
inline bool StartOnDemo(const QString &path, const QSize &size)
{
    lumo::RegKeyDeleteTree(QStringLiteral("SOFTWARE\\Korvel Software"), QStringLiteral("Orbana"));
    lumo::RegPakietKeyCreate();
    lumo::RegPakietKeyOpen();
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Uzytkownik"), QStringLiteral("AD"));
    lumo::RegBaseKeySave(QStringLiteral("Demo"), path);
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Baza"), QStringLiteral("Demo"));
    lumo::RegValueSave(lumo::ProgramKey(), QStringLiteral("Rejestr kasowy"), QStringLiteral("1"));
    lumo::RegPakietKeyOpen();
    ScriptedDesktop d;
    if (!lumo::Main({}) || !lumo::BaseConnected() || !lumo::MainWindow())
        return false;
    lumo::MainWindow()->showNormal();
    lumo::MainWindow()->resize(size);
    lumo::MainWindow()->move(0, 0);
    QApplication::processEvents();
    return true;
}

// Closes every window and the database.
inline void StopMain()
{
    if (lumo::mdiMenu *w = lumo::MainWindow()) {
        // Modeless dialogs first: the frame must not be half gone when they hand the focus back.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != w && top->isVisible())
                top->close();
        lumo::FormCloseAll();
        w->close();
        delete w;
    }
    lumo::BaseDisconnect();
    lumo::InstanceStopListening();
}

} // namespace lumotest
