/*
 * Edits report identifiers in a two-column parameter grid, one row per template with its name and
 * stored identifier. ShowRapIdent creates the dialog, adds each template through OdczytIdent and
 * shows it modally. Each row also remembers the value it read, so the save can notice another
 * station's change. Zapisz checks RepIdentOdmowa, gathers every row's key and value, saves them
 * together with RepIdentSaveAll and closes only when that succeeds.
 */
#include "reportui/rapIdent.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/formhelpers.h"
#include "controls/kvlparam.h"
#include "core/session.h"
#include "dialogs/modal.h"
#include "engine/reports/repstyle.h"
#include "platform/desktop.h"
#include "platform/qt/twips.h"

namespace lumo {

// Without a database the dialog uses DaoDatabase.
rapIdent::rapIdent(QWidget *owner, Database *db) : QDialog(owner), m_db(db ? db : DaoDatabase())
{
    setObjectName(QStringLiteral("rapIdent"));
    setWindowTitle(QStringLiteral("Identyfikatory raportów"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *lay = new QVBoxLayout(this);
    gridIdent = new KvlParam(this);
    gridIdent->setObjectName(QStringLiteral("gridIdent"));
    gridIdent->setAccessibleName(QStringLiteral("Identyfikatory raportów"));
    gridIdent->setColumnTitles(QStringLiteral("Nazwa raportu"), QStringLiteral("Identyfikator"));
    gridIdent->setColumnWidth(0, TwipsToPixelsX(this, 4000));
    gridIdent->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(gridIdent);

    const OkCancelButtons ok = AddOkCancelButtons(this, lay);
    cmdZapisz = ok.cmdZapisz;
    cmdAnuluj = ok.cmdAnuluj;
    connect(cmdZapisz, &QPushButton::clicked, this, &rapIdent::cmdZapisz_Click);
    connect(cmdAnuluj, &QPushButton::clicked, this, &rapIdent::cmdAnuluj_Click);

    setFixedSize(TwipsToPixelsX(this, 7200), TwipsToPixelsY(this, 4800));
}

void rapIdent::OdczytIdent(const QString &nazwa, const QString &symbol)
{
    KvlParamRow row;
    row.caption = nazwa;
    row.control = QStringLiteral("TEXT");
    row.dataType = QStringLiteral("TEXT");
    row.key = symbol;
    row.maxLength = RepIdentMaxLength;
    row.value = RepIdentRead(m_db, symbol);
    // The pair read here is what RepIdentSaveAll compares against to spot an identifier saved
    // meanwhile by another station.
    m_read.append({symbol, row.value.toString()});
    gridIdent->AddRow(row);
}

void rapIdent::cmdZapisz_Click()
{
    // A non-empty reason refuses the whole save before the grid is read.
    if (const QString why = RepIdentOdmowa(); !why.isEmpty()) {
        MsgBox(why, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), 1, this);
        return; // the dialog stays: the user may look, or leave with Anuluj
    }
    BusyCursor busy;
    QList<std::pair<QString, QString>> idents;
    // The grid's rows are numbered from 1 through Rows().
    for (int i = 1; i <= gridIdent->Rows(); ++i)
        idents.append({gridIdent->rowInfo(i).key, gridIdent->rowValue(i).toString()});
    QString refusal;
    if (!RepIdentSaveAll(m_db, idents, &m_read, &refusal)) {
        // Another station saved an identifier meanwhile: told, nothing
        // written; a failure is told by the parameter table. The dialog
        // stays with the user's input.
        if (!refusal.isEmpty())
            MsgBox(refusal, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), 1, this);
        return;
    }
    accept();
}

void rapIdent::cmdAnuluj_Click() { reject(); }

void ShowRapIdent(QWidget *owner, const QVariantList &szablony)
{
    BusyCursor busy;
    auto *d = new rapIdent(owner);
    // The dialog frees itself when closed, so the caller keeps no pointer to it.
    d->setAttribute(Qt::WA_DeleteOnClose);
    for (const QVariant &v : szablony) {
        // Each entry holds the name then the symbol; a missing item reads as an empty string.
        const QStringList pair = v.toStringList();
        d->OdczytIdent(pair.value(0), pair.value(1));
    }
    // The busy cursor ends before the modal wait, so it does not stay while the user edits.
    busy.restore();
    ShowModal(d, owner);
}

} // namespace lumo
