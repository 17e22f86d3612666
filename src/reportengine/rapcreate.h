#pragma once
// The designer factory: the report a template prints on, made fresh from its
// designer description for every printout. A template the program does not
// know gives nothing (the printout run then tells the user, never prints a
// blank page); a description that cannot be loaded is reported as an error.
#include "reportengine/reportmodel.h"

#include <QString>
#include <memory>

namespace lumo {

// The report for a template (rapRPDOK1..5 on rapKADOK1..5, rapWIKON2 on
// rapWIKON1, every other known template on its own designer); nullptr for
// an unknown name or a failure (reported through ErrorReport).
std::unique_ptr<report::Report> RapCreate(const QString &szablon);

// The designers' own code (the envelope's postage mark), registered once;
// RapCreate calls it, a program that loads designers itself may too.
void RapRegisterDesignerCode();

} // namespace lumo
