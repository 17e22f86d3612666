#pragma once
// The parameters of one existing cash register: name, kind and currency, the
// daily-report and correction rules, the numbering, the defaults of a new
// cash document, the contractor group of its picker and the opening balance
// kept in its first document. Numbering and kind are locked while the
// register has documents (Ctrl+X on the tab "Numeracja" unlocks them).
#include "controls/windows.h"
#include "core/contextbroadcasts.h"
#include "engine/registers/rejestry.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace lumo {

class KvlCombo;
class KvlNumber;

class dlgParRejKasa : public QDialog, public RejestrChangeable, public RegisterKeyHolder, public BaseChangeable {
    Q_OBJECT
public:
    explicit dlgParRejKasa(QWidget *parent = nullptr);
    ~dlgParRejKasa() override;

    qint64 NumRejestr() const { return m_numRejestr; }
    void setNumRejestr(qint32 key) override { m_numRejestr = key; }
    // Loads the parameters of NumRejestr.
    void RejestrChange() override;
    void BaseChange() override;

    // Stores the parameters; true when the register row was stored.
    bool Zapisz();

public slots:
    void cmdZapisz_Click();
    void cmdZastosuj_Click();
    void cmdZamknij_Click();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void start();
    void zmiana();
    void blokada(bool locked);
    void cmbStartDok_Click();

    qint64 m_numRejestr = 0;
    bool m_ladowanie = false;
    // The numbering template as read: a template the register already has is
    // saved again as it is, a new one must fit the number column.
    QString m_szablonOdczytany;
    RejestrSaldoPocz m_saldo;
    RejestrParametryOdczyt m_odczyt; // the rows as read: a save refuses when they changed

    QLineEdit *m_txtNazdzial = nullptr;
    QTabWidget *m_tabRej = nullptr;
    KvlCombo *m_cmbRodzaj = nullptr, *m_cmbWaluta = nullptr;
    QCheckBox *m_cbAutoRaport = nullptr, *m_cbBlokPopraw = nullptr;
    QGroupBox *m_fraCiaglosc = nullptr, *m_fraSposob = nullptr;
    QRadioButton *m_obNumMiesieczna = nullptr, *m_obNumRoczna = nullptr;
    QCheckBox *m_cbNumAuto = nullptr, *m_cbNumEdycja = nullptr;
    QComboBox *m_cmbNumS1 = nullptr, *m_cmbNumS2 = nullptr, *m_cmbNumS3 = nullptr;
    QLineEdit *m_txtNumPo = nullptr;
    KvlCombo *m_cmbStartDok = nullptr, *m_cmbStartOper = nullptr, *m_cmbStartForma = nullptr,
             *m_cmbStartKontrah = nullptr;
    QSpinBox *m_txtStartDotLinie = nullptr;
    KvlNumber *m_txtSaldoPocz = nullptr;
    QPushButton *m_cmdZapisz = nullptr, *m_cmdZamknij = nullptr, *m_cmdZastosuj = nullptr;
};

} // namespace lumo
