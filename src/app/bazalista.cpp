/*
 * Builds the handy database list that the combo and the records of BazaLista() share, letting a
 * file into either only after BaseCheck passes and keeping the password, read-only flag and user
 * it returned in the record. BaseListRead walks the registry entries at start, and BaseListAdd and
 * BaseListCommandLine each bring in one file. BaseListToCombo and BaseListRenamed rebuild the
 * combo from the records. Combo items and records stay aligned by position, and code here looks
 * records up through comboIndex(), so both must always be added together.
 */
#include "app/bazalista.h"

#include "admin/maintenance.h"
#include "app/basecheck.h"
#include "core/dbadmin.h"
#include "core/files.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

namespace lumo {

namespace {

// Used both as a registry value name and as the prefix of replica names; a name starting with it
// is never offered for "Bazy danych".
const QString kReplika = QStringLiteral("Replika");

// For example, entry "Firma" gives BasesKey() followed by "\Firma".
QString entryKey(const QString &entry) { return BasesKey() + QLatin1Char('\\') + entry; }

QString fileNameOf(const QString &path)
{
    QString folder, file;
    PathSplit(path, folder, file);
    return file;
}

void busy(bool on) { desktop().setBusy(on); }

// Appends a checked file to the combo and the list unless the combo has it.
void appendChecked(BaseListHost &host, const QString &path, const QString &text, const QString &name,
                   const QString &password, bool readOnly, const QString &user)
{
    // The path is the combo's value, so a file reached twice, such as two entries naming one file,
    // stays a single item and a single record, which keeps the positions aligned.
    if (host.comboExists(path))
        return;
    host.comboAddEntry(path, text);
    BazaLista().append(BaseListEntry{name, path, password, readOnly, user});
    // Each file that passes becomes the selection in turn, so after BaseListRead the last one is
    // selected unless the remembered name below replaces it.
    host.comboSetValue(path);
}

} // namespace

bool BaseListRead(BaseListHost &host)
{
    host.statusText(QStringLiteral("Odczyt danych z podręcznej listy baz..."));
    busy(true);
    bool result = false;
    const QStringList keys = BazyKlucze();
    for (const QString &entry : keys) {
        const QString key = entryKey(entry);
        const QString path = RegValueRead(key, QStringLiteral("Folder"), QString());
        // Only the value "1" counts as active; any other value skips the entry without a check or
        // a question.
        const bool active = RegValueRead(key, QStringLiteral("Aktywna"), QString()) == QLatin1String("1");
        if (!active)
            continue;
        const QString file = fileNameOf(path);
        QString password, user;
        bool readOnly = false;
        // A file that exists but fails its check is skipped silently, with no replica fallback and
        // no offer to forget it.
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            host.statusText(QStringLiteral("Sprawdzanie bazy ") + file + QStringLiteral("..."));
            if (!BaseCheck(path, password, readOnly, user, true, false, true))
                continue;
            appendChecked(host, path, entry, file, password, readOnly, user);
            result = true;
            // force is reset before each call because it is passed by reference, so the backup
            // does not inherit whatever the compaction left in it.
            bool force = false;
            BaseDefrag(path, password, force);
            force = false;
            BaseToArchiw(path, password, force);
            continue;
        }
        // The file is missing: its replica, or the question whether to forget it.
        if (RegValueRead(key, kReplika, QString()) == QLatin1String("1")) {
            const bool openReplica =
                RegValueRead(key, QStringLiteral("Replika otworz"), QString()) == QLatin1String("1");
            // For example, folder "D:/Kopie" and file "Firma.mdb" give "D:/Kopie/Replika
            // Firma.mdb".
            const QString replica =
                RegValueRead(key, QStringLiteral("Replika folder"), QString()) + QStringLiteral("/Replika ") + file;
            if (openReplica && QFileInfo(replica).isFile()) {
                host.statusText(QStringLiteral("Sprawdzanie repliki bazy ") + file + QStringLiteral("..."));
                if (BaseCheck(replica, password, readOnly, user, true, false, true)) {
                    // The "Replika " prefix on the shown text keeps ReplicaMenuEnable from
                    // enabling the replica commands for the replica itself.
                    appendChecked(host, replica, QStringLiteral("Replika ") + entry, QStringLiteral("Replika ") + file,
                                  password, readOnly, user);
                    result = true;
                }
            }
            // An entry with its replica switched on never reaches the question about forgetting
            // it, even when the replica is not opened or fails.
            continue;
        }
        // The busy cursor is turned off while the message box waits for the user and turned back
        // on afterwards.
        busy(false);
        const MsgAnswer a = MsgBox(QStringLiteral("Brak dostępu do pliku bazy: ") + path
                                       + QStringLiteral(". Sprawdź plik, dysk lub połączenie sieciowe. Usunąć "
                                                        "wskazanie do bazy?"),
                                   MsgButtons::YesNo, MsgIcon::Question, QString(), 2);
        busy(true);
        if (a == MsgAnswer::Yes && !RegKeyDeleteTree(BasesKey(), entry))
            MsgBox(QStringLiteral("Błąd usuwania klucza bazy z rejestru."));
    }
    // The entry name remembered under "Baza" is applied through comboSetText, which the combo host
    // ignores when no item shows that text.
    const QString remembered = RegParProgRead(QStringLiteral("Baza"), QString());
    if (!remembered.isEmpty())
        host.comboSetText(remembered);
    host.statusText(QString());
    busy(false);
    return result;
}

