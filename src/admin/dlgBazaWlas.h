#pragma once
// "Właściwości bazy": the current database's name, the programs whose data
// it holds, its size, the free space of its disk and its place; its
// read-only mode and its password; and the schedule of its backup copies and
// compactions, with buttons that run them, and the rename, at once. The
// password, the rename and the two operations act at once; the schedule and
// the read-only mode are stored by OK.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace lumo {

class KvlClick;
class KvlNumber;

class dlgBazaWlas : public QDialog {
    Q_OBJECT
public:
    explicit dlgBazaWlas(QWidget *parent = nullptr);

    // What OK calls after storing the schedule: the main window's replica
    // commands set from the entry.
    void setReplicaMenuEnable(std::function<void()> fn) { m_replica = std::move(fn); }

    // The handlers.
    void cmbOkClick();
    void cbAnulujClick();
    void cbTylkoOdczytClick();
    void cmdHasloClick();
    void cmdZmienNazweClick();
    void cmdKopiujClick();
    void cmbDefragClick();
    void txtKopiaFolderButtonClick();

    void OdczytProgramy();
    void OdczytRozmiar();
    void OdczytHaslo();
    void OdczytUstawien();
    void ZapiszUstawienia();

    // Megabytes (with a fraction) of a byte count, as the size boxes show them.
    static QVariant Megabajty(qint64 bytes);

    QTabWidget *tabBazaWlas = nullptr;
    QLineEdit *txtNazwaBazy = nullptr;
    QPushButton *cmdZmienNazwe = nullptr;
    QListWidget *lstProgramy = nullptr;
    KvlNumber *txtRozBazy = nullptr;
    KvlNumber *txtRozWolne = nullptr;
    QLineEdit *txtSciezkaBazy = nullptr;
    QCheckBox *cbTylkoOdczyt = nullptr;
    QLabel *labHasloBrak = nullptr;
    QLabel *labHasloJest = nullptr;
    QPushButton *cmdHaslo = nullptr;
    QLabel *labUwaga = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QCheckBox *cbKopia = nullptr;
    QLineEdit *txtKopiadni = nullptr;
    QCheckBox *cbKopiaPot = nullptr;
    KvlClick *txtKopiaFolder = nullptr;
    QCheckBox *cbKopiadzien = nullptr;
    QLineEdit *txtKopiaData = nullptr;
    QPushButton *cmdKopiuj = nullptr;
    QCheckBox *cbDefrag = nullptr;
    QLineEdit *txtDefragDni = nullptr;
    QCheckBox *cbDejragPot = nullptr;
    QLineEdit *txtDefragData = nullptr;
    QPushButton *cmbDefrag = nullptr;
    QPushButton *cmbOk = nullptr;
    QPushButton *cbAnuluj = nullptr;

    bool wantedReadOnly() const { return m_wantReadOnly; }

protected:
    void reject() override { cbAnulujClick(); }

private:
    QString caption() const;
    bool m_loaded = false;
    bool m_wantReadOnly = false;
    std::function<void()> m_replica;
};

// The main window's command "&Właściwości": the dialog, modal over owner.
// replicaMenuEnable runs after OK stored the schedule.
void ShowBazaWlas(QWidget *owner, std::function<void()> replicaMenuEnable = {});

} // namespace lumo
