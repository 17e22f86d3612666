#pragma once
// A register's numbering template moved between its stored text
// ("Numer/Miesiąc/Rok[4]/KP") and the controls that edit it. The numbering
// itself is in engine/registers/numbering.h.
#include <QString>

class QComboBox;
class QLineEdit;

namespace lumo {

// The component combos hold their value as item data: "" (shown "(brak)"),
// "/Miesiąc", "/Rok[2]", "/Rok[4]". Fills such a combo with those entries.
void NumerSkladnikiWypelnij(QComboBox *combo);

// Readies the text box of a template: at most 5 printable characters of the
// Polish code page (a blank, "#", "&", "(" ... too), never "/", which
// separates the template's parts. Whether the template's numbers fit the
// number column is checked when it is saved (NumerSzablonOdmowa,
// engine/registers/numbering.h).
void NumerTekstPrzygotuj(QLineEdit *text);

// Shows a stored template in the two component combos and the text box; a
// text stored longer than the box takes typed is shown whole (StoredTextShow).
void NumerSzablonPokaz(const QString &templ, QComboBox *component1, QComboBox *component2, QLineEdit *text);

// Composes the template from the four controls. Never gives a template
// without "Numer": that and any error give "Numer".
QString NumerSzablonZloz(QComboBox *numer, QComboBox *component1, QComboBox *component2, QLineEdit *text);

} // namespace lumo
