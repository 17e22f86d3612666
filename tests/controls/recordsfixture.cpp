/*
 * Passes creation straight on to the shared schema database helper.
 */
#include "recordsfixture.h"

#include "common/schemadb.h"

namespace recordstest {
void MakeDatabase(const QString &path, const QString &script) { lumotest::MakeSchemaDatabase(path, script); }
} // namespace recordstest
