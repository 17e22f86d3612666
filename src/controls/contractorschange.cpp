#include "controls/contractorschange.h"

#include "controls/databasewait.h"
#include "controls/windows.h"
#include "core/apperror.h"

namespace lumo {

void BroadcastContractorsChanged()
{
    // Each window's reading tries once (see BroadcastRegisterDocumentsChanged).
    Broadcast<ContractorsListener>(
        nullptr, [](ContractorsListener &l) { TryingOnce([&] { PassOver([&] { l.ContractorsChanged(); }); }); });
}

} // namespace lumo
