#pragma once
// One broadcast: "contractors were added or changed in bulk" (an import).
// The contractor list implements the listener and reads anew; nobody looks
// the list up by its name.

namespace lumo {

class ContractorsListener {
public:
    virtual ~ContractorsListener() = default;
    virtual void ContractorsChanged() = 0;
};

// Tells every loaded window that listens, in load order. A listener's failure
// is passed over: the contractors are already stored.
void BroadcastContractorsChanged();

} // namespace lumo
