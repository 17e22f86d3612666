/*
 * Keeps the installed hooks pointer in a function-local static. While that pointer is null,
 * mainHooks answers with a static do-nothing instance.
 */
#include "core/mainhooks.h"

namespace lumo {

namespace {
MainWindowHooks *&installedHooks()
{
    static MainWindowHooks *h = nullptr;
    return h;
}
} // namespace

MainWindowHooks &mainHooks()
{
    static MainWindowHooks none;
    return installedHooks() ? *installedHooks() : none;
}

MainWindowHooks *setMainHooks(MainWindowHooks *h)
{
    MainWindowHooks *old = installedHooks();
    installedHooks() = h;
    return old;
}

} // namespace lumo
