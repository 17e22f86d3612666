/*
 * LoginFixture makes Firma.mdb in its own temporary folder with three tables and connects it
 * through the session, so every helper writes through the session's database pointer.
 * RecordingHooks replaces the main window hooks while it lives: the getters answer from public
 * fields the test sets, and the setters only store what they were given for later checks.
 */
#pragma once
// A database with the users, rights and parameters tables, opened as the
// session database, and a main window stand-in that records what the login
// switches.
#include "core/database.h"
#include "core/mainhooks.h"
#include "core/session.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

namespace lumotest {

class LoginFixture {
public:
    // With withDepartment false the %1 slot stays empty and dboso has no Indkom column.
    explicit LoginFixture(bool withDepartment = true)
    {
        path = dir.path() + QStringLiteral("/Firma.mdb");
        {
            lumo::OpenOptions o;
            o.create = true;
            auto db = lumo::Database::open(path, o);
            db->executeScript(QStringLiteral("CREATE TABLE dboso (Indoso TEXT PRIMARY KEY, nazwisko TEXT, Imie TEXT, "
                                             "Aktywny INTEGER NOT NULL DEFAULT 0, Admin INTEGER NOT NULL DEFAULT 0, "
                                             "Telefon TEXT, Email TEXT, %1 haslo TEXT);"
                                             "CREATE TABLE dbupr (Indoso TEXT, Indprg TEXT, Poziom TEXT);"
                                             "CREATE TABLE dbpar (Indpar TEXT PRIMARY KEY, wartosc TEXT);")
                                  .arg(withDepartment ? QStringLiteral("Indkom INTEGER,") : QString()));
        }
        // Connected writable here; connect(true) connects read-only.
        connect(false);
    }
    ~LoginFixture() { lumo::BaseDisconnect(); }

    // On failure QVERIFY returns from connect alone and db keeps its old value.
    void connect(bool readOnly)
    {
        QVERIFY(lumo::BaseConnect(path, QString(), readOnly, false));
        db = lumo::DaoDatabase();
    }

    // The flags are stored as 1 or 0 in the INTEGER columns; haslo is bound as given.
    void addUser(const QString &key, const QString &surname, const QString &first, bool active, bool admin,
                 const QVariant &haslo = QVariant())
    {
        db->execute(QStringLiteral("INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin, haslo) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {key, surname, first, active ? 1 : 0, admin ? 1 : 0, haslo});
    }
    // dbupr has no key, so the same user may get several rows, for this or another program.
    void addRights(const QString &key, const QString &level, const QString &program = QStringLiteral("LU"))
    {
        db->execute(QStringLiteral("INSERT INTO dbupr (Indoso, Indprg, Poziom) VALUES (?, ?, ?)"),
                    {key, program, level});
    }
    // Indpar is the primary key, so setting a key twice makes the INSERT fail rather than replace
    // the value.
    void setPar(const QString &key, const QString &value)
    {
        db->execute(QStringLiteral("INSERT INTO dbpar (Indpar, wartosc) VALUES (?, ?)"), {key, value});
    }
    // Reads haslo straight from dboso, as the login left it.
    QVariant haslo(const QString &key)
    {
        return db->scalar(QStringLiteral("SELECT haslo FROM dboso WHERE Indoso = ?"), {key});
    }

    QTemporaryDir dir;
    QString path;
    lumo::Database *db = nullptr;
};

// Records the commands and texts the login switches on the main window.
class RecordingHooks : public lumo::MainWindowHooks {
public:
    // Keeps the hooks it replaced and puts them back in the destructor, so instances must end in
    // the reverse order of their creation.
    RecordingHooks() { m_previous = lumo::setMainHooks(this); }
    ~RecordingHooks() override { lumo::setMainHooks(m_previous); }

    QString databaseComboText() const override { return comboText; }
    bool databaseEntryReadOnly() const override { return entryReadOnly; }
    void setCommandEnabled(const QString &name, bool on) override { enabled[name] = on; }
    void setListPrintEnabled(bool on) override { listPrint = on; }
    void setUserStatus(const QString &text) override { status = text; }
    // Counts each call and answers with closeAllResult, so a test can make closing the windows
    // fail.
    bool closeAllWindows() override
    {
        ++closeAllCalls;
        return closeAllResult;
    }
    void reloadUserRegisters() override { ++registerReloads; }
    void applyProgramRights() override { ++programRights; }

    QString comboText = QStringLiteral("Firma");
    bool entryReadOnly = false;
    bool closeAllResult = true;
    QHash<QString, bool> enabled;
    // An int so that "never switched" (-1) stays apart from 0 and 1.
    int listPrint = -1; // -1: never switched
    QString status;
    // Each is raised once per call, so a test can check how many times the login asked.
    int closeAllCalls = 0, registerReloads = 0, programRights = 0;

private:
    lumo::MainWindowHooks *m_previous;
};

} // namespace lumotest
