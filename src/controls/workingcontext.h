#pragma once
// The working context as the windows see it: the current cash register (its
// key and the currency it keeps) and the month and year the main window
// shows, and the two things a window may ask of it: make another register
// current, read the current one again. The main window installs its own once
// (app/links.cpp); tests install a FixedWorkingContext. Windows ask it at the
// moment they need a value and never keep what it gave.
#include <QString>
#include <QtGlobal>
#include <functional>

namespace lumo {

class WorkingContext {
public:
    virtual ~WorkingContext() = default;
    // The current register's key; 0 when none is current.
    virtual qint64 registerKey() const = 0;
    // The currency the current register keeps.
    virtual QString registerCurrency() const = 0;
    // The month and year shown; 0 when no period is chosen.
    virtual int month() const = 0;
    virtual int year() const = 0;
    // Makes the register current the way the user would (the register
    // choice, with the register change told to the windows).
    virtual void chooseRegister(qint64 key) = 0;
    // Reads the current register again and tells the cash windows (after a
    // month was closed or reopened).
    virtual void reread() = 0;
};

// A context of plain values: the one in force when none is installed (no
// register, no month, asking changes nothing), and the stand-in of tests.
class FixedWorkingContext : public WorkingContext {
public:
    FixedWorkingContext() = default;
    FixedWorkingContext(qint64 rejestr, int miesiac, int rok, const QString &waluta = QStringLiteral("PLN"))
        : rejestr(rejestr), waluta(waluta), miesiac(miesiac), rok(rok)
    {}

    qint64 rejestr = 0;
    QString waluta = QStringLiteral("PLN");
    int miesiac = 0;
    int rok = 0;
    std::function<void(qint64)> wybierz; // called by chooseRegister
    std::function<void()> odswiez;       // called by reread

    qint64 registerKey() const override { return rejestr; }
    QString registerCurrency() const override { return waluta; }
    int month() const override { return miesiac; }
    int year() const override { return rok; }
    void chooseRegister(qint64 key) override
    {
        if (wybierz)
            wybierz(key);
    }
    void reread() override
    {
        if (odswiez)
            odswiez();
    }
};

// Installs the context the windows read (the caller keeps it alive); returns
// the previous one. nullptr puts back the empty context.
WorkingContext *setWorkingContext(WorkingContext *context);
// The context in force.
WorkingContext &CurrentWorkingContext();
// True when a context is installed (the main window's or a test's).
bool HasWorkingContext();

} // namespace lumo
