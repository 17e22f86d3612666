#pragma once
// "Parametry programu": the workstation's folders, display, start, exit,
// default user, refresh and mail options. "OK" saves, applies and closes;
// "&Zastosuj" saves and applies and stays; "Anuluj" closes without a word.
#include <QDialog>
#include <QList>

#include "admin/opcje.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace lumo {

class KvlCombo;

class dlgParPakiet : public QDialog {
    Q_OBJECT
public:
    explicit dlgParPakiet(QWidget *parent = nullptr);

    // Saves and applies; false when refused (a missing folder: its message,
    // its tab and the focus in its field) or failed (reported).
    bool Zapisz();
    // What the controls hold now.
    OpcjeProgramu opcje() const;

    // Controls reached by the tests and the main window.
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *cmdZastosuj() const { return m_zastosuj; }
    QPushButton *cmdOK() const { return m_ok; }
    QLineEdit *folder(int i) const { return m_folders.value(i); }
    QCheckBox *chkZapisz() const { return m_zapisz; }
    QCheckBox *chkInstancje() const { return m_instancje; }
    QCheckBox *chkPopraw2Click() const { return m_popraw; }
    QCheckBox *chkNieZamykaj() const { return m_nieZamykaj; }
    QCheckBox *chkRefresh() const { return m_refresh; }
    QSpinBox *txtRefresh() const { return m_minuty; }
    KvlCombo *cmbUzytkownik() const { return m_uzytkownik; }
    KvlCombo *cmbOknoStart() const { return m_oknoStart; }
    KvlCombo *cmbCzcionkaKartoteki() const { return m_czcionkaKartoteki; }
    KvlCombo *cmbCzcionkaSlownika() const { return m_czcionkaSlownika; }
    KvlCombo *cmbRozmiar() const { return m_rozmiar; }
    KvlCombo *cmbPoczta() const { return m_poczta; }
    // The colour of disabled fields as a colour number ("1": the window background).
    QString kolor() const { return m_kolor; }
    void setKolor(const QString &number);

private:
    void odczyt();
    void zmiana();
    void browse(int i);
    void wybierzKolor();
    void refreshToggled(bool on);

    QTabWidget *m_tabs = nullptr;
    QCheckBox *m_zapisz = nullptr;
    KvlCombo *m_uzytkownik = nullptr;
    QList<QLineEdit *> m_folders;
    QPlainTextEdit *m_podglad = nullptr;
    QString m_kolor;
    KvlCombo *m_czcionkaKartoteki = nullptr;
    KvlCombo *m_czcionkaSlownika = nullptr;
    KvlCombo *m_rozmiar = nullptr;
    QCheckBox *m_instancje = nullptr;
    KvlCombo *m_oknoStart = nullptr;
    QCheckBox *m_popraw = nullptr;
    QCheckBox *m_nieZamykaj = nullptr;
    QCheckBox *m_refresh = nullptr;
    QSpinBox *m_minuty = nullptr;
    KvlCombo *m_poczta = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_anuluj = nullptr;
    QPushButton *m_zastosuj = nullptr;
};

// The main window's command "&Parametry programu...": the dialog, modal over owner.
void ShowParPakiet(QWidget *owner);

} // namespace lumo
