#pragma once
// The cash document editor: one receipt (KP) or payment (KW) of the current
// register, new or corrected (the caption carries the mode, "[Nowy]" or
// "[Poprawa]"). "Zapisz" and Ctrl+Enter hand the fields to the save
// (zapiszdokument.h); a refusal is shown and the input stays.
#include "engine/cashdocs/rozrachunki.h"
#include "engine/cashdocs/zapiszdokument.h"
#include "controls/windows.h"
#include "core/contextbroadcasts.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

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

// Runs a command of the main window by its name ("mnuSloOperKasa"); the main
// window installs it. Returns the previous runner.
using CommandRunner = std::function<void(const QString &)>;
CommandRunner setCommandRunner(CommandRunner runner);

// A contractor chosen for the document: the swkon row's key, name and address.
struct KontrahentDokumentu {
    qint64 indkon = 0;
    QString nazwa, kod, miejscowosc, ulica, nrdomu;
};
using KontrahentWybor = std::function<void(const KontrahentDokumentu &)>;
// Shows the contractor picker for owner (the group filter grupa and the row
// indkon when above 0); chosen is called when the user takes a row. The
// contractors part installs it (app/links.cpp). Returns the previous one.
using KontrahentPicker = std::function<void(QWidget *owner, qint64 grupa, qint64 indkon, KontrahentWybor chosen)>;
KontrahentPicker setKontrahentPicker(KontrahentPicker picker);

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
    void WpiszSWKON(const KontrahentDokumentu &k);
    // Loads a stored document for correction; false (told, the editor
    // cleared to a new document) when a read it needs fails.
    bool PoprawKADOK(const Recordset &rstDok);

    // The save of the "Zapisz" button: true when the editor may close.
    bool ZapiszDokument();
    void NowyKADOK();
    void WyczyscKADOK();

    qint64 registerKey() const { return m_indrka; }
    qint32 wybranyIndkon() const { return WybranyIndkon; }
    bool kontrahentLocked() const { return m_kontrahentLocked; }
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
    // The settlement frame: the kinds offered, and the kind, register and
    // number selections.
    void rozliczRodzaje();
    // The kind's handling: the registers listed anew, none chosen. A chosen
    // document's link goes (odlaczWybor) and the user is told why, once.
    void cmbZRodzaj_Click(ZapisTexts::Odlaczenie why = ZapisTexts::Odlaczenie::Rodzaj);
    void cmbZRejestr_Click();
    void cmbZNumer_Click();
    // The documents still to pay read again, just before their list opens and
    // when a save is refused; the chosen one stays while offered (a
    // correction's own settled document always is). A chosen document no
    // longer offered is dropped as if the user had chosen none (wyborOdpadl)
    // and its number comes back; otherwise the empty text.
    QString odswiezRozliczane();
    // The one way a chosen document leaves the link, whatever took it out
    // (the kind, the register, the contractor, the number list, another
    // station): what choosing it filled in and the user has not changed
    // since goes with it. Returns the document's number when it had filled
    // something in (the caller tells the user), otherwise the empty text.
    struct Odlaczony {
        QString numer; // empty: no chosen document had filled anything in
        ZapisTexts::Wyczyszczone wyczyszczone;
    };
    Odlaczony odlaczWybor();
    // Tells the user once, naming what was emptied (nothing when no
    // document had filled anything in).
    void powiedzOdlaczony(const Odlaczony &o, ZapisTexts::Odlaczenie why);
    // The frame's state as a choice leaves it: what the link filled in
    // (the amount, the title, the contractor as they stand now) recorded
    // for the number; a new document's choice and a correction's stored
    // link alike.
    void zapamietajWpisane(const QString &numer);
    // The contractor's key goes with the text it came with: a name typed
    // over it is a typed contractor, whose key is 0.
    void ustawKontrahenta(qint32 indkon, const QString &tekst);
    // The kind, register and document the frame's state was last brought to;
    // a combo showing another value (whatever event changed it) runs its
    // handling.
    void zapamietajRamke();
    void ramkaZmieniona();
    // The correction's own settled document when the kind and register shown
    // are its own; otherwise the empty text.
    QString zapisanyRozliczany() const;
    QVector<RozliczanyWpis> rozliczaneWpisy();
    void kontrahentOdblokuj();
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void refreshAfterSave(const ZapisWynik &w, bool autoRaport, bool numEdycja, qint64 writesBefore,
                          qint64 writesAfter);
    Database &db() const;
    QString caption() const { return windowTitle(); }

    Database *m_db = nullptr;
    qint64 m_indrka = 0;
    qint32 WybranyIndkon = 0;
    QString PoprawNumer;
    QString PoprawNumrap;
    // What the editor read: the corrected document (and its opening
    // balance) when it was loaded, the settled document when it was chosen.
    RowImage m_odczyt;
    RowImage m_odczytOtwarcie;
    RowImage m_rozliczany;
    QString m_rozliczanyRodzaj;
    // What choosing the settled document filled in (the document's number,
    // the amount, the title, the contractor's key and box), emptied again
    // when the choice leaves the link while the user has not changed it.
    QString m_wpisanyNumer;
    std::optional<Currency> m_wpisanaKwota;
    QString m_wpisanyTytul, m_wpisanyKontrahent;
    qint32 m_wpisanyIndkon = 0;
    // The contractor box's text the key WybranyIndkon came with.
    QString m_kontrahentKlucza;
    bool m_ustawiaKontrahenta = false;
    // The document kind the settlement kinds were listed for: the same kind
    // chosen again keeps them and the link.
    QString m_rodzajeDla;
    QVariant m_stanRodzaj, m_stanRejestr, m_stanNumer;
    bool m_rodzajeUlozone = false;
    // The link the corrected document stored: kind, register, number.
    QString m_zapisanyRodzaj, m_zapisanyNumer;
    qint64 m_zapisanyRejestr = 0;
    qint16 DotLinie = 0;
    bool m_kontrahentLocked = false;
    bool m_jestQB = false, m_jestVT = false, m_jestWN = false, m_jestXD = false;
};

// Opens the editor for a new document of the kind ("KP" or "KW") in the
// register, over the main window; the loaded one when there is one.
dokKADOK *ShowDokKADOK(const QString &kind, qint64 registerKey, Database *db = nullptr);

} // namespace lumo
