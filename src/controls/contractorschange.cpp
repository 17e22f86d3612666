#include "controls/contractorschange.h"

#include "controls/windows.h"
#include "core/apperror.h"

namespace lumo {

void BroadcastContractorsChanged()
{
    Broadcast<ContractorsListener>(nullptr, [](ContractorsListener &l) { PassOver([&] { l.ContractorsChanged(); }); });
}

} // namespace lumo
