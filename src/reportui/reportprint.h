#pragma once
// The report call: ReportPrintDialog loads the print dialog rapPrint over
// the owner, hands it the keys, the parameters and the query of the list
// window it prints from, fills the templates of the side the caller and the
// remembered "Opcja" choose, and shows it. Windows below the report layer
// reach it through the window opener "rapPrint" (InstallReportPrintOpener).
#include "engine/reports/printjob.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

class QWidget;

namespace lumo {

class rapPrint;

// The dialog prepared (and, unless noShow, shown): owner, the document and
// list report keys, the caption, up to eight parameters (a parameter not
// given gets the missing-argument mark) and the list's query. Whatever
// fails, the error is reported under "ReportPrint", the half-made dialog is
// unloaded, the owner enabled again and the busy pointer gone. Returns the
// dialog, or nullptr.
rapPrint *ReportPrintDialog(QWidget *owner, const QString &docKey, const QString &listKey, const QString &caption,
                            const QVariantList &params = {}, bool noShow = false,
                            const std::optional<RapLista> &lista = std::nullopt);

// The window opener "rapPrint": the arguments "Dokument", "Lista" (the two
// keys), "Parametry" (a list), "Ukryj" (noShow) and "Zapytanie" (the list's
// query, a RapLista); the caption is the request's.
void InstallReportPrintOpener();

} // namespace lumo
