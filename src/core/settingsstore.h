#pragma once
// The per-user settings store: a tree of keys with text values, in the manner
// of the old registry. Key paths are written with backslashes
// ("SOFTWARE\Korvel Software\Orbana\Lumo"); key and value names ignore letter
// case but keep the spelling they were first written with. A key may be empty
// and may hold only subkeys. Everything lives in one plain SQLite file under
// the user's data folder; every write is its own short transaction, so two
// running copies of the program see each other's writes and lose none.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct sqlite3;

namespace lumo {

// The folder of every per-user file: $ORBANA_HOME when set, else the
// per-user data folder ("~/.local/share/Orbana"). Created when missing.
QString UserDataFolder();

class SettingsStore {
public:
    // The value types the store knows; reads accept Text and Int32 only.
    enum class Type { Text = 1, ExpandText = 2, Binary = 3, Int32 = 4 };

    struct Value {
        Type type = Type::Text;
        std::optional<QString> data; // no data: a text value of zero bytes
    };

    SettingsStore() = default;
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Opens (creating when missing) the store file. False when it cannot.
    bool open(const QString &file);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString fileName() const { return m_file; }
    // Why the last operation failed (empty after a success).
    QString lastError() const { return m_lastError; }

    // Creates the key and every missing key along its path.
    bool createKey(const QString &path);
    bool keyExists(const QString &path);
    // Deletes one subkey of parent; refused while it still has subkeys.
    bool deleteKey(const QString &parent, const QString &name);
    // Deletes the subkey of parent with everything below it.
    bool deleteTree(const QString &parent, const QString &name);
    // Names of the subkeys / values, in the order of their folded names.
    // nullopt when the key does not exist.
    std::optional<QStringList> subkeys(const QString &path);
    std::optional<QStringList> valueNames(const QString &path);

    // The stored value as it is, of any type; nullopt when there is none.
    std::optional<Value> rawValue(const QString &key, const QString &name);
    // A text value, or an Int32 as its signed decimal text; nullopt for a
    // missing value, another type, or a text of zero bytes.
    std::optional<QString> text(const QString &key, const QString &name);
    // Writes a value into an existing key (false when the key is missing).
    // Int32 values are given as decimal text. A null data writes a text of
    // zero bytes (as other programs may leave one).
    bool setValue(const QString &key, const QString &name, const std::optional<QString> &data, Type type = Type::Text);
    bool deleteValue(const QString &key, const QString &name);

    // Runs steps as one write: every write they make stands, or none does
    // (steps returning false or throwing undo them all, and the store is as
    // it was). A batch inside a batch joins the outer one.
    bool batch(const std::function<bool()> &steps);

    // Splits a backslash path into its names (empty names dropped).
    static QStringList splitPath(const QString &path);

private:
    class WriteGuard; // one BEGIN IMMEDIATE ... COMMIT, rolled back when left
    bool exec(const char *sql);
    bool fail(const char *what);
    bool keyExistsFolded(const QString &folded);
    std::optional<QStringList> namesUnder(const QString &path, const char *sql);

    sqlite3 *m_db = nullptr;
    QString m_file;
    QString m_lastError;
    int m_batch = 0;            // depth of running batches
    bool m_batchFailed = false; // a write inside the batch failed
};

// The process-wide store, opened on $ORBANA_HOME/settings.db at first use.
SettingsStore &Settings();
// Reopens the process-wide store on another file (tests; a chosen profile).
bool OpenSettingsStore(const QString &file);
// Empty while the process-wide store can be used; otherwise a Polish
// message saying that the settings cannot be read or written, which file
// and why (a damaged file, a folder in its place, a home that is a file).
QString SettingsStoreProblem();

} // namespace lumo
