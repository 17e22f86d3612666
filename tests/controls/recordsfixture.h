#pragma once
// The records tests' database: the program's structure in a new file, with
// the rows a test needs inserted by script.
#include <QString>

namespace recordstest {
// Creates path with every table of the program and runs script on it.
void MakeDatabase(const QString &path, const QString &script);
} // namespace recordstest
