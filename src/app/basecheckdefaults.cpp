#include "app/basecheckdefaults.h"

#include "core/login.h"
#include "dialogs/logindialogs.h"
#include "core/mainhooks.h"
#include "dialogs/modal.h"

#include <QLineEdit>

namespace lumo {

// The database password dialog in its asking mode, the login list and the
// current user of the login module.
BaseCheckSteps DefaultBaseCheckSteps()
{
    BaseCheckSteps s;
    s.askPassword = [](const QString &name, QString &password) {
        dlgBazaHaslo dlg(mainHooks().mainWidget());
        dlg.NoweHaslo(false);
        dlg.txtOpis->setText(name);
        RunModal(dlg);
        password = dlg.Zapisz ? dlg.txtHaslo->text() : QString();
        return dlg.Zapisz;
    };
    s.login = [](Database *db, QString &userKey, bool closeWindows) { return BaseLogin(db, userKey, closeWindows); };
    s.setUser = [](Database *db, const QString &userKey) { BaseSetUser(db, userKey); };
    return s;
}

} // namespace lumo
