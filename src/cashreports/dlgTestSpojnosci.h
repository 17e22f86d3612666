#pragma once
// The consistency test of the current cash register (modeless): three checks
// to choose, the findings, and the repair of what the last test found, in the
// register that test read. A long test shows its progress and stops on
// Escape (asked through a probe that tests replace).
#include <QDialog>
#include <functional>

#include "engine/cashreports/spojnosc.h"

class QCheckBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace lumo {

class Database;

class dlgTestSpojnosci : public QDialog {
    Q_OBJECT
public:
    // db: the database to work on; nullptr: the session's.
    explicit dlgTestSpojnosci(QWidget *parent = nullptr, Database *db = nullptr);

    void SprawdzSpojnosc();
    bool Napraw();
    void cmdNapraw_Click();
    // What the last test found (and of which register).
    const SpojnoscWynik &wynik() const { return m_wynik; }

    QCheckBox *cbsaldakasy() const { return m_a; }
    QCheckBox *cbsaldaraportow() const { return m_b; }
    QCheckBox *cbraporty() const { return m_c; }
    QPlainTextEdit *txtOpis() const { return m_opis; }
    QProgressBar *pBar() const { return m_bar; }
    QPushButton *cmdSprawdz() const { return m_sprawdz; }
    QPushButton *cmdNapraw() const { return m_napraw; }
    QPushButton *cmdZamknij() const { return m_zamknij; }
    bool testTrwa() const { return m_trwa; }

protected:
    void reject() override;

private:
    Database *baza() const;
    void sprawdz(qint64 rejestr);
    SpojnoscZakres zakres() const;
    void zablokuj(bool on);

    Database *m_db = nullptr;
    QCheckBox *m_a = nullptr;
    QCheckBox *m_b = nullptr;
    QCheckBox *m_c = nullptr;
    QPlainTextEdit *m_opis = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_sprawdz = nullptr;
    QPushButton *m_napraw = nullptr;
    QPushButton *m_zamknij = nullptr;
    SpojnoscWynik m_wynik;
    bool m_trwa = false;
};

// Asked while a test runs: true when the user pressed Escape. Tests replace
// it; returns the previous probe (empty: the keyboard).
using TestEscapeProbe = std::function<bool()>;
TestEscapeProbe setTestEscapeProbe(TestEscapeProbe probe);

// The menu command: the dialog, modeless over the owner (one at a time).
void ShowTestSpojnosci(QWidget *owner);

} // namespace lumo
