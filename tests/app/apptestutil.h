#pragma once
// Fixtures of the start-up and main-window tests: a small database with
// registers, periods and programs, a fresh settings store, and stand-in
// windows that record the broadcasts they receive.
#include <QStringList>
#include <QWidget>

#include "app/links.h"
#include "core/contextbroadcasts.h"
#include "core/database.h"
#include "core/schema.h"

namespace apptest {

// A database file with every table, two registers with a template ("Kasa
// główna" 1, "Kasa walutowa" 2 whose currency is Null), one without ("Bez
// szablonu" 3), periods 3.2024 and 12.2025, the administrator and the programs
// given (at the program's structure version).
inline void makeDb(const QString &path, const QStringList &programs = {QStringLiteral("LU")})
{
    lumo::OpenOptions o;
    o.create = true;
    auto db = lumo::Database::open(path, o);
    lumo::SchemaCreate(*db);
    db->executeScript(QStringLiteral(
        "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport, BlokPopraw, NumAuto, NumEdycja,"
        " NumMiesieczna, NumSzablon) VALUES (1, 'Kasa główna', 'S', 'PLN', 1, 0, 1, 0, 0, 'Numer/Rok');"
        "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport, BlokPopraw, NumAuto, NumEdycja,"
        " NumMiesieczna, NumSzablon) VALUES (2, 'Kasa walutowa', 'S', NULL, 0, 1, 0, 1, 1, 'Numer');"
        "INSERT INTO swrka (indrka, nazwa, rodzaj, waluta, AutoRaport, BlokPopraw, NumAuto, NumEdycja,"
        " NumMiesieczna, NumSzablon) VALUES (3, 'Bez szablonu', 'S', 'PLN', 0, 0, 0, 0, 0, NULL);"
        "INSERT INTO dboko (miesiac, rok) VALUES (3, 2024);"
        "INSERT INTO dboko (miesiac, rok) VALUES (12, 2025);"
        "INSERT INTO dboso (Indoso, nazwisko, Imie, Aktywny, Admin) VALUES ('AD', 'Administrator', '', 1, 1);"));
    for (const QString &p : programs)
        db->execute(QStringLiteral("INSERT INTO dbprg (Indprg, Nazwa, VerMajor, VerMinor) VALUES (?, ?, 2, 7)"),
                    {p, p});
}

// Records what a window was told, in one list shared by all stand-ins.
inline QStringList &calls()
{
    static QStringList c;
    return c;
}

// A loaded window with a design name and Tag; offers the broadcasts asked for.
class FakeWindow : public QWidget,
                   public lumo::BaseChangeable,
                   public lumo::RejestrChangeable,
                   public lumo::MonthChangeable,
                   public lumo::GridRefreshable,
                   public lumo::RegisterKeyHolder {
public:
    FakeWindow(const QString &name, const QString &tag, bool month = true, bool throwsOnMonth = false)
        : m_month(month), m_throws(throwsOnMonth)
    {
        setObjectName(name);
        setProperty("Tag", tag);
        lumo::RegisterLoadedWindow(this);
    }
    void BaseChange() override { calls() << objectName() + QStringLiteral(".BaseChange"); }
    void RejestrChange() override { calls() << objectName() + QStringLiteral(".RejestrChange"); }
    void MonthChange() override
    {
        if (!m_month)
            return;
        calls() << objectName() + QStringLiteral(".MonthChange");
        if (m_throws)
            throw std::runtime_error("month");
    }
    void GridRefresh() override { calls() << objectName() + QStringLiteral(".GridRefresh"); }
    void setNumRejestr(qint32 key) override
    {
        calls() << objectName() + QStringLiteral(".NumRejestr=") + QString::number(key);
    }

private:
    bool m_month;
    bool m_throws;
};

} // namespace apptest
