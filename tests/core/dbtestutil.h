#pragma once
// Small helpers of the core tests: error numbers of a failing call.
#include "core/apperror.h"

#include <QString>

namespace coretest {

// The number of the lumo::Error the call throws; 0 when it does not throw.
template <class F>
long errorOf(F &&f)
{
    try {
        f();
    } catch (const lumo::Error &e) {
        return e.number();
    }
    return 0;
}

} // namespace coretest
