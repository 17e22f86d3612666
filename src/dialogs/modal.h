#pragma once
// Every modal dialog of the core is shown through RunModal, so that a test
// can stand in for the user: it installs a runner that works the dialog's
// handlers and returns, instead of a blocking exec().
#include <functional>

class QDialog;

namespace lumo {

using ModalRunner = std::function<void(QDialog &)>;

// Shows the dialog modally (exec()) or hands it to the installed runner.
void RunModal(QDialog &dialog);
// Installs a runner (an empty one restores exec()); returns the previous.
ModalRunner SetModalRunner(ModalRunner runner);

} // namespace lumo
