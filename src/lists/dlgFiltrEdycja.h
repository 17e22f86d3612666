#pragma once
// The filter editor "Definicja filtra": a named filter of a list window as a
// sequence of conditions, each a comparison on one grid column with the
// operators of the column's kind, stored under "Filtry" when the user
// presses OK. A condition is checked when it is put into the sequence and
// the whole filter again before anything is written; an incomplete
// condition is refused with a message.
#include "lists/filters.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumo {

class KvlDate;
class KvlNumber;
class ListWindow;

class dlgFiltrEdycja : public QDialog {
    Q_OBJECT
public:
    explicit dlgFiltrEdycja(QWidget *parent = nullptr);

    // Prepares the editor: opcja "Nowy" for a new filter, else the stored
    // filter nazwa_filtra of the window's section.
    void Odczyt(const QString &opcja, ListWindow &okno_kar, const QString &nazwa_filtra);

    QString nazwa() const;
    const QVector<FilterCondition> &conditions() const { return m_conditions; }
    const QVector<FilterColumn> &columns() const { return m_columns; }

    // "&Zapisz": puts the condition being edited into the sequence.
    bool ZapiszWarunek();
    // "&Nowy", "&Usuń" of the condition frame.
    void cmdNowy_Click();
    void UsunWarunek();
    // OK: stores the filter and closes on success.
    bool ZapiszFiltr();
    void cmdZapisz_Click();
    void cmdAnuluj_Click();

    // Code-side choices as a user would make them.
    void chooseColumn(int column);
    void chooseOperator(const QString &key);
    void chooseLogic(const QString &key);
    // The value as typed: text, number text, date dd.mm.yyyy, or "True"/"False".
    void setValueText(const QString &value);

    QLineEdit *txtNazwa = nullptr;
    QPushButton *cmdZapisz = nullptr;
    QPushButton *cmdAnuluj = nullptr;
    QListWidget *lstWarunek = nullptr;
    QGroupBox *fraWlas = nullptr;
    QComboBox *cmbOperlog = nullptr;
    QComboBox *cmbKolumna = nullptr;
    QComboBox *cmbOperpor = nullptr;
    QLineEdit *txtWartosc = nullptr;
    QComboBox *cmbWartosc = nullptr;
    KvlNumber *numWartosc = nullptr;
    KvlDate *datWartosc = nullptr;
    QPushButton *cmdNowy = nullptr;
    QPushButton *cmdUsun = nullptr;
    QPushButton *cmdDodaj = nullptr;

public slots:
    void reject() override;

private:
    void UstawOperator(int column);
    void UstawPoleWartosci();
    void PokazWartosc(int column);
    void OdswiezWarunki(int current);
    void pokazWarunek(int index);
    void entryEnable(bool on);
    void changed(); // an operator or value changed: OK and "&Zapisz"
    QString conditionLine(int index) const;
    FilterFieldType currentType() const;
    QString currentValueInput() const;

    QPointer<QWidget> m_targetWidget;
    ListWindow *m_target = nullptr;
    QString m_section;
    QString m_oldName;
    QVector<FilterColumn> m_columns;
    QVector<FilterCondition> m_conditions;
    QVector<bool> m_fresh; // added with "Nowy" and not yet put in
    bool m_loading = false;
};

} // namespace lumo
