/*
 * Holds the process's working context in three file-level records that only the functions here
 * write, and reaches the main window through the view installed with setWorkingContextView.
 * PrgBaseInit binds the month and register combos to the open database, records which sibling
 * programs the file holds, sets the remembered register and month, and then reads both records
 * from the combos' values. OdczytKasaRejestr and OdczytMiesiac turn combo values into records;
 * PrgRejestrChange also passes the change on to the cash windows. While code fills or sets a
 * combo, it blocks that combo's clicks, and every path, failing ones included, unblocks it again.
 */
#include "app/workingcontext.h"

#include <QApplication>
#include <QGuiApplication>
#include <limits>
#include <utility>

#include "app/links.h"
#include "core/apperror.h"
#include "core/contextbroadcasts.h"
#include "core/recordset.h"
#include "core/reg.h"
#include "core/session.h"
#include "platform/desktop.h"

namespace lumo {

namespace {
// Stays at its defaults (indrka 0, no register) until OdczytKasaRejestr reads a register;
// WorkingContextClear puts the defaults back.
KasaRejestrData g_rejestr;
OkresBiezacyData g_okres;
PakietProgramyData g_pakiet;
// Null until setWorkingContextView is called; each function that needs a combo or a command first
// checks it and skips that part when it is null.
WorkingContextView *g_view = nullptr;

// Runs one step; a failure skips the rest of the step only. The first
// failure of a run is told (one message): a combo it leaves empty offers no
// register or month, and nothing is written.
template <class F>
void step(bool &told, F &&f)
{
    try {
        f();
    } catch (const Error &e) {
        // std::exchange sets told and returns its old value, so only the first Error of a
        // PrgBaseInit run is reported and later ones pass silently; exceptions of other types
        // leave the step uncaught.
        if (!std::exchange(told, true))
            ErrorReport(QStringLiteral("PrgBaseInit"), e);
    }
}

// The register key a combo value stands for; 0 for Null or a text that is no number.
qint64 registerKey(const QVariant &v, bool *ok = nullptr)
{
    // good starts false, so for a Null value, where toLongLong is never called, the function
    // returns 0 with *ok false; "7" gives 7 with ok true, and "7x" gives 0 with ok false.
    bool good = false;
    qint64 k = v.isNull() ? 0 : v.toLongLong(&good);
    if (ok)
        *ok = good;
    return good ? k : 0;
}
} // namespace

const KasaRejestrData &KasaRejestr() { return g_rejestr; }
const OkresBiezacyData &OkresBiezacy() { return g_okres; }
const PakietProgramyData &PakietProgramy() { return g_pakiet; }
void setWorkingContextView(WorkingContextView *view) { g_view = view; }
WorkingContextView *ContextView() { return g_view; }

void OkresParseValue(const QString &value, qint16 &month, qint16 &year)
{
    month = 0;
    year = 0;
    const int dot = value.indexOf(QLatin1Char('.'));
    // A dot < 1 covers both no point (-1) and a point in first place (0): ".2024" gives 0 and 0,
    // while "3.2024" gives 3 and 2024, and "3." gives month 3 and year 0.
    if (dot < 1)
        return;
    month = qint16(value.left(dot).trimmed().toInt());
    year = qint16(value.mid(dot + 1).trimmed().toInt());
}

void PrgBaseInit()
{
    BusyCursor busy;
    Database *db = DaoDatabase();
    bool told = false;
    step(told, [&] {
        if (!g_view || !db)
            return;
        // Binding is no choice of the user: no selection event.
        SelectorCombo *c = g_view->monthCombo();
        // Clicks are blocked during the bind; the catch unblocks before rethrowing, so a failed
        // bind never leaves the combo ignoring later clicks.
        c->setBlockClick(true);
        try {
            ComboBindSql(c,
                         QStringLiteral("SELECT CAST(miesiac AS TEXT) || '.' || CAST(rok AS TEXT), "
                                        "substr('0' || miesiac || '.' || rok, -7) FROM dboko "
                                        "ORDER BY rok DESC, miesiac DESC"),
                         QStringLiteral("DBOKO"));
        } catch (...) { // passed on, the combo's clicks back on
            c->setBlockClick(false);
            throw;
        }
        c->setBlockClick(false);
    });
    step(told, [&] {
        if (!g_view || !db)
            return;
        g_view->registerCombo()->setBlockClick(true);
        try {
            ComboBindSql(g_view->registerCombo(),
                         QStringLiteral("SELECT indrka, nazwa FROM swrka ORDER BY nazwa COLLATE PL"),
                         QStringLiteral("SWRKA"));
        } catch (...) { // passed on, the combo's clicks back on
            g_view->registerCombo()->setBlockClick(false);
            throw;
        }
        g_view->registerCombo()->setBlockClick(false);
    });
    // Reset before the probes, so a probe that fails or finds no database leaves that program
    // marked absent.
    g_pakiet = PakietProgramyData();
    step(told, [&] { g_pakiet.JestQB = db && BasePrgExists(db, QStringLiteral("QB")); });
    step(told, [&] { g_pakiet.JestVT = db && BasePrgExists(db, QStringLiteral("VT")); });
    step(told, [&] { g_pakiet.JestWN = db && BasePrgExists(db, QStringLiteral("WN")); });
    step(told, [&] { g_pakiet.JestXD = db && BasePrgExists(db, QStringLiteral("XD")); });
    step(told, [&] { g_pakiet.JestYC = db && BasePrgExists(db, QStringLiteral("YC")); });
    step(told, [&] {
        if (!g_view)
            return;
        // Only QB, VT, WN and XD enable settlements; YC is recorded but does not count here.
        const bool settlements = g_pakiet.JestQB || g_pakiet.JestVT || g_pakiet.JestWN || g_pakiet.JestXD;
        g_view->setCommandEnabled(QStringLiteral("mnuKarRoz"), settlements);
        g_view->setToolButtonEnabled(QStringLiteral("Rozrachunki"), settlements);
    });
    // The register combo is listed and set before OdczytKasaRejestr reads it, and the month combo
    // is set before OdczytMiesiac reads it; the two reads at the end depend on this order.
    step(told, [&] { KasaRejestrWczytaj(); });
    step(told, [&] {
        if (!g_view)
            return;
        SelectorCombo *c = g_view->monthCombo();
        c->setBlockClick(true);
        try {
            ComboBindSql(c, QString(), QStringLiteral("DBOKO")); // re-query
            // The value is built from the "Miesiac" and "Rok" settings, for example "3" and "2024"
            // give "3.2024", the same form the bind's first column produces.
            c->setValue(RegParProgRead(QStringLiteral("Miesiac"), QString()) + QLatin1Char('.')
                        + RegParProgRead(QStringLiteral("Rok"), QString()));
        } catch (...) { // passed on, the combo's clicks back on
            c->setBlockClick(false);
            throw;
        }
        c->setBlockClick(false);
    });
    step(told, [&] { OdczytKasaRejestr(); });
    step(told, [&] { OdczytMiesiac(); });
}

void KasaRejestrWczytaj()
{
    if (!g_view)
        return;
    SelectorCombo *c = g_view->registerCombo();
    c->setBlockClick(true);
    try {
        ComboUserExcludeRegisters(c);
        bool ok = false;
        const qint64 key = RegParProgRead(QStringLiteral("Rejestr kasowy"), QString()).trimmed().toLongLong(&ok);
        // A setting that is no number gives 0, the same value the failure path below leaves
        // current.
        c->setValue(QVariant(ok ? key : qint64(0)));
    } catch (...) {
        // Passed on, with none current when none may be offered.
        c->setValue(QVariant(qint64(0)));
        c->setBlockClick(false);
        throw;
    }
    c->setBlockClick(false);
}

void OdczytKasaRejestr()
{
    // An Error anywhere in the read is reported under "OdczytKasaRejestr" and never reaches the
    // caller.
    try {
        const QVariant value = g_view ? g_view->registerCombo()->Value() : QVariant();
        bool ok = false;
        const qint64 key = registerKey(value, &ok);
        // A key of 0, a non-numeric value, or a register that fails RegisterHasTemplate resets the
        // whole record, so indrka goes back to 0.
        if (!ok || !RegisterHasTemplate(QVariant(key))) {
            g_rejestr = KasaRejestrData();
            return;
        }
        Database *db = DaoDatabase();
        if (!db)
            Raise(ErrNo::CannotOpen, QStringLiteral("Brak połączenia z bazą danych."));
        Recordset rs(*db);
        rs.open(QStringLiteral("SELECT * FROM swrka WHERE Indrka = ?"), {QVariant(key)});
        if (!rs.eof()) {
            const qint64 ind = rs.integer(QStringLiteral("indrka"));
            // indrka is qint32, so a stored key outside its range raises Overflow instead of being
            // cut.
            if (ind < std::numeric_limits<qint32>::min() || ind > std::numeric_limits<qint32>::max())
                Raise(ErrNo::Overflow, QStringLiteral("Przepełnienie"));
            g_rejestr.indrka = qint32(ind);
            g_rejestr.nazwa = rs.text(QStringLiteral("nazwa"));
            g_rejestr.waluta = rs.text(QStringLiteral("waluta"));
            g_rejestr.AutoRaport = rs.boolean(QStringLiteral("AutoRaport"));
            g_rejestr.BlokPopraw = rs.boolean(QStringLiteral("BlokPopraw"));
            g_rejestr.NumAuto = rs.boolean(QStringLiteral("NumAuto"));
            g_rejestr.NumEdycja = rs.boolean(QStringLiteral("NumEdycja"));
        }
        rs.close();
        // The parameter name is built from the key: register 5 reads "Rej5StartKon", with "0" when
        // it is not set.
        const QString start = BaseParRead(db, QStringLiteral("Rej") + QString::number(key) + QStringLiteral("StartKon"),
                                          QStringLiteral("0"));
        bool num = false;
        // A blank value gives 0 and text such as "abc" raises TypeMismatch; "3.6" rounds to 4, and
        // 40000 raises Overflow because StartKon is qint16.
        const double v = start.trimmed().isEmpty() ? 0.0 : start.trimmed().toDouble(&num);
        if (!start.trimmed().isEmpty() && !num)
            Raise(ErrNo::TypeMismatch, QStringLiteral("Niezgodność typów"));
        const double r = qRound64(v);
        if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
            Raise(ErrNo::Overflow, QStringLiteral("Przepełnienie"));
        g_rejestr.StartKon = qint16(r);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("OdczytKasaRejestr"), e);
    }
}

