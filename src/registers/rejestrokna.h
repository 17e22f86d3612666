#pragma once
// Opening the register windows and what they tell the main window. The
// wizard (kreRejKasa) and the parameters dialog (dlgParRejKasa) live here;
// the main window's part (its register combo, the working context, the cash
// lists) is reached through RejestrZdarzenia, which the program installs.
#include <QtGlobal>
#include <functional>

class QWidget;

namespace lumo {

struct RejestrZdarzenia {
    // After the wizard created a register: re-read the register lists and
    // the register the main window shows, and tell the cash windows.
    std::function<void()> utworzony;
    // After the wizard deleted a register: re-read the register lists and the
    // working context, and the cash lists.
    std::function<void()> usuniety;
    // After the parameters of a register were saved.
    std::function<void(qint64 key)> zapisany;
};
// Installs the main window's part (empty members: only the dictionary
// broadcast "swrka" runs); returns the previous one.
RejestrZdarzenia setRejestrZdarzenia(RejestrZdarzenia z);
const RejestrZdarzenia &rejestrZdarzenia();

// The wizard, modal over owner; its road "Modyfikuj" ends in the parameters
// dialog of the chosen register, modal too.
void KreatorRejestrowPokaz(QWidget *owner);
// The parameters dialog of register key: modal (from the wizard) or
// modeless beside the other windows (from the menu).
void ParametryRejestruPokaz(QWidget *owner, qint64 key, bool modal);

} // namespace lumo
