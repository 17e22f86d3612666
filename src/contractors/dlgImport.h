#pragma once
// The import dialog dlgImport ("Import danych słownikowych"): the file, its
// separator and the values the file does not carry; the simulation reads the
// whole file (with a progress bar, stoppable), shows its first rows in the
// grid and counts them all; the import then reads the file again and stores
// the same rows in one transaction, and reports how many lines were imported
// and which were rejected. A change of the file, the separator or the
// differences option ends the simulation (the grid is emptied), and the
// import refuses a simulation of another file, other bytes or other
// parameters than those now chosen.
#include "engine/contractors/importkon.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

namespace lumo {

class KvlCombo;

class dlgImport : public QDialog {
    Q_OBJECT
public:
    explicit dlgImport(QWidget *parent = nullptr);

    void cmdPrzegladaj_Click();
    void cmdSymulacja_Click();
    void cmdStop_Click() { m_stop = true; }
    void cmdImport_Click();
    QString separator() const;
    const ImportOdczyt &odczyt() const { return m_odczyt; }

    KvlCombo *cmbSlownik = nullptr;
    QLineEdit *txtPlik = nullptr;
    QRadioButton *rbPrzecinek = nullptr, *rbSrednik = nullptr, *rbTabulator = nullptr, *rbInny = nullptr;
    QLineEdit *txtSeparator = nullptr;
    QTabWidget *SSTab1 = nullptr;
    KvlCombo *cmbGrupa = nullptr, *cmbForma = nullptr, *cmbIdent = nullptr;
    QCheckBox *cbRoznice = nullptr;
    QTableWidget *gridSym = nullptr;
    QLabel *labLicznik = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *cmdStop = nullptr, *cmdSymulacja = nullptr;
    QCheckBox *cbUsun = nullptr;
    QPushButton *cmdImport = nullptr, *cmdAnuluj = nullptr;

private:
    // What a simulation reads: the file's absolute path, the separator and
    // the differences option (the file's size, time and bytes are compared
    // at the import).
    struct Zrodlo {
        QString plik;
        QString separator;
        bool roznice = false;
        bool operator==(const Zrodlo &) const = default;
    };
    Zrodlo zrodloTeraz() const;
    void parametryZmienione();
    void zakonczSymulacje();
    void pokazWiersze();
    void odrzucNieaktualna();
    ImportOdczyt m_odczyt;
    bool m_stop = false;
    bool m_symulacja = false; // a simulation is running or its rows are shown
    Zrodlo m_zrodlo;          // what that simulation reads
    QDateTime m_zmieniony;    // the file's time when it was read
};

// The main window's "Importuj...": the dialog, modal over owner.
void ShowImport(QWidget *owner);

} // namespace lumo
