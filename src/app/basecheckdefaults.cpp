#include "app/basecheckdefaults.h"

#include "platform/desktop.h"

namespace lumo {

// Until the login module is in, the database password is asked with an input
// box and the default user is taken as logged in.
BaseCheckSteps DefaultBaseCheckSteps()
{
    BaseCheckSteps s;
    s.askPassword = [](const QString &name, QString &password) {
        password.clear();
        return desktop().inputBox(QStringLiteral("Baza: ") + name, QStringLiteral("Podaj hasło"), password);
    };
    s.login = [](Database *, QString &, bool) { return true; };
    s.setUser = [](Database *, const QString &) {};
    return s;
}

} // namespace lumo
