#pragma once
// The login and password dialogs: the user list (dlgUserLista), the password
// check and change (dlgUserHaslo) and the password entry (dlgBazaHaslo).
// Each is shown through RunModal; its handlers are public so that a test can
// work it without a blocking exec().
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumo {

class Database;

class dlgUserLista : public QDialog {
    Q_OBJECT
public:
    explicit dlgUserLista(QWidget *owner = nullptr);

    void setBazaListy(Database *db);
    QString Indoso; // preselected on entry, chosen on success
    QString NazwiskoImie() const { return m_nazwiskoImie; }
    QString Poziom() const { return m_poziom; }
    QString Tag() const { return m_tag; }

    // Fills the list (also each time the window becomes active). The first
    // fill is part of the action that asked for the list (its wait for
    // another station is that action's, the reads before the list's
    // included; an action of its own when none is under way): the login
    // prompt fills it before the list is shown. The first fill refused
    // (another station holds the file) is said and closes the list as
    // cancelled (Refused()); a later one tries once and keeps the rows it had.
    void Wypelnij();
    bool Refused() const { return m_refused; }
    void OkClick();
    void AnulujClick();
    void reject() override { AnulujClick(); }

    QListWidget *lstUzyt;
    QPushButton *cmdOk;
    QPushButton *cmdAnuluj;

protected:
    bool event(QEvent *e) override;

private:
    Database *m_db = nullptr;
    bool m_filled = false;  // read once
    bool m_refused = false; // the first read was refused: closing
    QString m_nazwiskoImie, m_poziom, m_tag;
};

class dlgUserHaslo : public QDialog {
    Q_OBJECT
public:
    explicit dlgUserHaslo(QWidget *owner = nullptr);

    void setBazaHasla(Database *db) { m_db = db; }
    QString Poziom;
    QString Tag() const { return m_tag; }

    // Reads the user of txtIndoso (run when its text changes).
    void Odczyt();
    // The read failed (said): the box is not shown, nothing typed is judged.
    bool Odmowa() const { return m_failed; }
    void OkClick();
    void ZmienClick();
    void AnulujClick();
    void reject() override { AnulujClick(); }
    // Stores a new password of the user; false when it was not stored.
    bool ZapiszHaslo(const QString &userKey, const QString &password);

    QLabel *labUzytkownik;
    QLineEdit *txtIndoso;
    QLineEdit *txtNazwisko;
    QLabel *labHaslo;
    QLineEdit *txtHaslo;
    QPushButton *cmdZmien;
    QPushButton *cmdOK;
    QPushButton *cmdAnuluj;

private:
    QString label(const char *procedure) const;
    QString current() const; // the password, without the end marker
    void refuse();

    Database *m_db = nullptr;
    bool m_read = false;
    bool m_failed = false;
    QString m_kept; // TextDecode of haslo, or empty
    QString m_tag;
};

class dlgBazaHaslo : public QDialog {
    Q_OBJECT
public:
    explicit dlgBazaHaslo(QWidget *owner = nullptr);

    // True: a new password typed twice; false: the password of a database.
    void NoweHaslo(bool nowe);
    bool Zapisz = false;

    void OkClick();
    void AnulujClick();
    void reject() override { AnulujClick(); }

    QLabel *labOpis;
    QLineEdit *txtOpis;
    QLabel *labHaslo;
    QLineEdit *txtHaslo;
    QPushButton *cmdOK;
    QPushButton *cmdAnuluj;

private:
    bool m_nowe = false;
};

// Makes BaseLogin show dlgUserLista (through RunModal) as its login list.
void InstallLoginDialogs();

} // namespace lumo
