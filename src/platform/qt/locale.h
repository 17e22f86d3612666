#pragma once
class QApplication;

namespace lumo {
// Polish locale for the whole program, independent of the machine's LANG,
// and Qt's Polish texts for the standard buttons ("Tak", "Nie", "Anuluj").
void InstallPolishLocale(QApplication &app);
} // namespace lumo
