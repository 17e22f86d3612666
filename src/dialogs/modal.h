#pragma once
// Every modal window and dialog is shown through ShowModal (RunModal for a
// dialog over its own parent), so that a test can stand in for the user: it
// installs a runner that works the window's handlers and returns, instead of
// a blocking exec().
#include <functional>

class QDialog;
class QWidget;

namespace lumo {

// Shows w modally over owner and returns when it is hidden or closed.
using ModalRunner = std::function<void(QWidget *w, QWidget *owner)>;
void ShowModal(QWidget *w, QWidget *owner);
// ShowModal of a dialog over its parent.
void RunModal(QDialog &dialog);
// Installs a runner (an empty one restores the real modal loop); returns the previous.
ModalRunner setModalRunner(ModalRunner runner);

} // namespace lumo
