#pragma once
// The scripted desktop with the questions only a display can answer: the
// colour picker and the printer dialog. Tests of windows that ask them use
// this one; everything else is ScriptedDesktop's (common/scripteddesktop.h).
//
//     ScriptedGuiDesktop d;
//     d.expectColor(QColor(Qt::red));   // an invalid colour: the user cancels
//     field.chooseColour();
#include <QColor>
#include <functional>

#include "common/scripteddesktop.h"

namespace lumotest {

class ScriptedGuiDesktop final : public ScriptedDesktop {
public:
    ScriptedGuiDesktop &expectColor(const QColor &answer, Loc loc = Loc::current());
    bool chooseColor(QColor &color, QWidget *owner = nullptr) override;

    // The printer dialog: printerSetup fills the printer as the user would
    // (none set: the user cancels); printerSetups counts the dialogs shown.
    std::function<bool(QPrinter &printer, int minPage, int maxPage)> printerSetup;
    int printerSetups = 0;
    bool setupPrinter(QPrinter &printer, int minPage, int maxPage, QWidget *) override
    {
        ++printerSetups;
        return printerSetup ? printerSetup(printer, minPage, maxPage) : false;
    }
};

} // namespace lumotest
