/*
 * Brings forward a print dialog that is already loaded, or loads a new one over the owner, gives
 * it the report keys, eight parameters and the list's query, fills its templates, sets its toolbar
 * buttons and shows it unless noShow. A local guard unloads the half-made dialog and enables the
 * owner again when an exception leaves the call before done(). Errors are reported under
 * "ReportPrint" and nullptr is returned. InstallReportPrintOpener maps a window-open request's
 * arguments onto this call.
 */
#include "reportui/reportprint.h"

#include "controls/kvllist.h"
#include "controls/windows.h"
#include "controls/windowopeners.h"
#include "core/apperror.h"
#include "core/reg.h"
#include "engine/reports/repparam.h"
#include "platform/desktop.h"
#include "reportui/rapPrint.h"

#include <QPointer>
#include <QToolButton>
#include <utility>

namespace lumo {

namespace {

// Unloads a dialog the call could not finish: the owner enabled again, the
// busy pointer gone, whatever failed on the way.
class ReportPrintGuard {
public:
    // Runs on every way out; only when done() was not reached is the dialog unloaded and the owner
    // enabled.
    ~ReportPrintGuard()
    {
        if (!m_done && m_dialog)
            UnloadWindow(m_dialog);
        if (!m_done && m_owner)
            m_owner->setEnabled(true);
    }
    // Called right after Load, so anything that throws from then on is undone by the destructor.
    void watch(QWidget *owner, rapPrint *dlg)
    {
        m_owner = owner;
        m_dialog = dlg;
    }
    void done() { m_done = true; }

private:
    QPointer<QWidget> m_owner;
    QPointer<rapPrint> m_dialog;
    bool m_done = false;
};

} // namespace

rapPrint *ReportPrintDialog(QWidget *owner, const QString &docKey, const QString &listKey, const QString &caption,
                            const QVariantList &params, bool noShow, const std::optional<RapLista> &lista)
{
    ReportPrintGuard guard;
    BusyCursor busy;
    try {
        // One print dialog at a time: a call while one is loaded brings it forward.
        if (rapPrint *open = rapPrint::Loaded()) {
            open->raise();
            open->activateWindow();
            guard.done();
            return open;
        }
        rapPrint *dlg = rapPrint::Load(owner);
        guard.watch(owner, dlg);
        dlg->setWindowTitle(caption);
        // A caption without "Raport " hides button 2 and shows button 3.
        if (!caption.contains(QLatin1String("Raport "))) {
            dlg->toolRapButton(2)->setVisible(false);
            dlg->toolRapButton(3)->setVisible(true);
        }
        dlg->lista = lista;
        dlg->MasSzabDok = docKey;
        dlg->MasSzabRap = listKey;
        // ParRap is filled at 1..8; with two parameters, slots 1 and 2 get them and 3..8 get
        // RepBrakValue().
        for (int i = 1; i <= 8; ++i)
            dlg->ParRap[i] = i <= params.size() ? params.at(i - 1) : RepBrakValue();
        // With no document key the document button is off, whichever of buttons 2 and 3 is visible
        // is checked, and the templates come from the list key.
        if (docKey.isEmpty()) {
            dlg->toolRapButton(1)->setEnabled(false);
            for (int b : {2, 3})
                if (!dlg->toolRapButton(b)->isHidden())
                    dlg->toolRapButton(b)->setChecked(true);
            dlg->MasSzab = listKey;
            RepSetSzablony(*dlg);
        } else {
            dlg->MasSzab = docKey;
            RepSetSzablony(*dlg);
            if (listKey.isEmpty()) {
                dlg->toolRapButton(2)->setEnabled(false);
                dlg->toolRapButton(3)->setEnabled(false);
            }
        }
        const QString opcja = RegReportKeyRead(caption, QStringLiteral("Opcja"));
        // "Kartoteka" gives 3, "Raport" gives 2, anything else gives 0, which checks nothing; a
        // hidden button is not checked either.
        const int button = opcja == QLatin1String("Kartoteka") ? 3 : opcja == QLatin1String("Raport") ? 2 : 0;
        if (button && !dlg->toolRapButton(button)->isHidden()) {
            dlg->toolRapButton(button)->setChecked(true);
            dlg->UstawPrintSzablony(QStringLiteral("Raport"));
        }
        RepSetButtons(*dlg);
        if (!noShow) {
            dlg->show();
            dlg->raise();
            dlg->activateWindow();
            dlg->lstSzablon->setFocus();
        }
        guard.done();
        return dlg;
    } catch (const Error &e) {
        // The busy pointer goes before the error is shown, so the message is not under a wait
        // cursor.
        busy.restore();
        ErrorReport(QStringLiteral("ReportPrint"), e);
    } catch (const std::exception &e) {
        busy.restore();
        ErrorReport(QStringLiteral("ReportPrint"), Error(0, QStringLiteral("Lumo"), QString::fromUtf8(e.what())));
    }
    return nullptr;
}

void InstallReportPrintOpener()
{
    setWindowOpener(QStringLiteral("rapPrint"), [](const WindowOpenRequest &r) {
        const QVariant zapytanie = r.args.value(QStringLiteral("Zapytanie"));
        // mid(0, 8) passes at most eight parameters; without "Zapytanie" the query is nullopt.
        ReportPrintDialog(r.owner, r.args.value(QStringLiteral("Dokument")).toString(),
                          r.args.value(QStringLiteral("Lista")).toString(), r.caption,
                          r.args.value(QStringLiteral("Parametry")).toList().mid(0, 8),
                          r.args.value(QStringLiteral("Ukryj")).toBool(),
                          zapytanie.isValid() ? std::optional<RapLista>(zapytanie.value<RapLista>()) : std::nullopt);
    });
}

} // namespace lumo
