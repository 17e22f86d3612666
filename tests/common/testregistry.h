#pragma once
// Test classes register themselves here; the runner of each area runs them all.
#include <QObject>
#include <functional>
#include <utility>
#include <vector>

namespace lumotest {
using Factory = std::function<QObject *()>;
struct Registered {
    const char *name;
    Factory make;
    bool helper; // a stand-in program a test starts: runs only when named
};
std::vector<Registered> &registry();
struct Registrar {
    Registrar(const char *name, Factory f, bool helper = false) { registry().push_back({name, std::move(f), helper}); }
};
// A fresh folder for this run's files (ORBANA_HOME points into it).
QString tempRoot();
} // namespace lumotest

#define LUMO_TEST(Class) static lumotest::Registrar lumo_registrar_##Class(#Class, [] { return new Class; });
// A class that is no test: a test starts the runner again with "-class Class"
// to have it do one job (a second workstation, a child killed mid-work). It
// is neither a CTest test nor run with the others.
#define LUMO_HELPER(Class)                                                                                             \
    static lumotest::Registrar lumo_registrar_##Class(                                                                 \
        #Class, [] { return new Class; }, true);
