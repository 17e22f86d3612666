#pragma once
// The handy-list editor dlgBazaRejestr ("Podręczna lista baz"): the entries of
// "Bazy danych" with their active flags, adding a checked database file,
// removing an entry, and each entry's compaction, backup and replica
// settings, beside the programs whose structures the chosen database holds.
// It works on the settings store only: the database combo and the in-memory
// list change at the next start. Every value of an item is read, written and
// deleted under the entry that item was listed from.
#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace lumo {

class KvlClick;
class KvlListCheck;

class dlgBazaRejestr : public QDialog {
    Q_OBJECT
public:
    explicit dlgBazaRejestr(QWidget *parent = nullptr);

    // Fills the list from the store, loads the selected entry and its programs.
    void Load();

    void OdczytListy();
    void OdczytUstawien();
    void ZapiszUstawienia();
    // Lets the user choose a database file and checks it; its path or empty.
    QString WskazBaze();
    void OdczytProgramyBazy(const QString &path);

    // Handlers.
    void lbBazy_Click();
    void lbBazy_ItemCheck(int index);
    void cmdDodaj_Click();
    void cmdUsun_Click();
    void cmdZapisz_Click();
    void cmdZamknij_Click();
    void cbKopia_Click();
    void cbReplika_Click();
    void txtKopiaFolder_ButtonClick();
    void txtReplikaFolder_ButtonClick();

    // The entry names in list order, and the key the controls show.
    QStringList EntryNames() const { return m_names; }
    QString ShownKey() const { return m_shownKey; }

    // How a database file is checked (adding it, or asking the password of a
    // protected one): true and its password when it may be used. By default
    // BaseCheck with every flag off. Returns the previous; empty: the default.
    using FileChecker = std::function<bool(const QString &path, QString &password)>;
    static FileChecker setFileChecker(FileChecker fn);

private:
    QString entryKey(int row) const;
    void selectRow(int row);
    void applyReplicaEnabling();
    void showActive(bool active);

    KvlListCheck *lbBazy;
    QListWidget *lstProgramy;
    QPushButton *cmdDodaj;
    QPushButton *cmdUsun;
    QTabWidget *tabWlas;
    QWidget *tabOgolne;
    QWidget *tabReplika;
    QLabel *labNieAktywna;
    QLineEdit *txtFolderBazy;
    QCheckBox *cbDefrag;
    QLineEdit *txtDefragDni;
    QCheckBox *cbDejragPot;
    QLineEdit *txtDefragData;
    QCheckBox *cbKopia;
    QLineEdit *txtKopiadni;
    QCheckBox *cbKopiaPot;
    QLineEdit *txtKopiaData;
    KvlClick *txtKopiaFolder;
    QCheckBox *cbReplika;
    KvlClick *txtReplikaFolder;
    QCheckBox *cbRepAutoOtworz;
    QCheckBox *cbRepAutoZapis;
    QCheckBox *cbRepAutoZapisPot;
    QCheckBox *cbRepAutoAktual;
    QCheckBox *cbRepAutoAktualPot;
    QPushButton *cmdZapisz;
    QPushButton *cmdZamknij;

    QStringList m_names;  // the entry of item k is m_names[k]
    QString m_shownKey;   // the entry the controls show and save into
    bool m_quiet = false; // the program's own changes raise no list events
};

// The main window's command "Podręczna lista baz": loads the editor anew and
// shows it modally over owner (the main window when null).
void ShowBazaRejestr(QWidget *owner = nullptr);

} // namespace lumo