bool BaseListAdd(BaseListHost &host)
{
    FileRequest r;
    r.title = QStringLiteral("Wskaż bazę danych programu ") + ProgramTitle();
    r.folder = Program().folderBaza;
    r.fileName = QStringLiteral("*.mdb");
    r.filter = QStringLiteral("Baza danych MS Access (*.mdb)");
    const QString path = desktop().openFile(r);
    if (path.isEmpty())
        return false;

    QString password, user;
    bool readOnly = false;
    // missingMessage is true here, so the user sees why a database without this program's row is
    // refused.
    if (!BaseCheck(path, password, readOnly, user, true, true, true))
        return false;
    const QString file = fileNameOf(path);
    const QString name = BaseEntryName(path);
    // When the combo already has the path, nothing is added and the existing item is only
    // selected.
    if (!host.comboExists(path)) {
        host.comboAddEntry(path, name);
        BazaLista().append(BaseListEntry{file, path, password, readOnly, user});
        if (!name.startsWith(kReplika)
            && MsgBox(QStringLiteral("Dodać bazę: ") + name + QStringLiteral(" do podręcznej listy baz?"),
                      MsgButtons::YesNo, MsgIcon::Question, QString(), 1)
                   == MsgAnswer::Yes)
            RegBaseKeySave(name, path);
    }
    // Blocking stops the selection event, so no connection is made by selecting; the code below
    // connects only when none is open yet.
    host.comboSetBlockClick(true);
    host.comboSetValue(path);
    host.comboSetBlockClick(false);
    if (!BaseConnected()) {
        // comboIndex() serves as an index into BazaLista(); if no record is there, the connect is
        // skipped.
        if (const BaseListEntry *e = BazaListaAt(host.comboIndex()))
            BaseConnect(e->path, e->password, e->readOnly, false);
    }
    // The database commands come on only with a database to work on: after a
    // failed connect (already reported) they would all run without one.
    if (BaseConnected())
        host.enableDatabaseMenus();
    return true;
}

