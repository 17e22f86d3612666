#pragma once
// Puts back what a test class changed of the run's settings: the program
// settings in memory and the run's own settings store under ORBANA_HOME, so
// the classes after it in the same executable start as the first one did.
#include "core/programsettings.h"
#include "core/settingsstore.h"

namespace lumotest {

inline bool RestoreRunSettings()
{
    lumo::Program() = lumo::ProgramSettings{};
    return lumo::OpenSettingsStore(lumo::UserDataFolder() + QStringLiteral("/settings.db"));
}

} // namespace lumotest
