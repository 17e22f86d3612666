#include "controls/documentschange.h"

#include "controls/windows.h"

namespace lumo {

void BroadcastRegisterDocumentsChanged(const RegisterDocumentsChange &c)
{
    Broadcast<RegisterDocumentsListener>(nullptr, [&c](RegisterDocumentsListener &l) {
        if (&l == c.source)
            return;
        try {
            l.RegisterDocumentsChanged(c);
        } catch (...) {
        }
    });
}

} // namespace lumo
