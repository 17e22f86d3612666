#pragma once
// Designer descriptions: every designer is one JSON file among the program's
// resources (resources/designers/<name>.json, compiled in under
// ":/designers/"), checked when it is loaded: an unknown key, kind, section,
// group or field gives an error that names it. A description may name a
// registered code ("code"), which gets the fresh report and installs its
// format routines; the program's own designers carry none (their code is the
// template row's, reportengine/printout.h). The format is described in
// src/reportengine/README.md.
#include "reportengine/reportmodel.h"

#include <QByteArray>
#include <functional>
#include <memory>

namespace lumo::report {

// A new report from a description; `source` names it in error texts.
// Failures throw lumo::Error.
std::unique_ptr<Report> LoadDesignerJson(const QByteArray &json, const QString &source);
std::unique_ptr<Report> LoadDesignerFile(const QString &path);
// The designer of that name among the program's resources: a fresh report
// on every call, owned by the caller. A name without a description throws.
std::unique_ptr<Report> CreateDesigner(const QString &name);
bool DesignerExists(const QString &name);
// Where CreateDesigner looks ("" puts back the program's resources).
void setDesignerFolder(const QString &folder);

// The piece of code a designer runs on each new report of it (e.g. format
// routines); registered once at start-up under the name its description gives.
using DesignerCode = std::function<void(Report &)>;
void RegisterDesignerCode(const QString &name, DesignerCode code);

} // namespace lumo::report
