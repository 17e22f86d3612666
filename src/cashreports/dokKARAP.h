#pragma once
// The cash report editor: a new report over the register's unassigned
// documents, from the first of them up to the chosen one, or the correction
// of a stored report. The save is ZapiszRaport (raportkasowy.h); a saved
// report closes the editor, a refused one keeps the user's input.
#include "controls/windows.h"
#include "core/contextbroadcasts.h"
#include "core/currency.h"
#include "core/rowguard.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace lumo {

class KvlDate;
struct SkladRaportu;

class dokKARAP : public QDialog, public RejestrChangeable, public BaseChangeable {
    Q_OBJECT
public:
    explicit dokKARAP(QWidget *parent = nullptr);

    QPointer<QWidget> KarParent;

    // A new report of the current register.
    void NowyKARAP();
    // Loads the stored report of the current register for correction; false
    // (editor cleared to a new report) when it cannot be read.
    bool PoprawKARAP(const QString &numer);
    // The save; true when saved (the editor then closes).
    bool ZapiszDokument();
    // Re-reads the rows up to the chosen last document.
    void OdczytDokumenty();

    // A register or database switch ends a correction in progress and starts
    // a new report of the current register.
    void RejestrChange() override;
    void BaseChange() override;

    bool correction() const { return !m_poprawNumer.isEmpty(); }
    qint64 rejestr() const { return m_rejestr; }

    QLineEdit *txtNumer = nullptr;
    KvlDate *txtData = nullptr;
    QComboBox *cmbNumerod = nullptr;
    QComboBox *cmbNumerdo = nullptr;
    KvlDate *txtDataod = nullptr;
    KvlDate *txtDatado = nullptr;
    QLineEdit *txtStanPocz = nullptr;
    QTableWidget *gridPoz = nullptr;
    QLineEdit *txtRazemMa = nullptr;
    QLineEdit *txtRazemWn = nullptr;
    QLineEdit *txtStanKonc = nullptr;
    QPlainTextEdit *txtUwagi = nullptr;
    QLabel *labWaluta = nullptr;
    QCheckBox *cbDrukuj = nullptr;
    QPushButton *cmdZapisz = nullptr;
    QPushButton *cmdZamknij = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void UstawNumer();
    void fillRows(const SkladRaportu &s);
    void setCaption();

    qint64 m_rejestr = 0;  // the register the editor composes for
    QString m_poprawNumer; // the correction number; empty for a new report
    // What the editor read: the corrected report when it was loaded, the
    // numbers of the documents it lists now.
    RowImage m_odczyt;
    QStringList m_dokumenty;
    QList<qint64> m_wiersze; // their rows
    bool m_loading = false;
};

// Opens the editor (one at a time) modeless over owner: a new report, or the
// correction of the report numbered poprawNumer. An editor already open is
// brought forward unchanged for a new report.
dokKARAP *ShowRaportKasowy(QWidget *owner, QWidget *karParent, const QString &poprawNumer = QString());

} // namespace lumo
