#include "dialogs/modal.h"

#include <QDialog>

namespace lumo {

namespace {
ModalRunner &runner()
{
    static ModalRunner r;
    return r;
}
} // namespace

void RunModal(QDialog &dialog)
{
    if (runner())
        runner()(dialog);
    else
        dialog.exec();
}

ModalRunner SetModalRunner(ModalRunner r)
{
    ModalRunner old = std::move(runner());
    runner() = std::move(r);
    return old;
}

} // namespace lumo
