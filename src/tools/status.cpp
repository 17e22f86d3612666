#include "tools/zendor.h"

namespace zendor {

// The main program waits for "Ok" or "Error" in the value "Aktualizacja status"
// of the key SOFTWARE\Korvel Software\Orbana\Zendor. Until the settings store
// is part of the build, the exit code alone tells the outcome.
bool WriteUpdateStatus(const QString &value)
{
    Q_UNUSED(value);
    return false;
}

} // namespace zendor
