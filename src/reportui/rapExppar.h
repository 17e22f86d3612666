#pragma once
// The export options dialog "Parametry": the page range, the separators of
// the data formats, the Excel layout and the HTML paging. The export dialog
// loads it on "&Parametry" and shows the pages of the chosen format
// (UstawOkno); OK hides it and keeps it loaded, so its values apply to every
// export until the export dialog closes; Anuluj unloads it (the defaults
// apply again).
#include "engine/reports/expopcje.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QPushButton;

namespace lumo {

class KvlNumber;
class KvlUpDown;

class rapExppar : public QDialog {
    Q_OBJECT
public:
    explicit rapExppar(QWidget *parent = nullptr);

    // Shows only the pages the format uses, one of them in front; a code it
    // does not know changes nothing.
    void UstawOkno(int par_index);
    // The values as ExpUstawFormat reads them.
    ExpParametry Parametry() const;
    // The loaded dialog, or nullptr.
    static rapExppar *Loaded();

    void obWszystkie_Click();
    void obSzerKolumn_Click();
    void cmdOK_Click();
    void cmdAnuluj_Click();

    QTabWidget *tabParam = nullptr;
    QGroupBox *fraStrony = nullptr;
    QRadioButton *obWszystkie = nullptr, *obZakres = nullptr;
    KvlUpDown *txtOdStrony = nullptr, *txtDostrony = nullptr;
    QLineEdit *txtSeparator = nullptr, *txtDelimiter = nullptr;
    QCheckBox *cbFormatLiczbe = nullptr, *cbFormatDate = nullptr;
    QCheckBox *cbNaglowki = nullptr, *cbFunkcje = nullptr;
    QGroupBox *fraSzerKolumn = nullptr, *fraWiersz = nullptr;
    QRadioButton *obSzerRaport = nullptr, *obSzerStala = nullptr;
    KvlNumber *txtSzerKolumn = nullptr;
    QRadioButton *obWierszRaport = nullptr, *obWierszTabular = nullptr;
    QCheckBox *cbHLMLStrony = nullptr, *cbHTMLNawigator = nullptr;
    QPushButton *cmdOK = nullptr, *cmdAnuluj = nullptr;

protected:
    void reject() override;
};

} // namespace lumo
