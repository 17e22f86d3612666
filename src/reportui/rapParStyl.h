#pragma once
// The dialog "Styl raportów": the look printouts take from the report style
// of the database, either the templates' own ("Standard") or the stored one:
// the frame around the company header, the logo's place, frame and shadow,
// the report's lines and the font style and colour of 13 kinds of report
// elements. A miniature page follows every choice. OK stores the style and
// makes it the one in force; Anuluj drops the changes.
#include <QDialog>
#include <QImage>

#include "engine/reports/repstyle.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace lumo {

class Database;
class KvlColor;

class rapParStyl : public QDialog {
    Q_OBJECT
public:
    explicit rapParStyl(QWidget *owner = nullptr, Database *db = nullptr);

    QTabWidget *tabPar = nullptr;
    QComboBox *cmbObraStylLini = nullptr;
    QComboBox *cmbObraBrubLini = nullptr;
    KvlColor *colObraKolLini = nullptr;
    KvlColor *colObraKolTla = nullptr;
    QCheckBox *cbObraCien = nullptr;
    QComboBox *cmbLogoMiejsce = nullptr;
    QCheckBox *cbLogoRamka = nullptr;
    KvlColor *colLogoKolRamki = nullptr;
    QCheckBox *cbLogoCien = nullptr;
    QListWidget *listElementy = nullptr;
    QLineEdit *txtWlasWidok = nullptr;
    QToolButton *cbWlasBold = nullptr;
    QToolButton *cbWlasItalic = nullptr;
    QToolButton *cbWlasUnder = nullptr;
    KvlColor *colWlasKolor = nullptr;
    QComboBox *cmbLinieStyl = nullptr;
    KvlColor *colLinie = nullptr;
    QCheckBox *cbStandard = nullptr;
    QPushButton *cmdZapisz = nullptr;
    QPushButton *cmdAnuluj = nullptr;
    QPushButton *cmdPodglad = nullptr;
    QWidget *picStrona = nullptr; // the miniature page

    // The working copy the dialog edits and the style the miniature shows.
    const RepStyle &copy() const { return m_copy; }
    const RepStyle &preview() const { return m_preview; }
    QImage logo() const { return m_logo; }

    void cbStandard_Click();
    void cmdPodglad_Click();
    void cmdZapisz_Click();

private:
    void PokazStyl();
    void listElementy_Click();
    void edited();
    void elementEdited();
    void setControls(const RepStyle &s);
    void readControls(RepStyle &s) const;
    void showSample(const RepElementStyle &e);
    RepElementStyle sampleStyle() const;

    Database *m_db;
    RepStyle m_copy;
    RepStyle m_preview;
    RepStyle m_read; // the stored style as the dialog read it; the save compares it
    QImage m_logo;
    bool m_filling = false;
};

void ShowRapParStyl(QWidget *owner);

} // namespace lumo
