#pragma once
// The register wizard: from its start page the user creates a register (name,
// kind and currency, continuity and form of the number, start-up defaults, a
// summary, then the insert), goes on to the parameters of an existing one,
// or deletes one with all its cash documents and reports.
#include "core/rowguard.h"

#include <QDate>
#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace lumo {

class KvlCombo;
class KvlList;

class kreRejKasa : public QDialog {
    Q_OBJECT
public:
    explicit kreRejKasa(QWidget *parent = nullptr);

    // The page shown: "Start", "Nowy", "Dokumenty", "NumCiaglosc", "NumSklad",
    // "Poczatkowe", "Sprawdz", "Modyfikuj", "Usun", "SprawdzUsun".
    QString AktualnaPlansza() const { return m_plansza; }
    // The register chosen on the road "Modyfikuj" once the wizard closed for
    // its parameters dialog; 0 otherwise.
    qint64 rejestrDoModyfikacji() const { return m_modyfikuj; }
    // The day the example numbers start on (today unless a test sets it).
    void setDzisiaj(const QDate &d) { m_dzisiaj = d; }
    // Deletes the register with its documents; refused (and told) without
    // edit rights on it.
    bool UsunRejestr(const QVariant &key);

public slots:
    void cmdDalej_Click();
    void cmdWstecz_Click();
    void cmdAnuluj_Click();
    void PrzykladNumeracji();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildPages();
    void pokaz(const QString &plansza, const QString &tytul);
    void cmbStartDok_Click();
    bool sprawdzStrone(qint64 &count);
    void PokazParametry();
    void PokazUsuniecie(qint64 count);
    bool Utworz();
    void koniec(const QString &text);

    QString m_plansza;
    qint64 m_modyfikuj = 0;
    qint64 m_liczbaDokumentow = 0;
    RowImage m_usunOdczyt; // the register to delete as shown before the question
    QDate m_dzisiaj;

    QLabel *m_labTytul = nullptr;
    QStackedWidget *m_strony = nullptr;
    QRadioButton *m_opNowy = nullptr, *m_opModyfikuj = nullptr, *m_opUsun = nullptr;
    QLineEdit *m_txtNazwa = nullptr;
    KvlList *m_lstRejestry = nullptr;
    KvlCombo *m_cmbRodzaj = nullptr, *m_cmbWaluta = nullptr;
    QRadioButton *m_obNumMiesieczna = nullptr, *m_obNumRoczna = nullptr;
    QCheckBox *m_cbNumAuto = nullptr, *m_cbNumEdycja = nullptr;
    QComboBox *m_cmbNumS1 = nullptr, *m_cmbNumS2 = nullptr, *m_cmbNumS3 = nullptr;
    QLineEdit *m_txtNumPo = nullptr;
    QLabel *m_labPrzykNum = nullptr;
    KvlCombo *m_cmbStartDok = nullptr, *m_cmbStartOper = nullptr;
    QPlainTextEdit *m_txtParam = nullptr, *m_txtKoniec = nullptr;
    KvlCombo *m_cmbRejestrMod = nullptr, *m_cmbRejestrUsun = nullptr;
    QPushButton *m_cmdWstecz = nullptr, *m_cmdDalej = nullptr, *m_cmdAnuluj = nullptr;
};

} // namespace lumo
