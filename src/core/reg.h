#pragma once
// The settings procedures every window uses, over the settings store: a thin
// layer of key and value operations that never report, a read that writes its
// default back when the value is missing, named procedures for the groups of
// keys, and the program-parameter cache.
#include <QString>
#include <QStringList>
#include <optional>

#include "core/settingsstore.h"

namespace lumo {

// Key paths (relative to the per-user root).
inline QString SuiteKey() { return QStringLiteral("SOFTWARE\\Korvel Software\\Orbana"); }
inline QString BasesKey() { return SuiteKey() + QStringLiteral("\\Bazy danych"); }
inline QString FiltersKey() { return SuiteKey() + QStringLiteral("\\Filtry"); }
inline QString ReportsKey() { return SuiteKey() + QStringLiteral("\\Raporty"); }
inline QString PrintersKey() { return SuiteKey() + QStringLiteral("\\Drukarki"); }
QString ProgramKey(); // the suite key + "\Lumo"

// Low-level operations: none of them reports.
void RegKeyCreate(const QString &path);
bool RegKeyExists(const QString &path);
bool RegKeyDelete(const QString &parent, const QString &name); // refused while it has subkeys
// Fills names with the subkey names; true when at least one was found (a
// missing key or one without subkeys leaves names as it was).
bool RegKeyEnum(const QString &path, QStringList &names);
bool RegKeyDeleteTree(const QString &parent, const QString &name);
// The value as text (an integer value as decimal text); nullopt when missing.
std::optional<QString> RegKeyValueGet(const QString &path, const QString &name);
// Writes into an existing key only.
void RegKeyValueSet(const QString &path, const QString &name, const QString &value,
                    SettingsStore::Type type = SettingsStore::Type::Text);
// Creates the key and writes the text: the common writer.
void RegValueSave(const QString &path, const QString &name, const QString &text);
// The common reader: a missing value is written back with the default into
// an existing key; a missing key gives the default and changes nothing.
QString RegValueRead(const QString &path, const QString &name, const QString &def);

// Named procedures; each reports its own failures with its name as label.
void RegPakietKeyCreate();
void RegPakietKeyOpen();
void RegPakietKeySave();
void RegBaseKeySave(const QString &entry, const QString &dbPath);
void RegBaseKeyRename(const QString &oldEntry, const QString &newEntry, const QString &newPath);
void RegPrintKeySave(const QString &printer, const QString &width, qint16 standard, qint16 top, qint16 bottom,
                     qint16 left);
// True when the printer's key existed before the read.
bool RegPrintKeyRead(const QString &printer, const QString &width, qint16 &standard, qint16 &top, qint16 &bottom,
                     qint16 &left);
void RepReportKeySave(const QString &caption, const QString &name, const QString &text);
QString RegReportKeyRead(const QString &caption, const QString &name);
void RegProgKeySave(const QString &name, const QString &text);
QString RegProgKeyRead(const QString &name, const QString &def);
QString RegParProgRead(const QString &name, const QString &def);
void RegParProgSave(const QString &name, const QString &text);
void RegParProgSaveAll();
// The maker's web page of this program (program key "Strona internetowa").
QString ProgramWebPage();

} // namespace lumo