void PrgSetUserRejestr() { OdczytKasaRejestr(); }

void PrgRejestrChange()
{
    OdczytKasaRejestr();
    // "dlgParRejKasa" first gets the new register number and then, like the four cash windows, its
    // RejestrChange; every other window is skipped. A RejestrChange that throws stops the loop and
    // reaches the caller.
    for (QWidget *w : LoadedWindowList()) {
        const QString name = w->objectName();
        if (name == QLatin1String("dlgParRejKasa")) {
            if (auto *k = dynamic_cast<RegisterKeyHolder *>(w))
                k->setNumRejestr(g_rejestr.indrka);
        } else if (name != QLatin1String("karKADOK") && name != QLatin1String("karKARAP")
                   && name != QLatin1String("dokKADOK") && name != QLatin1String("dokKARAP")) {
            continue;
        }
        if (auto *r = dynamic_cast<RejestrChangeable *>(w))
            r->RejestrChange();
    }
}

void OdczytMiesiac()
{
    try {
        const QVariant v = g_view ? g_view->monthCombo()->Value() : QVariant();
        qint16 m = 0, y = 0;
        // A Null value parses as an empty text, so both month and year become 0.
        OkresParseValue(v.isNull() ? QString() : v.toString(), m, y);
        g_okres.miesiac = m;
        g_okres.rok = y;
    } catch (...) {
        // Harmless: the combo's value parsed, nothing read from the file; no month then.
    }
}

