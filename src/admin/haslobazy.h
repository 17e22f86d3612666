#pragma once
// The database password and the read-only mode of the current database,
// without any window: the work on the file (setting, changing and removing
// the password) and the session around it (the file closed, held for this
// work alone, changed, opened again), so the properties dialog only asks.
#include "admin/dbfilework.h"

#include <QString>
#include <functional>

class QWidget;

namespace lumo {

// Gives the file at path the password newPassword (empty: none) in place of
// oldPassword. The file is held exclusively (the side lock's write lock) for
// the whole work, so the call fails with Stage::Open (inUse) while another
// program or station has it open.
//   - a plain file gets a password, or an encrypted one loses it, through a
//     new file: the database exported (sqlcipher_export) into a private
//     temporary file beside it under the new key, that file opened with the
//     new key and checked, flushed, given the old file's mode and renamed
//     over the file in one step;
//   - an encrypted file gets another password in place (rekey), then is
//     checked under the new key; a failed check puts the old key back.
// On any failure the file is as it was and opens with oldPassword.
FileWorkResult DatabasePasswordChange(const QString &path, const QString &oldPassword, const QString &newPassword);

// True when the file at path opens with password and reads its schema (a
// plain file opens with any password, as the old engine let it).
bool DatabaseOpensWith(const QString &path, const QString &password);
// True when the file starts with the plain engine header ("SQLite format 3").
bool DatabaseFileIsPlain(const QString &path);

// Where a test may make the work of the properties fail.
enum class PropertiesStep {
    Replace,  // the checked new file is about to be renamed over the database
    Rekey,    // the file was rekeyed and is about to be checked
    ModeOpen, // the database is about to be opened in the new read-only mode
};
// The hook answers false to make the step fail. Returns the previous hook;
// an empty hook restores the default (never fails).
using PropertiesFault = std::function<bool(PropertiesStep)>;
PropertiesFault setPropertiesFault(PropertiesFault hook);

// The password command on the current database (the handy-list record at
// the database box's position): with other windows loaded (keep not
// counted) the question, then the session closed, the password work, the
// record given the password that now opens the file, and the database opened
// again. A failure is told to the user and leaves the old password in force.
// True when the file has the new password.
bool HasloZmiana(const QString &newPassword, QWidget *keep = nullptr);

// The read-only mode of the current database switched to wanted, as OK of
// the properties dialog does: the question when other windows are loaded,
// "BaseReadOnly" written while the file can be written, the record's flag
// switched and the database opened again in the new mode; a failed opening
// switches back, opens the database in its previous mode and leaves
// "BaseReadOnly" as it was. False when the user declined or the switch failed.
bool ZapiszTrybDostepu(bool wanted, QWidget *keep = nullptr);

} // namespace lumo
