#include "controls/documentschange.h"

#include "controls/databasewait.h"
#include "controls/windows.h"
#include "core/apperror.h"

namespace lumo {

void BroadcastRegisterDocumentsChanged(const RegisterDocumentsChange &c)
{
    Broadcast<RegisterDocumentsListener>(nullptr, [&c](RegisterDocumentsListener &l) {
        if (&l == c.source)
            return;
        // The other windows' reading is no part of the user's action: each
        // tries once, and one that finds the file held is read later.
        TryingOnce([&] { PassOver([&] { l.RegisterDocumentsChanged(c); }); });
    });
}

} // namespace lumo
