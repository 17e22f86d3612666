#pragma once
// "Dane firmy": the company's data in dbfir with its logo and the postage
// text "SYGOPLATY". "OK" saves and closes, "&Zastosuj" saves and stays,
// "Anuluj" closes without a word. A view-only user sees the data but cannot save.
#include <QDialog>
#include <QHash>

#include "engine/admin/firma.h"

class QIODevice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace lumo {

class KvlCombo;
class KvlDate;

// A picture file the program can show: its bytes are read and Qt's image
// formats recognise it. Throws Error with a Polish message otherwise
// ("Błąd wczytywania grafiki. ..." naming the file and the reason).
QByteArray LogoPlikOdczyt(const QString &file);

class dlgBazaFirma : public QDialog {
    Q_OBJECT
public:
    explicit dlgBazaFirma(QWidget *parent = nullptr);

    bool Zapisz();
    void WczytajLogo();
    void UsunLogo();
    void UstawRodzaj();
    // What the controls hold now.
    FirmaDane dane() const;

    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *cmdZastosuj() const { return m_zastosuj; }
    QPushButton *cmdOK() const { return m_ok; }
    QPushButton *cmdWczytaj() const { return m_wczytaj; }
    QPushButton *cmdUsun() const { return m_usun; }
    QRadioButton *optOsobaFizyczna() const { return m_osoba; }
    QRadioButton *optFirma() const { return m_firma; }
    QLabel *lblNazwa() const { return m_nazwaLabel; }
    QLabel *imgLogo() const { return m_logo; }
    // The text field of a dbfir field (not the name, dates, combos).
    QLineEdit *pole(const QString &field) const { return m_edits.value(field); }
    QPlainTextEdit *txtNazwa() const { return m_nazwa; }
    QPlainTextEdit *txtSygnatura() const { return m_syg; }
    KvlDate *txtDataur() const { return m_dataur; }
    KvlCombo *cmbDokRodzaj() const { return m_dokRodzaj; }
    KvlCombo *cmbUrzad() const { return m_urzad; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void odczyt();
    void zmiana();
    // Shows the picture of a file or of the stored logo's bytes.
    bool pokazLogo(QIODevice &picture);

    QTabWidget *m_tabs = nullptr;
    QRadioButton *m_osoba = nullptr;
    QRadioButton *m_firma = nullptr;
    QLabel *m_nazwaLabel = nullptr;
    QPlainTextEdit *m_nazwa = nullptr;
    QHash<QString, QLineEdit *> m_edits;
    KvlDate *m_dataur = nullptr;
    KvlCombo *m_dokRodzaj = nullptr;
    KvlCombo *m_urzad = nullptr;
    QPlainTextEdit *m_syg = nullptr;
    QLabel *m_logo = nullptr;
    QPushButton *m_wczytaj = nullptr;
    QPushButton *m_usun = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_anuluj = nullptr;
    QPushButton *m_zastosuj = nullptr;
    bool m_readOnly = false;
    bool m_loading = false;
    LogoZmiana m_logoZmiana = LogoZmiana::Bez;
    QString m_logoPlik;  // the chosen picture file
    FirmaObraz m_odczyt; // the stored rows as read: a save refuses when they changed
};

// The main window's command "Dane &firmy": the dialog, modal over owner.
void ShowBazaFirma(QWidget *owner);

} // namespace lumo
