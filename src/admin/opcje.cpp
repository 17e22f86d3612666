/*
 * Reads the workstation's program options, checks that each chosen folder exists, and saves them.
 * The in-memory settings supply the folders and most flags, and five values are read from the
 * settings store. On save, every value goes into the program key and the folders also into the
 * suite key. Each write is then read back, and only after all of them match are the in-memory
 * settings replaced and the running window's hooks called. FolderyOpcji is the single table
 * linking each folder field to its value name and message, so the folder check, the save loop and
 * the returned bad position all follow its order. The hooks go through a replaceable OpcjeOkno
 * that does nothing until another is installed.
 */
#include "admin/opcje.h"

#include <QDir>
#include <QFileInfo>

#include "controls/formhelpers.h"
#include "core/apperror.h"
#include "core/programsettings.h"
#include "core/reg.h"

namespace lumo {

// Built once, on the first call. An entry's position is the number OpcjeFolderBledny and
// OpcjeZapisz return, so reordering the entries changes what callers receive.
const QList<FolderOpcji> &FolderyOpcji()
{
    static const QList<FolderOpcji> list = {
        {QStringLiteral("Folder programu"), QStringLiteral("Folder pakiet"), QStringLiteral("Wybierz folder"),
         QStringLiteral("Błędny folder programu. Wprowadź istniejący folder i spróbuj ponownie."),
         &OpcjeProgramu::folderPakiet},
        {QStringLiteral("Folder baz"), QStringLiteral("Folder baza"), QStringLiteral("Wybierz folder baz danych"),
         QStringLiteral("Błędny folder bazy. Wprowadź istniejący folder i spróbuj ponownie."),
         &OpcjeProgramu::folderBaza},
        {QStringLiteral("Folder archiwum"), QStringLiteral("Folder archiwum"), QStringLiteral("Wybierz folder"),
         QStringLiteral("Błędny folder archiwum. Wprowadź istniejący folder i spróbuj ponownie."),
         &OpcjeProgramu::folderArchiwum},
        {QStringLiteral("Folder roboczy"), QStringLiteral("Folder roboczy"), QStringLiteral("Wybierz folder roboczy"),
         QStringLiteral("Błędny folder roboczy. Wprowadź istniejący folder i spróbuj ponownie."),
         &OpcjeProgramu::folderRoboczy},
        {QStringLiteral("Folder dokumentów"), QStringLiteral("Folder dokumenty"),
         QStringLiteral("Wybierz folder dokumentów"),
         QStringLiteral("Błędny folder dokumentów. Wprowadź istniejący folder i spróbuj ponownie."),
         &OpcjeProgramu::folderDokumenty},
        {QStringLiteral("Folder pomocy"), QStringLiteral("Folder pomoc"),
         QStringLiteral("Wybierz folder plików pomocy"),
         QStringLiteral("Błędny folder plików pomocy. Wprowadź istniejący folder i spróbuj ponownie."),
         &OpcjeProgramu::folderPomoc},
    };
    return list;
}

namespace {
// Default text for "Kolor tla" when the store gives no value; it is handed over as decimal text,
// not parsed here.
const char kKolorDomyslny[] = "-2147483624";

// Returned by opcjeOkno while g_okno is null; every hook of the base class is empty, so saving
// works with no window installed.
OpcjeOkno g_nothing;
// Not owned; replaced only through setOpcjeOkno.
OpcjeOkno *g_okno = nullptr;

// The values written into the program key, in the order they are written.
QList<std::pair<QString, QString>> programValues(const OpcjeProgramu &o)
{
    // Written in this order before the folders, and read back in the same order. "Zapisz przy
    // wyjsciu", "Instancje", "Uzytkownik" and "Okno start" are stored but never copied into
    // ProgramSettings afterwards.
    return {
        {QStringLiteral("Kolor tla"), o.kolorTla},
        {QStringLiteral("Zapisz przy wyjsciu"), o.zapiszPrzyWyjsciu},
        {QStringLiteral("Instancje"), o.instancje},
        {QStringLiteral("Bez MAPI"), o.bezMapi},
        {QStringLiteral("Popraw2Click"), o.popraw2Click},
        {QStringLiteral("Nie zamykaj"), o.nieZamykaj},
        {QStringLiteral("Auto Refresh"), o.autoRefresh},
        {QStringLiteral("Rozmiar czcionki kartoteki"), o.czcionkaKartoteki},
        {QStringLiteral("Rozmiar czcionki slownika"), o.czcionkaSlownika},
        {QStringLiteral("Uzytkownik"), o.uzytkownik},
        {QStringLiteral("Okno start"), o.oknoStart},
        {QStringLiteral("Rozmiar MDI"), o.rozmiarMdi},
    };
}

// Minutes of the refresh timer: a whole number from 0 to 60.
QString minutes(const QString &text)
{
    // Trimmed text that is not a whole number gives "0"; other values are clamped to 0..60. For
    // example, " 90 " gives "60", "-5" gives "0", "1.5" gives "0" and "15" stays "15".
    bool ok = false;
    const int m = text.trimmed().toInt(&ok);
    return QString::number(ok ? qBound(0, m, 60) : 0);
}
} // namespace

// Callers always get a usable object and never need to test for null.
OpcjeOkno &opcjeOkno() { return g_okno ? *g_okno : g_nothing; }

OpcjeOkno *setOpcjeOkno(OpcjeOkno *w)
{
    // The previous pointer is handed back so a caller, such as a test, can restore it afterwards.
    OpcjeOkno *previous = g_okno;
    g_okno = w;
    return previous;
}

OpcjeProgramu OpcjeOdczyt()
{
    // The folders and most flags come from memory, not from the store; only the values read with
    // RegValueRead below are taken from the program key, each with the default given here.
    const ProgramSettings &p = Program();
    const QString key = ProgramKey();
    OpcjeProgramu o;
    o.folderPakiet = p.folderPakiet;
    o.folderBaza = p.folderBaza;
    o.folderArchiwum = p.folderArchiwum;
    o.folderRoboczy = p.folderRoboczy;
    o.folderDokumenty = p.folderDokumenty;
    o.folderPomoc = p.folderPomoc;
    o.zapiszPrzyWyjsciu = RegValueRead(key, QStringLiteral("Zapisz przy wyjsciu"), QStringLiteral("0"));
    o.instancje = RegValueRead(key, QStringLiteral("Instancje"), QStringLiteral("1"));
    o.kolorTla = RegValueRead(key, QStringLiteral("Kolor tla"), QString::fromLatin1(kKolorDomyslny));
    o.bezMapi = p.bezMapi;
    o.popraw2Click = p.popraw2Click;
    o.nieZamykaj = p.nieZamykaj;
    o.autoRefresh = p.autoRefresh;
    o.czcionkaKartoteki = p.rozmiarCzcionkiKartoteki;
    o.czcionkaSlownika = p.rozmiarCzcionkiSlownika;
    o.rozmiarMdi = p.rozmiarMdi;
    o.uzytkownik = RegValueRead(key, QStringLiteral("Uzytkownik"), QString());
    o.oknoStart = RegValueRead(key, QStringLiteral("Okno start"), QString());
    return o;
}

bool FolderIstnieje(const QString &folder)
{
    // An empty text means no folder was chosen and passes. Otherwise native separators are turned
    // to '/' and the path must name a directory, so a file or a missing path fails.
    if (folder.isEmpty())
        return true;
    return QFileInfo(QDir::fromNativeSeparators(folder)).isDir();
}

int OpcjeFolderBledny(const OpcjeProgramu &o)
{
    const QList<FolderOpcji> &list = FolderyOpcji();
    // o.*(member) reads the field the entry points at. The first failing entry in table order
    // wins, so with both the base and archive folders missing the result is 1.
    for (int i = 0; i < list.size(); ++i)
        if (!FolderIstnieje(o.*(list[i].member)))
            return i;
    return -1;
}

int OpcjeZapisz(const OpcjeProgramu &given)
{
    // Nothing is written before every folder has passed.
    const int bad = OpcjeFolderBledny(given);
    // A failing folder returns its position 0..5 before anything reaches the store or memory.
    if (bad >= 0)
        return bad;

    OpcjeProgramu o = given;
    // The refresh minutes are normalised once, so the store, memory and TimerSet all get the same
    // text.
    o.autoRefresh = minutes(o.autoRefresh);
    ProgramSettings &p = Program();

    QList<std::pair<QString, QString>> writes; // key path, name; value
    QList<QString> values;
    // Every write is recorded, with the key and name in writes and the value at the same index in
    // values, for the read-back below.
    auto write = [&](const QString &key, const QString &name, const QString &value) {
        RegValueSave(key, name, value);
        writes.append({key, name});
        values.append(value);
    };
    const QString key = ProgramKey();
    for (const auto &[name, value] : programValues(o))
        write(key, name, value);
    // The seven folders into the program key and the suite key ("Folder
    // raport" is not in the dialog and is written back unchanged).
    for (const QString &k : {key, SuiteKey()}) {
        for (const FolderOpcji &f : FolderyOpcji())
            write(k, f.value, o.*(f.member));
        write(k, QStringLiteral("Folder raport"), p.folderRaport);
    }
    // The store writes value by value; a refused write is found here, before
    // the running program takes any of the new values.
    for (int i = 0; i < writes.size(); ++i) {
        // A missing value, or one that differs from what was written, raises error 75 naming that
        // value. Values written before it stay in the store, but memory and the window are left
        // untouched.
        const std::optional<QString> stored = RegKeyValueGet(writes[i].first, writes[i].second);
        if (!stored || *stored != values[i])
            Raise(75, QStringLiteral("Nie można zapisać ustawienia \"%1\" programu.").arg(writes[i].second));
    }

    // Reached only when every read-back matched; memory then takes the new values.
    p.folderPakiet = o.folderPakiet;
    p.folderBaza = o.folderBaza;
    p.folderArchiwum = o.folderArchiwum;
    p.folderRoboczy = o.folderRoboczy;
    p.folderDokumenty = o.folderDokumenty;
    p.folderPomoc = o.folderPomoc;
    p.kolorTla = o.kolorTla;
    p.popraw2Click = o.popraw2Click;
    p.nieZamykaj = o.nieZamykaj;
    p.bezMapi = o.bezMapi;
    p.autoRefresh = o.autoRefresh;
    p.rozmiarCzcionkiKartoteki = o.czcionkaKartoteki;
    p.rozmiarCzcionkiSlownika = o.czcionkaSlownika;
    p.rozmiarMdi = o.rozmiarMdi;
    SetDisabledColorSetting(o.kolorTla);

    // With the default window these four calls do nothing. TimerSet gets the clamped minutes as a
    // number from 0 to 60.
    OpcjeOkno &w = opcjeOkno();
    w.UstawPlikPomocy();
    w.TimerSet(o.autoRefresh.toInt());
    w.ResolutionSet(o.rozmiarMdi);
    w.GridRefreshAll();
    return -1;
}

} // namespace lumo
