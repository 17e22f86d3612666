#pragma once
// The one way tests install a stand-in: every hook of the program has a
// setter in Qt style, setX(hook), that returns the previous hook (an empty
// hook or nullptr restores the real one). HookGuard installs a stand-in
// through such a setter and puts the previous hook back when it goes out of
// scope:
//     lumotest::HookGuard modal(lumo::setModalRunner, [&](QWidget *w, QWidget *) { ... });
#include <functional>
#include <utility>

namespace lumotest {

class HookGuard {
public:
    template <class Setter, class Hook>
    HookGuard(Setter set, Hook hook)
    {
        auto previous = set(std::move(hook));
        m_restore = [set, previous]() mutable { set(std::move(previous)); };
    }
    ~HookGuard() { m_restore(); }
    HookGuard(const HookGuard &) = delete;
    HookGuard &operator=(const HookGuard &) = delete;

private:
    std::function<void()> m_restore;
};

} // namespace lumotest
