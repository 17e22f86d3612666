#pragma once
// The database password and the read-only mode of the current database as
// the properties dialog changes them: the other windows closed after a
// question, the session closed, the file work (engine/admin/haslobazy.h), the
// database opened again.
#include <QString>

class QWidget;

namespace lumo {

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
