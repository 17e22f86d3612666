// Opening the wizard and the parameters dialog.
#include "registers/rejestrokna.h"

#include "controls/formhelpers.h"
#include "controls/windows.h"
#include "platform/desktop.h"
#include "registers/dlgParRejKasa.h"
#include "registers/kreRejKasa.h"

#include <QPointer>

namespace lumo {

namespace {
RejestrZdarzenia &zdarzenia()
{
    // A function-local static, so the installed handlers exist on first use whatever order the
    // program's statics start in.
    static RejestrZdarzenia z;
    return z;
}
} // namespace

RejestrZdarzenia setRejestrZdarzenia(RejestrZdarzenia z)
{
    // The previous handlers are moved out and returned, so a caller can put them back later.
    RejestrZdarzenia old = std::move(zdarzenia());
    zdarzenia() = std::move(z);
    return old;
}

const RejestrZdarzenia &rejestrZdarzenia() { return zdarzenia(); }

void KreatorRejestrowPokaz(QWidget *owner)
{
    qint64 modyfikuj = 0;
    {
        BusyCursor wait;
        // QPointer because the wizard may be destroyed while its modal loop runs; the value is
        // read only if it still exists.
        QPointer<kreRejKasa> k = new kreRejKasa(owner);
        RegisterWindow(k);
        // The busy cursor ends before the modal loop, while the user works in the wizard.
        wait.restore();
        ShowModal(k, owner);
        if (k) {
            modyfikuj = k->rejestrDoModyfikacji();
            UnloadWindow(k);
        }
    }
    // The parameters dialog opens only after the wizard is unloaded, so the two modal windows
    // never stack.
    if (modyfikuj > 0)
        ParametryRejestruPokaz(owner, modyfikuj, true);
}

void ParametryRejestruPokaz(QWidget *owner, qint64 key, bool modal)
{
    BusyCursor wait;
    QWidget *loaded = nullptr;
    // From the wizard the dialog is opened afresh for the chosen register.
    if (modal && FormIsLoaded(QStringLiteral("dlgParRejKasa"), &loaded))
        UnloadWindow(loaded);
    dlgParRejKasa *d = modal ? new dlgParRejKasa(owner) : LoadForm<dlgParRejKasa>(owner);
    if (modal)
        RegisterWindow(d);
    d->setNumRejestr(qint32(key));
    d->RejestrChange();
    wait.restore();
    if (modal) {
        QPointer<dlgParRejKasa> guard(d);
        ShowModal(d, owner);
        if (guard)
            UnloadWindow(guard);
    } else {
        ShowWindowIfRead(d);
    }
}

} // namespace lumo
