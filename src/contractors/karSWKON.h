#pragma once
// The contractor list karSWKON ("Kontrahenci") and the contractor picker
// dajSWKON ("Wpisz kontrahenta"): both on the list-window framework with the
// same quick filters (group; symbol, name or identification number, town and
// street as literal prefixes, bound as values), both open the one contractor
// card. The list deletes; the picker lists active contractors only and hands
// the chosen one to its owner through a callback.
#include "contractors/dokSWKON.h"
#include "controls/contractorschange.h"
#include "lists/filters.h" // PrefixPattern
#include "lists/listwindowbase.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QLineEdit;
class QPushButton;

namespace lumo {

class KvlCombo;
class dokSWKON;

class KontrahenciLista : public ListWindowBase {
    Q_OBJECT
public:
    KontrahenciLista(bool picker, const QString &name, QWidget *parent = nullptr);

    KvlCombo *cmbGrupa = nullptr;
    QLineEdit *txtSymbol = nullptr;
    QLineEdit *txtNazwa = nullptr;
    QLineEdit *txtMiejscowosc = nullptr;
    QLineEdit *txtUlica = nullptr;
    QPushButton *cmdWybierz = nullptr;
    QPushButton *cmdNowy = nullptr;
    QPushButton *cmdPopraw = nullptr;
    QPushButton *cmdUsun = nullptr;  // the list only
    QPushButton *cmdWpisz = nullptr; // the picker only
    QPushButton *cmdZamknij = nullptr;

    // The key of the current row; 0 when there is none.
    qint64 biezacyKlucz() const;
    // Makes the row with that key current; false when it is not listed.
    bool KarSetRow(qint64 indkon);
    dokSWKON *karta() const { return m_karta; }

    void KarRefreshRow(const QString &opcja, const QVariantList &key) override;
    void cmdNowy_Click() override;
    void cmdPopraw_Click() override;
    void BaseChange() override;
    RowDocument documentAt(int row) const override;

protected:
    void quickConditions(QVector<ListCondition> &conditions, QString &description) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    QWidget *firstFilterField() const override;
    void closeEvent(QCloseEvent *e) override;
    virtual void gridDoubleClick() { cmdPopraw_Click(); }
    QWidget *cardOwner();

    bool m_picker;
    QPointer<dokSWKON> m_karta;

private:
    void onCurrentRow();
    void zaladujGrupy();
};

class karSWKON : public KontrahenciLista, public ContractorsListener {
    Q_OBJECT
public:
    explicit karSWKON(QWidget *parent = nullptr);
    void cmdUsun_Click() override;
    void ContractorsChanged() override { reread(); }
};

// The chosen contractor: its swkon row.
struct KontrahentWybrany {
    qint64 indkon = 0;
    QString symbol, nazwa, skrot, kod, miejscowosc, ulica, nrdomu, symIde, numIde;
    QVariant indfpl;
    double terDni = 0;
    QHash<QString, QVariant> pola; // every column, by its name in lower case
    // "Kod Miejscowość, Ulica Nrdomu" as far as filled.
    QString adres() const;
};
using WpiszCallback = std::function<void(const KontrahentWybrany &)>;

// The chosen contractor's row (false when it is gone). Throws Error.
bool KontrahentWybranyCzytaj(Database &db, qint64 indkon, KontrahentWybrany &k);

class dajSWKON : public KontrahenciLista {
    Q_OBJECT
public:
    explicit dajSWKON(QWidget *parent = nullptr);
    // Once shown: made wider, when the user stored no width of his own, until
    // every column up to the contractor's name shows whole (within the main
    // window), so that a small screen still shows the names.
    void showNameColumn();

    // The owner and what it gets when the user takes a row.
    QWidget *oknoParent() const { return m_owner; }
    void setOknoParent(QWidget *owner, WpiszCallback callback);
    // The group filter (above 0 only).
    void KarSetGrupa(qint64 grupa);
    // Takes the current row: the callback gets it and the picker hides.
    void cmdWpisz_Click();
    void cmdZamknij_Click();
    void KarSaveParam(const QString &opcja) override;

protected:
    void gridDoubleClick() override { cmdWpisz_Click(); }
    void closeEvent(QCloseEvent *e) override;

private:
    void geometria();
    QPointer<QWidget> m_owner;
    WpiszCallback m_callback;
};

// The picker for owner: loaded once and re-shown, its "Nazwa, nip" filter
// set to initialText when that is not empty, the group filter to grupa
// (above 0) and the row of indkon (above 0) made current. callback receives
// the row the user takes; it is called while the picker is still loaded and
// never after the owner is gone.
dajSWKON *WpiszSWKON(QWidget *owner, const QString &initialText, WpiszCallback callback, qint64 grupa = 0,
                     qint64 indkon = 0);

} // namespace lumo
