#pragma once
// The contractor card dokSWKON ("Kontrahent"): one swkon row with its
// representatives. One loaded card serves the contractor list and the
// picker: the opener hands it the key (or an empty key for a new contractor)
// and the card reads the row itself; after a save the card tells its
// KarParent to show the saved row; a save or a cancel hides the card, which
// stays loaded for the next open.
#include "engine/contractors/kontrahent.h"
#include "controls/windows.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lumo {

class KvlClick;
class KvlCombo;
class KvlList;
class KvlMultiText;
class ListWindow;

class dokSWKON : public QWidget, public BaseChangeable {
    Q_OBJECT
public:
    explicit dokSWKON(QWidget *parent = nullptr);

    // The list window that opened the card last; told after every save.
    ListWindow *KarParent() const;
    void setKarParent(ListWindow *parent);
    // "Nowy" or "Popraw".
    QString Tag() const;
    void setTag(const QString &tag);

    // Writes the key box as the opener does: a changed text reads the card
    // with the Tag; the text it already holds reads nothing (edits stay).
    void UstawKlucz(const QString &text);
    QString Klucz() const;
    // Reads the card for opcja ("Nowy" prepares a new contractor).
    void KarOdczyt(const QString &opcja);
    // Saves; true when the contractor was written.
    bool KarZapisz(const QString &opcja);

    void cmdZapisz_Click();
    void cmdAnuluj_Click();
    // Representatives.
    void lstSWPKO_Click();
    void cmdPNowy_Click();
    bool ZapiszPrzed();
    void UsunPrzed();
    // Mail and web buttons.
    void txtEmail_ButtonClick();
    void txtPEmail_ButtonClick();
    void txtWww_ButtonClick();

    // The database was switched: the card leaves without writing anything
    // into the newly opened database (unsaved edits are dropped).
    void BaseChange() override;

    // The values as the controls hold them, and back.
    KontrahentKarta karta() const;
    void pokaz(const KontrahentKarta &k);
    bool zamknijPoZapisie() const { return m_zamknijPoZapisie; }

    // Controls, for the openers and tests.
    QTabWidget *tabSWKON = nullptr;
    QLineEdit *txtIndkon = nullptr;
    QLineEdit *txtSymbol = nullptr;
    KvlCombo *cmbGrupa = nullptr;
    KvlMultiText *txtNazwa = nullptr;
    QLineEdit *txtSkrot = nullptr;
    KvlCombo *cmbSymIde = nullptr;
    QLineEdit *txtNumIde = nullptr;
    QLineEdit *txtKod = nullptr;
    QLineEdit *txtMiejscowosc = nullptr;
    QLineEdit *txtUlica = nullptr;
    QLineEdit *txtNrdomu = nullptr;
    QLineEdit *txtTelefon = nullptr;
    QLineEdit *txtFaks = nullptr;
    KvlClick *txtWww = nullptr;
    KvlClick *txtEmail = nullptr;
    KvlList *lstSWPKO = nullptr;
    QPushButton *cmdPNowy = nullptr;
    QPushButton *cmdPUsun = nullptr;
    QGroupBox *fraPrzed = nullptr;
    QLineEdit *txtPImie = nullptr;
    QLineEdit *txtPNazwisko = nullptr;
    QLineEdit *txtPStanowisko = nullptr;
    QLineEdit *txtPTelefon = nullptr;
    KvlClick *txtPEmail = nullptr;
    QLineEdit *txtBank = nullptr;
    QLineEdit *txtRachLk = nullptr;
    QLineEdit *txtRachBank = nullptr;
    QLineEdit *txtRachunek = nullptr;
    KvlCombo *cmbForma = nullptr;
    QComboBox *cmbTerDni = nullptr;
    QComboBox *cmbTerPlat = nullptr;
    KvlCombo *cmbPoziom = nullptr;
    QLineEdit *txtNumZew = nullptr;
    KvlMultiText *txtUwagi = nullptr;
    QCheckBox *cbAktywny = nullptr;
    QPushButton *cmdZapisz = nullptr;
    QPushButton *cmdAnuluj = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void zaladuj();
    void ukryj();
    void listaPrzedstawicieli();
    void polaPrzedstawiciela(const Przedstawiciel *p);
    void ustawPrzyciskiPrzed();
    // The unsaved-changes question; false when the user cancels or a wanted
    // save failed (closing: the card stays).
    enum class Pytanie { Dalej, Zostan };
    Pytanie pytanieOZmianach(bool zapisMusiSieUdac);

    QPointer<QWidget> m_parentWidget;
    ListWindow *m_parent = nullptr;
    bool m_bezOdczytu = false;
    bool m_slownikiOdczytane = false; // the group and payment combos hold their rows
    bool m_zamknijPoZapisie = true;
    bool m_bezPytania = false;
    bool m_nowyPrzed = false;
    // The contractor's and the shown representative's rows as read: a save or
    // delete is refused when another station changed them since.
    RowImage m_odczyt;
    RowImage m_przedOdczyt;
};

// The card a list window uses: the one it holds, else the loaded card, else
// a new one (loaded and hidden). held is updated.
dokSWKON *KartaKontrahenta(QPointer<dokSWKON> &held);
// The list's Nowy: the card for a new contractor, shown modeless over owner;
// the list's group goes into a card whose name is empty.
dokSWKON *KartaNowy(QPointer<dokSWKON> &held, ListWindow *parent, QWidget *owner, const QVariant &grupa);
// The list's Popraw: the card on that contractor.
dokSWKON *KartaPopraw(QPointer<dokSWKON> &held, ListWindow *parent, QWidget *owner, qint64 indkon);

} // namespace lumo