bool SprawdzRejestr()
{
    // An indrka of 0 means no register; after the message the function returns false even if the
    // wizard was run, so the caller checks again later.
    if (g_rejestr.indrka > 0)
        return true;
    const MsgAnswer a = MsgBox(QStringLiteral("Dla wykonania operacji niezbędne jest zdefiniowanie "
                                              "przynajmniej jednego rejestru kasowego. Chcesz "
                                              "zdefiniować rejestr teraz?"),
                               MsgButtons::YesNo, MsgIcon::Information);
    if (a == MsgAnswer::Yes && g_view)
        g_view->runRegisterWizard();
    return false;
}

void PrgSetUser()
{
    if (!g_view)
        return;
    // Any level containing 'D' disables the eight commands, and any other level enables them
    // again.
    const bool on = !CurrentUserLevel().contains(QLatin1Char('D'));
    for (const char *name : {"mnuSloGrupyKon", "mnuSloWyrozniki", "mnuSloOperKasa", "mnuSloTerminy", "mnuSloForma",
                             "mnuNarzKreRejKasa", "mnuParRejestr", "mnuNarzZamMies"})
        g_view->setCommandEnabled(QString::fromLatin1(name), on);
}

void OknoStartLista(SelectorCombo &combo)
{
    // Clear comes first so repeated calls do not add the entries twice; the empty key stands for
    // "(brak)".
    combo.Clear();
    combo.AddEntry(QString(), QStringLiteral("(brak)"));
    combo.AddEntry(QStringLiteral("Lumo"), QStringLiteral("Dokumenty kasowe"));
    combo.AddEntry(QStringLiteral("Raport"), QStringLiteral("Raporty kasowe"));
    combo.AddEntry(QStringLiteral("Kontrahenci"), QStringLiteral("Kontrahenci"));
}

void WorkingContextClear()
{
    // The records are reset even without a view; the combos are cleared with clicks blocked, so no
    // selection handling runs.
    g_rejestr = KasaRejestrData();
    g_okres = OkresBiezacyData();
    g_pakiet = PakietProgramyData();
    if (!g_view)
        return;
    for (SelectorCombo *c : {g_view->registerCombo(), g_view->monthCombo()}) {
        c->setBlockClick(true);
        c->Clear();
        c->setBlockClick(false);
    }
}

} // namespace lumo
