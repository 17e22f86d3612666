#pragma once
// "Zamknięcie miesiąca": closes the oldest open month and reopens the newest
// closed one, for the cash documents and reports of every register. The two
// buttons always name the month they act on; which entry the user selects in
// a list plays no part. Escape closes the dialog, as "OK" does.
#include <QDialog>

#include "engine/cashreports/zamkniecie.h"

class QLabel;
class QPushButton;

namespace lumo {

class Database;
class KvlCombo;
class KvlList;

class dlgZamMies : public QDialog {
    Q_OBJECT
public:
    // db: the database to work on; nullptr: the session's.
    explicit dlgZamMies(QWidget *parent = nullptr, Database *db = nullptr);

    void OdswiezOkresy();
    bool Zamknij();
    bool Otworz();

    KvlCombo *cmbRejestry() const { return m_rejestry; }
    KvlList *lstOtwMies() const { return m_otwarte; }
    KvlList *lstZamMies() const { return m_zamkniete; }
    QPushButton *cmdZamknij() const { return m_zamknij; }
    QPushButton *cmdOtworz() const { return m_otworz; }
    QPushButton *cmdOk() const { return m_ok; }

private:
    bool wykonaj(bool zamknij);
    void pokaz(const OkresyMiesiecy &okresy);
    Database *baza() const;

    Database *m_db = nullptr;
    KvlCombo *m_rejestry = nullptr;
    KvlList *m_otwarte = nullptr;
    KvlList *m_zamkniete = nullptr;
    QPushButton *m_zamknij = nullptr;
    QPushButton *m_otworz = nullptr;
    QPushButton *m_ok = nullptr;
    OkresMiesiaca m_doZamkniecia; // 0 and 0 when there is none
    OkresMiesiaca m_doOtwarcia;
};

// The menu command: the dialog, modal over the owner.
void ShowZamMies(QWidget *owner);

} // namespace lumo
