#pragma once
// The cash document list karKADOK ("Dokumenty kasowe"): the documents of the
// current register in the current month, on the list-window framework, with
// quick filters by kind, operation, contractor name and title (typed texts
// bound as values), the sum row, the advanced filter and the popup menu. It
// opens the cash document editor for a new document or a correction and
// deletes a document through UsunDokumentKasowy (usundokument.h).
#include "controls/documentschange.h"
#include "cashdocs/dokKADOK.h"
#include "core/contextbroadcasts.h"
#include "lists/listwindowbase.h"

#include <QPointer>
#include <functional>

class QLineEdit;
class QPushButton;

namespace lumo {

class KvlCombo;

// Asks whether to define a register when none is current (Nowy without a
// register); true when a register is current. Returns the previous check.
using KadokRejestrSprawdz = std::function<bool()>;
KadokRejestrSprawdz setKadokRejestrSprawdz(KadokRejestrSprawdz check);
// The check itself, for every list whose "Nowy" needs a register.
bool SprawdzRejestrKasowy();

// A "begins with" pattern for the LIKE of the old wildcards: the typed text
// matched literally (? # [ enclosed in brackets), except the asterisk, the
// program's own wildcard, which the user may type on purpose; then "*".
QString KadokPrefixPattern(const QString &typed);

// The payment-form repair: a database without payment form 1 gets it as
// "Gotówka", and documents with no payment form or one missing from the
// dictionary are given form 1. Every step passes over its own failure.
class karKADOK : public ListWindowBase,
                 public RegisterDocumentsListener,
                 public RejestrChangeable,
                 public MonthChangeable {
    Q_OBJECT
public:
    // db: the database to read; nullptr for the session's.
    explicit karKADOK(QWidget *parent = nullptr, Database *db = nullptr);

    KvlCombo *cmbDokument = nullptr;
    KvlCombo *cmbOperacja = nullptr;
    QLineEdit *txtNazkon = nullptr;
    QLineEdit *txtDotyczy = nullptr;
    QPushButton *cmdWybierz = nullptr;
    QPushButton *cmdNowy = nullptr;
    QPushButton *cmdPopraw = nullptr;
    QPushButton *cmdUsun = nullptr;
    QPushButton *cmdZamknij = nullptr;

    // The number of the current row; empty when the list is empty.
    QString biezacyNumer() const;
    // Makes the row of that number current; false when it is not listed.
    bool KarSetRow(const QString &numer);
    // The editor this list opened last (while it is loaded).
    dokKADOK *edytor() const { return m_edytor; }

    void KarRefreshRow(const QString &opcja, const QVariantList &key) override;
    void RegisterDocumentsChanged(const RegisterDocumentsChange &c) override;
    // Follows this station's save of one document without reading the list
    // again (false: it cannot, and the list is read again).
    bool followSave(const RegisterDocumentsChange &c);
    void cmdNowy_Click() override;
    void cmdPopraw_Click() override;
    void cmdUsun_Click() override;
    void BaseChange() override;
    void RejestrChange() override;
    void MonthChange() override;
    RowDocument documentAt(int row) const override;

protected:
    void quickConditions(QVector<ListCondition> &conditions, QString &description) override;
    ChangeScope changeScope() const override;
    bool eventFilter(QObject *o, QEvent *e) override;
    QWidget *firstFilterField() const override;

private:
    void zaladuj();
    void ustawPrawa();
    QPointer<dokKADOK> m_edytor;
    Database *m_dbOverride = nullptr;
};

} // namespace lumo
