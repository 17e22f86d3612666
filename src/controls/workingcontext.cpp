#include "controls/workingcontext.h"

#include <utility>

namespace lumo {

namespace {
WorkingContext *g_installed = nullptr; // constant-initialized: set before any window asks
} // namespace

WorkingContext *setWorkingContext(WorkingContext *context) { return std::exchange(g_installed, context); }

WorkingContext &CurrentWorkingContext()
{
    static FixedWorkingContext none;
    return g_installed ? *g_installed : none;
}

bool HasWorkingContext() { return g_installed != nullptr; }

} // namespace lumo