bool BaseListCommandLine(BaseListHost &host, const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        MsgBox(QStringLiteral("Nie znaleziono pliku bazy danych podanego przy uruchomieniu programu: ") + path
                   + QStringLiteral(". Sprawdź nazwę pliku, dysk lub połączenie sieciowe."),
               MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    const QString full = fi.absoluteFilePath();
    QString entry, entryPath;
    QStringList names;
    RegKeyEnum(BasesKey(), names);
    for (const QString &n : names) {
        const auto folder = RegKeyValueGet(entryKey(n), QStringLiteral("Folder"));
        // Comparing QFileInfo objects matches the file location, so an entry stored with a
        // different spelling of the same path still counts; the first match wins.
        if (folder && QFileInfo(*folder) == fi) {
            entry = n;
            entryPath = *folder;
            break;
        }
    }
    // entry stays empty when no registry entry names this file.
    const bool active =
        !entry.isEmpty() && RegValueRead(entryKey(entry), QStringLiteral("Aktywna"), QString()) == QLatin1String("1");
    bool passed = false;
    if (active) {
        // Its entry was checked with the rest of the list: in the combo only when it passed.
        passed = host.comboExists(entryPath);
        if (passed)
            host.comboSetValue(entryPath);
    } else {
        QString password, user;
        bool readOnly = false;
        host.statusText(QStringLiteral("Sprawdzanie bazy ") + fi.fileName() + QStringLiteral("..."));
        passed = BaseCheck(full, password, readOnly, user, true, true, true);
        host.statusText(QString());
        if (passed) {
            // Only a file that passed its check is put on the list.
            if (entry.isEmpty()) {
                // A file of the same name elsewhere already has its entry: that
                // entry and its maintenance settings are kept, the new file gets
                // a free name.
                const QString base = fi.completeBaseName();
                entry = base;
                auto taken = [&names](const QString &e) {
                    for (const QString &n : names)
                        if (n.compare(e, Qt::CaseInsensitive) == 0)
                            return true;
                    return false;
                };
                // The comparison ignores case; for example, with "Firma" and "Firma (2)" taken,
                // the new entry becomes "Firma (3)".
                for (int i = 2; taken(entry); ++i)
                    entry = QStringLiteral("%1 (%2)").arg(base).arg(i);
                RegBaseKeySave(entry, full);
                entryPath = full;
            } else {
                // The entry already exists but was inactive, so it is switched on instead of being
                // created again.
                RegValueSave(entryKey(entry), QStringLiteral("Aktywna"), QStringLiteral("1"));
            }
            // The entry is added to the cached key list only once, compared without case.
            if (!BazyKlucze().contains(entry, Qt::CaseInsensitive))
                BazyKlucze().append(entry);
            appendChecked(host, entryPath, entry, fi.fileName(), password, readOnly, user);
            // appendChecked returns early when the combo already has the path, so this call still
            // selects it.
            host.comboSetValue(entryPath);
            bool force = false;
            BaseDefrag(entryPath, password, force);
            force = false;
            BaseToArchiw(entryPath, password, force);
        }
    }
    if (!passed) {
        MsgBox(QStringLiteral("Baza danych podana przy uruchomieniu programu: ") + path
                   + QStringLiteral(" nie może zostać otwarta i nie została dodana do podręcznej listy baz."),
               MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    // Chosen for this run only: the cache is written back at exit as usual.
    RegParProgSave(QStringLiteral("Baza"), entry);
    return true;
}

void BaseListToCombo(BaseListHost &host)
{
    host.comboClear();
    for (const BaseListEntry &e : std::as_const(BazaLista()))
        host.comboAddEntry(e.path, e.name.left(std::max<qsizetype>(0, e.name.size() - 4)));
}

void ReplicaMenuEnable(BaseListHost &host)
{
    bool enabled = false;
    const QString text = host.comboText();
    if (BaseConnected() && !text.isEmpty())
        enabled = RegValueRead(entryKey(text), kReplika, QString()) == QLatin1String("1") && !text.contains(kReplika);
    host.setReplicaCommandsEnabled(enabled);
}

void BaseListRenamed(BaseListHost &host, const QString &oldEntry, const QString &newEntry, const QString &newPath)
{
    // A change of path alone leaves the registry entry's name untouched and only updates the
    // record below.
    if (newEntry != oldEntry)
        RegBaseKeyRename(oldEntry, newEntry, newPath);
    if (BaseListEntry *e = BazaListaAt(host.comboIndex())) {
        e->path = newPath;
        // ".mdb" is appended so that BaseListToCombo's four-character cut shows exactly newEntry.
        e->name = newEntry + QStringLiteral(".mdb");
    }
    BaseListToCombo(host);
    host.comboSetValue(newPath);
}

} // namespace lumo
