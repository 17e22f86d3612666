#pragma once
// The list of the current register's cash reports in the current period:
// quick filters (number, date, amount, remarks), the sum row (count,
// receipts, payments), the editor for a new report or a correction, and the
// delete, which releases the report's documents.
#include "controls/documentschange.h"
#include "core/apperror.h"
#include "core/contextbroadcasts.h"
#include "lists/listwindowbase.h"

class QLineEdit;
class QPushButton;

namespace lumo {

class KvlDate;

class karKARAP : public ListWindowBase,
                 public RegisterDocumentsListener,
                 public RejestrChangeable,
                 public MonthChangeable {
    Q_OBJECT
public:
    explicit karKARAP(QWidget *parent = nullptr, Database *db = nullptr);

    void KarRefreshRow(const QString &opcja, const QVariantList &key) override;
    void RegisterDocumentsChanged(const RegisterDocumentsChange &c) override;
    void RejestrChange() override;
    void MonthChange() override;
    void cmdNowy_Click() override;
    void cmdPopraw_Click() override;
    void cmdUsun_Click() override;
    RowDocument documentAt(int row) const override;

    // The number of the current row (empty when there is none).
    QString currentNumber() const;

    QLineEdit *txtNumer = nullptr;
    KvlDate *txtData = nullptr;
    QLineEdit *txtKwota = nullptr;
    QLineEdit *txtUwagi = nullptr;
    QPushButton *cmdWybierz = nullptr;
    QPushButton *cmdNowy = nullptr;
    QPushButton *cmdPopraw = nullptr;
    QPushButton *cmdUsun = nullptr;
    QPushButton *cmdZamknij = nullptr;

protected:
    void quickConditions(QVector<ListCondition> &conditions, QString &description) override;
    ChangeScope changeScope() const override;
    bool eventFilter(QObject *o, QEvent *e) override;
    QWidget *firstFilterField() const override;

private:
    bool mayEdit(BusyVerb verb); // edit rights on the register, else the user is told why
    void enableEditing();
    bool moveTo(const QString &numer);
};

// Opens the list inside the main window (one at a time).
karKARAP *ShowKarKARAP(QWidget *owner);

} // namespace lumo
