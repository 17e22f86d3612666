#pragma once
// The dialog "Marginesy": the page margins of printouts per printer and per
// page format of the templates (A4, A4 landscape, A5), in whole millimetres,
// with a picture of the format's paper, the printer's unprintable edges and
// the template's area. The style step of every printout reads them back, by
// the same rule the dialog shows and checks: the two side margins make 25 mm.
#include <QDialog>
#include <QMarginsF>
#include <QSizeF>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lumo {

class KvlUpDown;

// A printer's page as Qt lays it out: the paper in twips (portrait) and its
// unprintable edges (left, top, right, bottom) in twips.
struct PrinterPage {
    QSizeF paper;
    QMarginsF unprintable;
};
// The printers the dialog lists (device names; a printer whose page cannot be
// read is left out) and the page of one of them. Tests install their own.
struct PrinterPages {
    std::function<QStringList()> names;
    std::function<PrinterPage(const QString &name)> page;
};
PrinterPages setPrinterPages(PrinterPages pages);

class rapParMarginPaper;

class rapParMargin : public QDialog {
    Q_OBJECT
public:
    explicit rapParMargin(QWidget *owner = nullptr);

    QLabel *labDrukarka = nullptr;
    QComboBox *cmbPrinter = nullptr;
    QLabel *labRozmiarPap = nullptr;
    QComboBox *cmbSzerSzab = nullptr;
    KvlUpDown *upGorny = nullptr;
    KvlUpDown *upDolny = nullptr;
    KvlUpDown *upLewy = nullptr;
    KvlUpDown *upPrawy = nullptr;
    rapParMarginPaper *picPapier = nullptr;
    QCheckBox *cbStandard = nullptr;
    QPushButton *cmdZapisz = nullptr;
    QPushButton *cmdAnuluj = nullptr;

    // Fills the picture and the boxes for the chosen printer and format.
    void PokazPapier();
    void cmbPrinter_Click();
    void cbStandard_Click();
    void cmdZapisz_Click();

    // The page drawn: the chosen format's own paper (the paper its
    // printouts are laid out on), with the chosen printer's unprintable
    // edges, in the format's orientation.
    PrinterPage page() const { return m_page; }
    QString format() const;

private:
    void marginChanged();
    void updateArea();
    PrinterPage m_page;
    bool m_filling = false;
};

void ShowRapParMargin(QWidget *owner);

} // namespace lumo
