#pragma once
// The database password, without any window: the work on the file (setting,
// changing and removing the password). The commands around it (the other
// windows closed, the session closed and opened again) are in
// admin/haslozmiana.h.
#include "engine/admin/dbfilework.h"

#include <QString>
#include <functional>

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
// True when the hook makes step fail.
bool PropertiesFaultAt(PropertiesStep step);

} // namespace lumo
