#include "tools/zendor.h"

#include "core/reg.h"

namespace zendor {

// The main program waits for "Ok" or "Error" in the value "Aktualizacja status"
// of the key SOFTWARE\Korvel Software\Orbana\Zendor of the user's settings.
bool WriteUpdateStatus(const QString &value)
{
    const QString key = lumo::SuiteKey() + QStringLiteral("\\Zendor");
    const QString name = QStringLiteral("Aktualizacja status");
    lumo::RegValueSave(key, name, value);
    return lumo::RegKeyValueGet(key, name) == value;
}

} // namespace zendor
