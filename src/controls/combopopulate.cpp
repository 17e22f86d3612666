/*
 * Fills a plain combo box from the first column of a query on the session database and selects a
 * given text, reporting any error under "ComboPopulate" instead of throwing.
 */
#include "controls/combopopulate.h"

#include <QComboBox>

#include "core/apperror.h"
#include "core/database.h"
#include "core/recordhelpers.h"
#include "core/recordset.h"
#include "core/session.h"

namespace lumo {

void ComboPopulate(QComboBox &combo, const QString &sql, const QString &selectText)
{
    try {
        combo.clear();
        Database *db = DaoDatabase();
        OpenDatabaseOrRaise(db);
        Recordset rs(*db);
        rs.open(sql);
        if (rs.fieldCount() < 1)
            Raise(ErrNo::General, QStringLiteral("Zapytanie nie zwraca pól."));
        while (!rs.eof()) {
            const QVariant v = rs.value(0);
            // A null first column stops the filling with error 94; the rows added before it stay.
            if (!v.isValid() || v.isNull())
                Raise(94, QStringLiteral("Nieprawidłowe użycie wartości Null"));
            combo.addItem(ValueText(v));
            rs.moveNext();
        }
        rs.close();

        // The match is exact and case-sensitive, so "abc" does not select "ABC".
        int idx = combo.findText(selectText, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // An editable combo only shows the text in its edit field and gets no new entry.
        if (idx < 0 && combo.isEditable()) {
            combo.setEditText(selectText);
            return;
        }
        if (idx < 0) {
            // A non-editable combo gets it as a last entry: after three rows it lands at index 3.
            combo.addItem(selectText);
            idx = combo.count() - 1;
        }
        combo.setCurrentIndex(idx);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("ComboPopulate"), e);
    }
}

} // namespace lumo
