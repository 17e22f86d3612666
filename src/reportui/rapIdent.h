#pragma once
// The dialog "Identyfikatory raportów": the identifier of every template the
// print dialog lists (a short form code such as "QA-57", at most 20
// characters), stored in the database's parameters under the template's name
// and printed on every printout of that template.
#include <QDialog>
#include <QList>
#include <QVariantList>
#include <utility>

class QPushButton;

namespace lumo {

class Database;
class KvlParam;

class rapIdent : public QDialog {
    Q_OBJECT
public:
    // db: the database of the identifiers (nullptr: the session's).
    explicit rapIdent(QWidget *owner, Database *db = nullptr);

    // Adds the row of one template: its description shown, its name kept as
    // the row's key, its stored identifier editable (reading adds a missing
    // entry with an empty value).
    void OdczytIdent(const QString &nazwa, const QString &symbol);

    KvlParam *gridIdent = nullptr;
    QPushButton *cmdZapisz = nullptr;
    QPushButton *cmdAnuluj = nullptr;

    void cmdZapisz_Click();
    void cmdAnuluj_Click();

private:
    Database *m_db;
    QList<std::pair<QString, QString>> m_read; // the identifiers as read; the save compares them
};

// Opens the dialog modally over owner for the templates (each a QStringList
// of description and template name, in the print dialog's order).
void ShowRapIdent(QWidget *owner, const QVariantList &szablony);

} // namespace lumo
