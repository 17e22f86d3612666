#pragma once
// The register access dialog: for one user, per register "Podgląd", "Edycja",
// "Brak" (hidden) or no choice (his level decides), stored as the "UPR" and
// "WYK" lists of the register table (admin/users.h).
#include "engine/admin/users.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumo {

class KvlParam;

class dlgBazaDostep : public QDialog {
    Q_OBJECT
public:
    explicit dlgBazaDostep(QWidget *owner = nullptr);

    // Fills the dialog for the user: the program code, his symbol and the
    // entry text of the program-user list (symbol, "(A)", tab, name).
    void Odczyt(const QString &programCode, const QString &symbol, const QString &listText);
    // "OK": stores the lists and closes; a refused or failed save keeps the
    // dialog open and returns false.
    bool OkClick();
    void AnulujClick();
    void reject() override { AnulujClick(); }

    // The grid's rows with their current choices.
    QVector<DostepDoRejestru> rows() const;

    QLabel *labUser;
    QLineEdit *txtUser;
    KvlParam *parDostep;
    QPushButton *cmbOk;
    QPushButton *cbAnuluj;

private:
    QString label(const char *procedure) const;

    QString m_program;
    QString m_symbol;
    QVector<DostepDoRejestru> m_rows;
    QVector<RowImage> m_odczyt; // the stored lists as read: OK refuses when they changed
};

// Opens the register access dialog for a user, modally over owner.
void ShowBazaDostep(QWidget *owner, const QString &symbol, const QString &listText);

} // namespace lumo
