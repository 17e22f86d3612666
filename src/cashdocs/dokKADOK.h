#pragma once
// The cash document editor: one receipt (KP) or payment (KW) of the current
// register, new or corrected (the caption carries the mode, "[Nowy]" or
// "[Poprawa]"). "Zapisz" and Ctrl+Enter hand the fields to the save
// (zapiszdokument.h); a refusal is shown and the input stays.
#include "cashdocs/zapiszdokument.h"
#include "controls/windows.h"
#include "core/contextbroadcasts.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lumo {

class Database;
class KvlCombo;
class KvlDate;
class KvlMultiText;
class KvlNumber;
class Recordset;

// Where the editor learns the current register (the main window's working
// context). Returns the previous source; an empty one restores the default
// (the register the editor was opened for).
using RegisterSource = std::function<qint64()>;
RegisterSource setRegisterSource(RegisterSource source);

// Runs a command of the main window by its name ("mnuSloOperKasa"); the main
// window installs it. Returns the previous runner.
using CommandRunner = std::function<void(const QString &)>;
CommandRunner setCommandRunner(CommandRunner runner);

class dokKADOK : public QWidget, public RejestrChangeable, public BaseChangeable {
    Q_OBJECT
public:
    // db: the database to work on; nullptr for the session's.
    explicit dokKADOK(QWidget *owner = nullptr, Database *db = nullptr, qint64 registerKey = 0);
    ~dokKADOK() override;

    // Public members of the card protocol.
    QPointer<QWidget> KarParent;
    QString RozRodzaj;
    qint32 RozRejestr = 0;
    QString RozDokument;

    void RejestrChange() override;
    void BaseChange() override;
    void WpiszSWKON(const Recordset &rst);
    void PoprawKADOK(const Recordset &rstDok);

    // The save of the "Zapisz" button: true when the editor may close.
    bool ZapiszDokument();
    void NowyKADOK();
    void WyczyscKADOK();

    qint64 registerKey() const { return m_indrka; }
    bool correctionMode() const;

    // The controls, by their design names.
    KvlCombo *cmbDok, *cmbOperacja, *cmbIndfpl, *cmbIndwks, *cmbZRodzaj, *cmbZRejestr, *cmbZNumer;
    QLineEdit *txtNumer;
    KvlDate *txtData;
    KvlMultiText *txtNazKon;
    QToolButton *cmdWpiszKon;
    QComboBox *txtDotyczy;
    KvlNumber *txtSaldoPocz, *txtKwota, *txtSaldoKonc, *txtBanknot, *txtReszta;
    QLineEdit *txtUwagi;
    QGroupBox *fraRozlicz;
    QPushButton *cmdZapisz, *cmdZamknij;
    QCheckBox *cbDrukuj;
    QLabel *labKontrahent, *labSaldoPocz, *labKwota, *labBanknot, *labWaluta;

private:
    void build();
    void Form_Load();
    void UstawPocz();
    void UstawNumer();
    void UstawDotyczy();
    void UstawWyroznik();
    void kindSwitch();
    void amountHandling(bool changeOnly = false);
    void cmdZapisz_Click();
    void cmdWpiszKon_Click();
    void refreshAfterSave(const ZapisWynik &w, bool autoRaport, bool numEdycja);
    Database &db() const;
    QString caption() const { return windowTitle(); }

    Database *m_db = nullptr;
    qint64 m_indrka = 0;
    qint32 WybranyIndkon = 0;
    QString PoprawNumer;
    QString PoprawNumrap;
    qint16 DotLinie = 0;
    bool m_kontrahentLocked = false;
};

// Opens the editor for a new document of the kind ("KP" or "KW") in the
// register, over the main window; the loaded one when there is one.
dokKADOK *ShowDokKADOK(const QString &kind, qint64 registerKey, Database *db = nullptr);

} // namespace lumo
