#pragma once
// The report layer's answer to the report call (core/reportcalls.h):
// ReportPrint loads the print dialog rapPrint over the owner, hands it the
// keys and parameters, fills the templates of the side the caller and the
// remembered "Opcja" choose, and shows it. InstallReportCalls puts it in
// place of the built-in "not part of this version" answer.
#include <QString>
#include <QVariant>
#include <QVariantList>

class QWidget;

namespace lumo {

class rapPrint;

// The dialog prepared (and, unless noShow, shown): owner, the document and
// list report keys, the caption and up to eight parameters (a parameter not
// given gets the missing-argument mark). Whatever fails, the error is
// reported under "ReportPrint", the half-made dialog is unloaded, the owner
// enabled again and the busy pointer gone. Returns the dialog, or nullptr.
rapPrint *ReportPrintDialog(QWidget *owner, const QString &docKey, const QString &listKey, const QString &caption,
                            const QVariantList &params, bool noShow = false);

// Installs the report layer's report calls (once; the main window calls it).
void InstallReportCalls();

// The key of the working context's cash register, the default of the
// "Rejestr" parameters (Null when no context is installed).
QVariant RepBiezacyRejestr();

} // namespace lumo
