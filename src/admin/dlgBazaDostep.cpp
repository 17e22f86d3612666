/*
 * Shows and saves one user's access to registers. Each register is a row of a KvlParam grid whose
 * combo offers the choices of kChoices, or none. ShowBazaDostep builds the dialog, and Odczyt
 * fills the grid from DostepCzytaj and keeps the program code, the symbol and the stored row
 * images. ShowModal then shows it. OK turns the grid back into DostepDoRejestru records through
 * rows() and hands them, with those images, to DostepZapisz, so Odczyt has to run before OkClick
 * can store anything.
 */
#include "admin/dlgBazaDostep.h"

#include "controls/kvlparam.h"
#include "core/apperror.h"
#include "controls/windows.h"
#include "dialogs/modal.h"
#include "core/session.h"
#include "platform/desktop.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumo {

namespace {

// The list source given to every row's combo; kNoChoice is the text a row shows when it has no
// value.
const char *const kChoices = "LIST p;Podgląd|e;Edycja|x;Brak";
const char *const kNoChoice = "(wg uprawnień)";

} // namespace

dlgBazaDostep::dlgBazaDostep(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgBazaDostep"));
    setWindowTitle(QStringLiteral("Dostęp użytkownika do rejestrów"));
    setModal(true);

    labUser = new QLabel(QStringLiteral("Użytkownik:"), this);
    labUser->setObjectName(QStringLiteral("labUser"));
    txtUser = new QLineEdit(this);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtUser->setReadOnly(true);
    labUser->setBuddy(txtUser);

    parDostep = new KvlParam(this);
    parDostep->setObjectName(QStringLiteral("parDostep"));
    parDostep->setAccessibleName(QStringLiteral("Dostęp do rejestrów"));
    parDostep->setColumnTitles(QStringLiteral("Rodzaj: Nazwa rejestru"), QStringLiteral("Dostęp"));
    parDostep->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    parDostep->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    parDostep->setMinimumSize(460, 240);

    cmbOk = new QPushButton(QStringLiteral("OK"), this);
    cmbOk->setObjectName(QStringLiteral("cmbOk"));
    cmbOk->setDefault(true);
    cbAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
    cbAnuluj->setObjectName(QStringLiteral("cbAnuluj"));

    auto *g = new QGridLayout(this);
    g->addWidget(labUser, 0, 0);
    g->addWidget(txtUser, 0, 1);
    g->addWidget(parDostep, 1, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmbOk);
    buttons->addWidget(cbAnuluj);
    g->addLayout(buttons, 2, 0, 1, 2);

    connect(cmbOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cbAnuluj, &QPushButton::clicked, this, &dlgBazaDostep::AnulujClick);
}

// Prefixes the procedure with the window title, e.g. "Dostęp użytkownika do rejestrów:Odczyt", as
// the source named in ErrorReport.
QString dlgBazaDostep::label(const char *procedure) const
{
    return windowTitle() + QLatin1Char(':') + QLatin1String(procedure);
}

void dlgBazaDostep::Odczyt(const QString &programCode, const QString &symbol, const QString &listText)
{
    BusyCursor busy;
    m_program = programCode;
    m_symbol = symbol;
    // The entry text without its symbol, administrator mark and tab: the name alone.
    const int tab = listText.indexOf(QLatin1Char('\t'));
    // For "X (A)\tNAME" this keeps "NAME"; a text with no tab is shown whole.
    txtUser->setText(tab >= 0 ? listText.mid(tab + 1) : listText);
    // Grid, rows and images are cleared before the read, so a failed read leaves none from an
    // earlier call.
    parDostep->Reset();
    m_rows.clear();
    m_odczyt.clear();
    try {
        Database *db = DaoDatabase();
        OpenDatabaseOrRaise(db);
        m_rows = DostepCzytaj(*db, programCode, symbol, &m_odczyt);
        for (const DostepDoRejestru &r : m_rows) {
            KvlParamRow row;
            row.caption = r.opis;
            row.key = r.klucz;
            row.control = QStringLiteral("COMBO");
            // An empty stored choice becomes a null value, which the combo shows as kNoChoice;
            // rows() maps null back to an empty string.
            row.value = r.wybor.isEmpty() ? QVariant() : QVariant(r.wybor);
            row.dataType = QStringLiteral("TEXT");
            row.group = r.grupa;
            row.listSource = QString::fromUtf8(kChoices);
            row.nullText = QString::fromUtf8(kNoChoice);
            parDostep->AddRow(row);
        }
        parDostep->resizeColumnToContents(1);
        MarkOpeningReadFailed(this, false);
    } catch (const Error &e) {
        // Told once; the window does not open (ShowModal) and, with no rows
        // and no images, has nothing it could save.
        ErrorReport(label("Odczyt"), e);
        MarkOpeningReadFailed(this);
        parDostep->Reset();
        m_odczyt.clear();
    }
    const bool any = parDostep->Rows() > 0;
    // OK is enabled only with at least one row and a symbol to store them under; OkClick checks
    // the same pair again.
    cmbOk->setEnabled(any && !symbol.isEmpty());
}

QVector<DostepDoRejestru> dlgBazaDostep::rows() const
{
    QVector<DostepDoRejestru> out;
    // Grid rows are numbered from 1, so the loop runs 1..Rows(). Caption, key and group come back
    // as Odczyt set them, and only the value can differ.
    for (int i = 1; i <= parDostep->Rows(); ++i) {
        const KvlParamRow &info = parDostep->rowInfo(i);
        DostepDoRejestru r;
        r.opis = info.caption;
        r.klucz = info.key;
        r.grupa = info.group;
        const QVariant v = parDostep->rowValue(i);
        r.wybor = v.isNull() ? QString() : v.toString();
        out << r;
    }
    return out;
}

// Returns true when the dialog closed and false when it stays open after a refused or failed save.
bool dlgBazaDostep::OkClick()
{
    // An empty grid has nothing to store.
    if (parDostep->Rows() == 0 || m_symbol.isEmpty()) {
        done(QDialog::Rejected);
        return true;
    }
    BusyCursor busy;
    try {
        Database *db = DaoDatabase();
        OpenDatabaseOrRaise(db);
        const QString refusal = DostepZapisz(*db, m_program, m_symbol, rows(), m_odczyt);
        // A non-empty text from DostepZapisz is a refusal: it is shown, and the dialog stays open
        // with the user's choices intact.
        if (!refusal.isEmpty()) {
            MsgBox(refusal, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), 1, this);
            return false;
        }
    } catch (const Error &e) {
        ErrorReport(label("ZapiszDostep"), e);
        return false;
    }
    // Accepted only after the save went through.
    done(QDialog::Accepted);
    return true;
}

void dlgBazaDostep::AnulujClick() { done(QDialog::Rejected); }

void ShowBazaDostep(QWidget *owner, const QString &symbol, const QString &listText)
{
    // The dialog lives on the stack and is destroyed when ShowModal returns.
    dlgBazaDostep d(owner);
    d.Odczyt(ProgramCode(), symbol, listText);
    ShowModal(&d, owner);
}

} // namespace lumo
