#pragma once
// The users dialog "Użytkownicy": the users of the database (dboso) with
// their data and password, which of them work in this program at which
// level (dbupr), "Edycja tylko własnych dokumentów" and the way into the
// register access dialog. The handlers are public so that a test can work
// the dialog without a blocking exec().
#include "core/rowguard.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lumo {

class KvlCombo;
class KvlList;

class dlgBazaUzyt : public QDialog {
    Q_OBJECT
public:
    explicit dlgBazaUzyt(QWidget *owner = nullptr);

    // Fills the lists (run once when the window loads).
    void UstawListy();
    // Shows the user selected in lstUzytBazy.
    void OdczytUzytBazy();
    void NowyClick();
    // Stores the form; false when the save was refused or failed.
    bool DodajUzytBazy();
    void UsunUzytBazy();
    void HasloClick();
    void WpiszUzytProg();
    void UsunUzytProg();
    void OdczytUpraw();
    void ZapiszUpraw();
    void UstawWlasne();
    void WlasneClick();
    void RejestryClick();
    // "OK" and every other way of closing: the question about pending
    // changes; true when the window may close.
    bool Zamknij();
    void reject() override;

    bool pending() const;
    bool newUserMode() const;

    QTabWidget *tabMain;
    // "Użytkownicy bazy"
    KvlList *lstUzytBazy;
    QTabWidget *tabUzyt;
    QLabel *labIndoso;
    QLineEdit *txtIndoso;
    QCheckBox *cbAktywny;
    QLabel *labImie;
    QLineEdit *txtImie;
    QLabel *labNazwisko;
    QLineEdit *txtNazwisko;
    QLabel *labIndkom;
    KvlCombo *cmbIndkom;
    QCheckBox *cbAdmin;
    QPushButton *cmdHaslo;
    QLabel *labTelefon;
    QLineEdit *txtTelefon;
    QLabel *labEmail;
    QLineEdit *txtEmail;
    QPushButton *cmdNowy;
    QPushButton *cmdUsun;
    QPushButton *cmdDodaj;
    // "Użytkownicy programu"
    QLabel *labUzytBazy2;
    KvlList *lstUzytBazy2;
    QPushButton *cmdWpiszUrz;
    QPushButton *cmdUsunUrz;
    QLabel *labUzytProg;
    KvlList *lstUzytProg;
    QLabel *labUpraw;
    KvlCombo *cmbUpraw;
    QCheckBox *cbWlasne;
    QPushButton *cmdRejestry;

    QPushButton *cmdZamknij;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QString label(const char *procedure) const;
    void setPending(bool on);
    void storeOwnDocuments();
    // After a save or delete refused because another station deleted or
    // changed the user: the lists read again (new names shown, deleted users
    // gone). Typed changes stay shown with the user they were typed for
    // (saving them is refused again: nothing is overwritten); without them
    // the user is read again, or his neighbour when he is gone.
    void readAgain();
    QString selectedProgramUser() const;
    // The user the boxes show (after a re-read he may be gone from the list).
    QString shownUser() const;
    bool selectedIsAdministrator() const;

    bool m_filling = false;
    bool m_closing = false;
    bool m_conflict = false; // the last save was refused: the user changed elsewhere
    bool m_departmentShown = true;
    // The rows as read: the user's (dboso) and his rights row of this program
    // (dbupr); a save or delete refuses when another station changed them.
    RowImage m_odczyt;
    QString m_shown; // the user the boxes show (his symbol), as read
    RowImage m_uprawOdczyt;
};

// Opens the users dialog modally over owner (the "&Użytkownicy" command).
// The caller re-applies the logged-in user afterwards.
void ShowBazaUzyt(QWidget *owner);

} // namespace lumo
