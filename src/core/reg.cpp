/*
 * Reads and writes the program's settings through the store returned by Settings(), in three
 * layers: thin key and value wrappers, RegValueSave and RegValueRead as the common writer and
 * reader, and named procedures that group keys and route exceptions through trapped. Each named
 * procedure reports its failure under its own label instead of throwing. ProgramSettings from
 * Program() holds the folder paths and options that RegPakietKeyOpen fills and RegPakietKeySave
 * writes back. A separate parameter cache collects program parameters in memory:
 * RegPakietKeyCreate seeds it, RegParProgRead and RegParProgSave work only through it, and
 * RegParProgSaveAll writes it to the program key at exit when the flag stored under kZapisz is
 * "1".
 */
#include "core/reg.h"

#include "core/apperror.h"
#include "core/programsettings.h"

namespace lumo {

namespace {

// Name of the save-at-exit flag; startCache and ParProgCache put it at entry 0 of the parameter
// cache, which RegParProgSaveAll relies on by starting its loop at index 1.
constexpr auto kZapisz = "Zapisz przy wyjsciu";

// Runs a named procedure's body under its own error trap.
template <typename F>
void trapped(const QString &label, F &&body)
{
    // Only Error and std::exception are caught; any other exception type leaves the procedure
    // unreported. Caught exceptions are reported and never rethrown, so callers see a normal
    // return and must treat outputs as possibly only partly set.
    try {
        body();
    } catch (const Error &e) {
        ErrorReport(label, e);
    } catch (const std::exception &e) {
        // A standard exception is wrapped as an AppError carrying the product name and its what()
        // text in the local 8-bit encoding, so both kinds reach the same report.
        ErrorReport(label, AppError{51, ProductName(), QString::fromLocal8Bit(e.what())});
    }
}

const QStringList &folderNames()
{
    // The position of each name must match the field at the same index in folderField, because
    // RegPakietKeyOpen and RegPakietKeySave pair them by position.
    static const QStringList n = {QStringLiteral("Folder baza"),      QStringLiteral("Folder archiwum"),
                                  QStringLiteral("Folder roboczy"),   QStringLiteral("Folder pomoc"),
                                  QStringLiteral("Folder dokumenty"), QStringLiteral("Folder raport"),
                                  QStringLiteral("Folder pakiet")};
    return n;
}

// Precondition: i lies in 0..6, the size of folderNames; the array lookup is not range-checked.
QString *folderField(ProgramSettings &p, int i)
{
    QString *f[] = {&p.folderBaza,      &p.folderArchiwum, &p.folderRoboczy, &p.folderPomoc,
                    &p.folderDokumenty, &p.folderRaport,   &p.folderPakiet};
    return f[i];
}

// Replaces the whole cache with the flag entry alone, dropping any parameters cached before;
// zapisz becomes the flag's value.
void startCache(const QString &zapisz)
{
    ParProgCacheData &c = ParProgCache();
    c.names = QStringList{QString::fromLatin1(kZapisz)};
    c.values = QStringList{zapisz};
}

int cacheIndex(const QString &name)
{
    return ParProgCache().names.indexOf(name); // exact, case and all
}

} // namespace

ProgramSettings &Program()
{
    static ProgramSettings p;
    return p;
}

// Built lazily: whenever names is empty, the flag entry is added with "0". This lets
// RegParProgRead and RegParProgSave run before RegPakietKeyCreate while the flag still sits at
// index 0. names and values are parallel lists, so entry i of one belongs to entry i of the other.
ParProgCacheData &ParProgCache()
{
    static ParProgCacheData c;
    if (c.names.isEmpty()) {
        c.names << QString::fromLatin1(kZapisz);
        c.values << QStringLiteral("0");
    }
    return c;
}

QString ProgramVersion() { return QStringLiteral(LUMO_VERSION); }

// Falls back to the built-in default when the program key lacks the value, and RegValueRead then
// stores that default.
QString ErrorReportAddress()
{
    return RegProgKeyRead(QStringLiteral("Adres bledow"), QStringLiteral("bledy@korvelsoftware.pl"));
}

QString SupportAddress()
{
    return RegProgKeyRead(QStringLiteral("Adres pytan"), QStringLiteral("pomoc@korvelsoftware.pl"));
}

// Built from ProgramTitle() at each call, so the path follows whatever title is current.
QString ProgramKey() { return SuiteKey() + QLatin1Char('\\') + ProgramTitle(); }

// ---- low-level operations ----------------------------------------------

void RegKeyCreate(const QString &path) { Settings().createKey(path); }

bool RegKeyExists(const QString &path) { return Settings().keyExists(path); }

bool RegKeyDelete(const QString &parent, const QString &name) { return Settings().deleteKey(parent, name); }

bool RegKeyEnum(const QString &path, QStringList &names)
{
    auto list = Settings().subkeys(path);
    // subkeys returns an optional list, so a key that cannot be listed and a key with no subkeys
    // both give false.
    if (!list || list->isEmpty())
        return false;
    names = *list;
    return true;
}

bool RegKeyDeleteTree(const QString &parent, const QString &name)
{
    SettingsStore &s = Settings();
    // A missing parent counts as success, because there is nothing under it to delete.
    if (!s.keyExists(parent))
        return true;
    // The whole subtree goes, however deep, in one transaction.
    return s.deleteTree(parent, name);
}

std::optional<QString> RegKeyValueGet(const QString &path, const QString &name) { return Settings().text(path, name); }

void RegKeyValueSet(const QString &path, const QString &name, const QString &value, SettingsStore::Type type)
{
    // Only Text and Int32 are written; any other type is dropped without a report. copyKeyTree
    // writes raw types through setValue directly instead of going through here.
    if (type != SettingsStore::Type::Text && type != SettingsStore::Type::Int32)
        return;
    Settings().setValue(path, name, value, type);
}

void RegValueSave(const QString &path, const QString &name, const QString &text)
{
    // Creating the key first lets the write succeed for a new path, such as the first
    // RegBaseKeySave of an entry.
    RegKeyCreate(path);
    RegKeyValueSet(path, name, text);
}

QString RegValueRead(const QString &path, const QString &name, const QString &def)
{
    // A present value wins even when it is empty; only a missing one (nullopt) falls through to
    // the default.
    if (auto v = RegKeyValueGet(path, name))
        return *v;
    RegKeyValueSet(path, name, def); // only into a key that exists
    return def;
}

// ---- named procedures --------------------------------------------------

void RegPakietKeyCreate()
{
    trapped(QStringLiteral("RegPakietKeyCreate"), [] {
        // keyPath is set before the store check, so it holds the program key even when opening
        // fails.
        Program().keyPath = ProgramKey();
        SettingsStore &s = Settings();
        if (!s.isOpen()) {
            // On a store that cannot be opened, the cache still starts with the flag "0" before
            // the failure is reported under this procedure's label.
            startCache(QStringLiteral("0"));
            throw Error(ErrNo::CannotOpen, QStringLiteral("DAO.Database"),
                        QStringLiteral("Nie można otworzyć pliku ustawień %1: %2").arg(s.fileName(), s.lastError()));
        }
        // All five keys are created on every start, the suite key first because the other four
        // paths lie under it.
        for (const QString &k : {SuiteKey(), BasesKey(), FiltersKey(), ProgramKey(), ReportsKey()})
            RegKeyCreate(k);
        // A missing flag is written back as "0", and the cache is reset to hold the flag alone.
        startCache(RegValueRead(ProgramKey(), QString::fromLatin1(kZapisz), QStringLiteral("0")));
    });
}

void RegPakietKeyOpen()
{
    trapped(QStringLiteral("RegPakietKeyOpen"), [] {
        ProgramSettings &p = Program();
        p.keyPath = ProgramKey();
        // Each folder's current in-memory value serves as its default: a stored value replaces it,
        // and a missing one is written back from it.
        for (int i = 0; i < folderNames().size(); ++i) {
            QString *f = folderField(p, i);
            *f = RegValueRead(p.keyPath, folderNames()[i], *f);
        }
        p.popraw2Click = RegValueRead(p.keyPath, QStringLiteral("Popraw2Click"), QStringLiteral("1"));
        p.nieZamykaj = RegValueRead(p.keyPath, QStringLiteral("Nie zamykaj"), QStringLiteral("0"));
        p.bezMapi = RegValueRead(p.keyPath, QStringLiteral("Bez MAPI"), QStringLiteral("0"));
        p.autoRefresh = RegValueRead(p.keyPath, QStringLiteral("Auto Refresh"), QStringLiteral("0"));
        p.rozmiarCzcionkiKartoteki =
            RegValueRead(p.keyPath, QStringLiteral("Rozmiar czcionki kartoteki"), QStringLiteral("8"));
        p.rozmiarCzcionkiSlownika =
            RegValueRead(p.keyPath, QStringLiteral("Rozmiar czcionki slownika"), QStringLiteral("8"));
        // The default is empty text, and RegValueRead stores that empty text when the value is
        // missing.
        p.rozmiarMdi = RegValueRead(p.keyPath, QStringLiteral("Rozmiar MDI"), QString());
        // Written on every open, so the program key shows the version of the last run that opened
        // it.
        RegValueSave(p.keyPath, QStringLiteral("Wersja"), ProgramVersion());
    });
}

void RegPakietKeySave()
{
    trapped(QStringLiteral("RegPakietKeySave"), [] {
        ProgramSettings &p = Program();
        // The same seven folder values go to both the program key and the suite key, fourteen
        // writes in all.
        for (const QString &key : {ProgramKey(), SuiteKey()})
            for (int i = 0; i < folderNames().size(); ++i)
                RegValueSave(key, folderNames()[i], *folderField(p, i));
    });
}

void RegBaseKeySave(const QString &entry, const QString &dbPath)
{
    trapped(QStringLiteral("RegBaseKeySave"), [&] {
        const QString key = BasesKey() + QLatin1Char('\\') + entry;
        RegKeyCreate(key);
        // Every call writes all eleven values, so saving an existing entry resets its schedules,
        // dates and copy settings to these defaults. Only Folder comes from dbPath, and Kopia
        // folder comes from the current archive folder.
        const std::pair<const char *, QString> values[] = {
            {"Folder", dbPath},
            {"Aktywna", QStringLiteral("1")},
            {"Defragmentacja", QStringLiteral("0")},
            {"Defragmentacja potwierdz", QStringLiteral("0")},
            {"Defragmentacja co dni", QStringLiteral("30")},
            {"Defragmentacja data", QString()},
            {"Kopia", QStringLiteral("0")},
            {"Kopia potwierdz", QStringLiteral("0")},
            {"Kopia co dni", QStringLiteral("3")},
            {"Kopia data", QString()},
            {"Kopia folder", Program().folderArchiwum},
        };
        for (const auto &[name, value] : values)
            RegValueSave(key, QString::fromLatin1(name), value);
    });
}

namespace {

// Copies every value (with its type) and every subkey of from into to,
// however deep; false when something could not be read or written.
bool copyKeyTree(const QString &from, const QString &to)
{
    // Creating to first means an empty source still gives an empty destination key. The copy stops
    // at the first failure, and whatever was copied so far stays under to.
    SettingsStore &s = Settings();
    if (!s.createKey(to))
        return false;
    auto names = s.valueNames(from);
    auto subs = s.subkeys(from);
    if (!names || !subs)
        return false;
    for (const QString &n : *names) {
        auto v = s.rawValue(from, n);
        // rawValue keeps the stored type, so an Int32 value stays Int32 instead of becoming text
        // as it would through RegKeyValueGet.
        if (!v || !s.setValue(to, n, v->data, v->type))
            return false;
    }
    // Recursion follows the subkey depth, and each subkey keeps its relative name under the new
    // path.
    for (const QString &k : *subs)
        if (!copyKeyTree(from + QLatin1Char('\\') + k, to + QLatin1Char('\\') + k))
            return false;
    return true;
}

} // namespace

void RegBaseKeyRename(const QString &oldEntry, const QString &newEntry, const QString &newPath)
{
    trapped(QStringLiteral("RegBaseKeyRename"), [&] {
        const QString oldKey = BasesKey() + QLatin1Char('\\') + oldEntry;
        const QString newKey = BasesKey() + QLatin1Char('\\') + newEntry;
        // Names that differ only in case are one key: keep it, change its path.
        if (oldEntry.toCaseFolded() == newEntry.toCaseFolded()) {
            // For example, renaming "Baza" to "BAZA" updates Folder under the old key, which keeps
            // the spelling "Baza".
            RegValueSave(oldKey, QStringLiteral("Folder"), newPath);
            return;
        }
        // With no old entry there is nothing to move, so a new entry is made with all default
        // values and newPath.
        if (!RegKeyExists(oldKey)) {
            RegBaseKeySave(newEntry, newPath);
            return;
        }
        // The entry moves whole: every value (the schedule, its dates, the
        // daily copy, the replica) and every subkey. The old entry goes only
        // once the new one holds all of it.
        if (!copyKeyTree(oldKey, newKey))
            throw Error(ErrNo::CannotOpen, ProductName(),
                        QStringLiteral("Nie można przenieść wpisu podręcznej listy baz \"%1\" do \"%2\": %3")
                            .arg(oldEntry, newEntry, Settings().lastError()));
        // Folder is written after the copy, so the old entry's copied value cannot overwrite
        // newPath.
        RegValueSave(newKey, QStringLiteral("Folder"), newPath);
        // The delete result is not checked; if it fails, both the old and the new entry remain.
        RegKeyDeleteTree(BasesKey(), oldEntry);
    });
}

void RegPrintKeySave(const QString &printer, const QString &width, qint16 standard, qint16 top, qint16 bottom,
                     qint16 left)
{
    trapped(QStringLiteral("RegPrintKeySave"), [&] {
        // One key per printer and width pair, with the width as a subkey of the printer's key.
        const QString key = PrintersKey() + QLatin1Char('\\') + printer + QLatin1Char('\\') + width;
        RegKeyCreate(key);
        // Stored as decimal text, which RegPrintKeyRead parses back with toInt16.
        RegValueSave(key, QStringLiteral("Standard"), QString::number(standard));
        RegValueSave(key, QStringLiteral("Margines gorny"), QString::number(top));
        RegValueSave(key, QStringLiteral("Margines dolny"), QString::number(bottom));
        RegValueSave(key, QStringLiteral("Margines lewy"), QString::number(left));
    });
}

bool RegPrintKeyRead(const QString &printer, const QString &width, qint16 &standard, qint16 &top, qint16 &bottom,
                     qint16 &left)
{
    bool existed = false;
    trapped(QStringLiteral("RegPrintKeyRead"), [&] {
        const QString key = PrintersKey() + QLatin1Char('\\') + printer + QLatin1Char('\\') + width;
        // Taken before any read, because the reads below write missing defaults back into the key
        // when it exists.
        existed = RegKeyExists(key);
        // Surrounding spaces are accepted. Non-numeric text throws TypeMismatch, and values
        // outside qint16 throw Overflow, for example "40000". A throw ends the lambda: outputs
        // assigned before it keep their new values, later ones keep the caller's, and trapped
        // reports the error.
        auto toInt16 = [](const QString &text) {
            bool ok = false;
            int v = text.trimmed().toInt(&ok);
            if (!ok)
                throw Error(ErrNo::TypeMismatch, ProductName(),
                            QStringLiteral("Niepoprawny margines drukarki: \"%1\"").arg(text));
            if (v < -32768 || v > 32767)
                throw Error(ErrNo::Overflow, ProductName(),
                            QStringLiteral("Margines drukarki poza zakresem: \"%1\"").arg(text));
            return static_cast<qint16>(v);
        };
        // Missing values default to standard 1 and margins of 15 top, 15 bottom and 20 left.
        standard = toInt16(RegValueRead(key, QStringLiteral("Standard"), QStringLiteral("1")));
        top = toInt16(RegValueRead(key, QStringLiteral("Margines gorny"), QStringLiteral("15")));
        bottom = toInt16(RegValueRead(key, QStringLiteral("Margines dolny"), QStringLiteral("15")));
        left = toInt16(RegValueRead(key, QStringLiteral("Margines lewy"), QStringLiteral("20")));
    });
    // Returned even when parsing failed and was reported.
    return existed;
}

void RepReportKeySave(const QString &caption, const QString &name, const QString &text)
{
    // The value goes under the caption's subkey of ReportsKey, which RegValueSave creates if
    // needed.
    trapped(QStringLiteral("RepReportKeySave"),
            [&] { RegValueSave(ReportsKey() + QLatin1Char('\\') + caption, name, text); });
}

QString RegReportKeyRead(const QString &caption, const QString &name)
{
    QString out;
    // A missing value reads as empty text; out stays empty when the read fails and is reported.
    trapped(QStringLiteral("RegReportKeyRead"),
            [&] { out = RegValueRead(ReportsKey() + QLatin1Char('\\') + caption, name, QString()); });
    return out;
}

// Unlike the named procedures, these two are not trapped, so any exception from the store reaches
// the caller.
void RegProgKeySave(const QString &name, const QString &text) { RegValueSave(ProgramKey(), name, text); }

QString RegProgKeyRead(const QString &name, const QString &def) { return RegValueRead(ProgramKey(), name, def); }

QString RegParProgRead(const QString &name, const QString &def)
{
    QString out;
    trapped(QStringLiteral("RegParProgRead"), [&] {
        ParProgCacheData &c = ParProgCache();
        int i = cacheIndex(name);
        // A cached name is answered from memory, so a later change in the store is not seen during
        // the run, and a second read returns the first value whatever def is.
        if (i >= 0) {
            out = c.values[i];
            return;
        }
        // A miss reads the store once, writing def back when the value is missing, and appends the
        // result to the cache.
        QString v = RegValueRead(ProgramKey(), name, def);
        c.names << name;
        c.values << v;
        out = v;
    });
    return out;
}

void RegParProgSave(const QString &name, const QString &text)
{
    trapped(QStringLiteral("RegParProgSave"), [&] {
        ParProgCacheData &c = ParProgCache();
        int i = cacheIndex(name);
        if (i >= 0) {
            // Only the cache changes; nothing reaches the store until RegParProgSaveAll runs with
            // the flag on. Saving under the flag's own name changes entry 0, which
            // RegParProgSaveAll neither reads nor writes.
            c.values[i] = text;
        } else {
            c.names << name;
            c.values << text;
        }
    });
}

void RegParProgSaveAll()
{
    trapped(QStringLiteral("RegParProgSaveAll"), [] {
        // The option is read from the store itself: switching it on while the
        // program runs takes effect at this exit.
        if (RegValueRead(ProgramKey(), QString::fromLatin1(kZapisz), QStringLiteral("0")) != QLatin1String("1"))
            return;
        const ParProgCacheData &c = ParProgCache();
        // Every cached parameter after the flag is written, including ones that were only read, so
        // those go back unchanged.
        for (int i = 1; i < c.names.size(); ++i)
            RegValueSave(ProgramKey(), c.names[i], c.values[i]);
    });
}

QString ProgramWebPage()
{
    // Same fallback as the address readers: the default is stored under the program key when the
    // value is missing.
    return RegProgKeyRead(QStringLiteral("Strona internetowa"), QStringLiteral("https://www.korvelsoftware.pl/lumo"));
}

} // namespace lumo
