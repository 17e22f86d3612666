#include "controls/documentschange.h"

#include "controls/windows.h"
#include "core/apperror.h"

namespace lumo {

void BroadcastRegisterDocumentsChanged(const RegisterDocumentsChange &c)
{
    Broadcast<RegisterDocumentsListener>(nullptr, [&c](RegisterDocumentsListener &l) {
        if (&l == c.source)
            return;
        PassOver([&] { l.RegisterDocumentsChanged(c); });
    });
}

} // namespace lumo
