#include "controls/workingcontext.h"

#include <utility>

namespace lumo {

namespace {
WorkingContext *&installed()
{
    static WorkingContext *c = nullptr;
    return c;
}
} // namespace

WorkingContext *setWorkingContext(WorkingContext *context) { return std::exchange(installed(), context); }

WorkingContext &CurrentWorkingContext()
{
    static FixedWorkingContext none;
    return installed() ? *installed() : none;
}

bool HasWorkingContext() { return installed() != nullptr; }

} // namespace lumo
