#pragma once
// A modal runner (dialogs/modal.h) for tests that play the user's part in
// dialogs: fn gets each dialog ShowModal is asked to show. Install it with
// lumotest::HookGuard (hookguard.h).
#include <QDialog>
#include <QTest>
#include <functional>

namespace lumotest {

inline std::function<void(QWidget *, QWidget *)> dialogRunner(std::function<void(QDialog &)> fn)
{
    return [fn = std::move(fn)](QWidget *w, QWidget *) {
        auto *d = qobject_cast<QDialog *>(w);
        QVERIFY2(d, "a modal window that is not a dialog");
        fn(*d);
    };
}

} // namespace lumotest
