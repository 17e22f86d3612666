#pragma once
// The settlements list karKAROZ ("Rozrachunki"): the sales invoices,
// purchase documents and contract bills of the suite's other programs with
// their value, paid amount, amount due, due date and days after it, filtered
// by kind, payment state, number, title, contractor and the current period.
// A row is paid through a new cash document in the register chosen from the
// context menu (RSKasa); the editor's save refreshes the row.
#include "controls/documentschange.h"
#include "lists/listwindowbase.h"

#include <QDate>

class QLineEdit;
class QPushButton;

namespace lumo {

class KvlCombo;

class karKAROZ : public ListWindowBase, public RegisterDocumentsListener, public MonthChangeable {
    Q_OBJECT
public:
    // db: the database to read (the session's when nullptr); today: the day
    // "Po terminie" counts from and the overdue state is measured against
    // (today's date when invalid).
    explicit karKAROZ(QWidget *parent = nullptr, Database *db = nullptr, const QDate &today = QDate());

    KvlCombo *cmbRodzaj = nullptr;
    KvlCombo *cmbStan = nullptr;
    QLineEdit *txtNumer = nullptr;
    QLineEdit *txtNazkon = nullptr;
    QLineEdit *txtDotyczy = nullptr;
    QPushButton *cmdWybierz = nullptr;
    QPushButton *cmdZamknij = nullptr;

    // The advanced filter is not taken: every call re-reads the quick filters.
    void KarRefresh(bool UseFilter, const QString &Query = QString(), const QString &QueryHaving = QString(),
                    const QString &opisFiltr = QString(), const QString &nazwaFiltr = QString()) override;
    bool KarRefreshFiltr(const ListCondition &, const ListCondition &, const QString &, const QString &) override
    {
        return false;
    }
    // key: kind, register, number of the settled document.
    void KarRefreshRow(const QString &opcja, const QVariantList &key) override;
    void RegisterDocumentsChanged(const RegisterDocumentsChange &c) override;
    void KarSumuj(bool wsk_suma) override;
    void BaseChange() override;
    void RejestrChange() override;
    void MonthChange() override;
    void KarActivate() override;
    RowDocument documentAt(int row) const override;

    // Pays the current row through a new cash document in register par_indrka.
    Q_INVOKABLE void RSKasa(qint32 par_indrka);

    // The row with that kind, register and number made current; false when not listed.
    bool KarSetRow(const QString &rodzaj, qint64 rejestr, const QString &numer);

protected:
    void quickConditions(QVector<ListCondition> &conditions, QString &description) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    QWidget *firstFilterField() const override;

private:
    void Form_Load();
    QDate today() const;

    QDate m_today;
    bool m_jestQB = false, m_jestVT = false, m_jestWN = false, m_jestXD = false;
};

} // namespace lumo
