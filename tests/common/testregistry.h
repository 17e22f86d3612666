#pragma once
// Test classes register themselves here; the runner of each area runs them all.
#include <QObject>
#include <functional>
#include <utility>
#include <vector>

namespace lumotest {
using Factory = std::function<QObject *()>;
std::vector<std::pair<const char *, Factory>> &registry();
struct Registrar {
    Registrar(const char *name, Factory f) { registry().emplace_back(name, std::move(f)); }
};
// A fresh folder for this run's files (ORBANA_HOME points into it).
QString tempRoot();
} // namespace lumotest

#define LUMO_TEST(Class) static lumotest::Registrar lumo_registrar_##Class(#Class, [] { return new Class; });
