#include "engine/registers/closedmonth.h"

#include "core/database.h"

namespace lumo {

bool MiesiacZamkniety(Database &db, qint64 rejestr, int rok, int miesiac)
{
    // The mark is looked up on either side of zero, so that the index on
    // register, month and mark answers without reading the month.
    const QVariant v = db.scalar(
        QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM kadok WHERE indrka = ?1 AND rok = ?2 "
                       "AND miesiac = ?3 AND wskzam > 0) OR EXISTS (SELECT 1 FROM kadok WHERE indrka = ?1 "
                       "AND rok = ?2 AND miesiac = ?3 AND wskzam < 0) OR EXISTS (SELECT 1 FROM karap "
                       "WHERE indrka = ?1 AND rok = ?2 AND miesiac = ?3 AND wskzam > 0) OR EXISTS "
                       "(SELECT 1 FROM karap WHERE indrka = ?1 AND rok = ?2 AND miesiac = ?3 AND wskzam < 0)"),
        {rejestr, rok, miesiac});
    return v.isValid() && !v.isNull();
}

QString TekstMiesiacZamkniety(const QString &what)
{
    return what + QStringLiteral(" należy do zamkniętego miesiąca. Zapis zabroniony.");
}

QString TekstMiesiacZamknietyUsun()
{
    return QStringLiteral("Dokument należy do zamkniętego miesiąca. Otwórz miesiąc (menu Narzędzia, polecenie "
                          "Zamknięcie miesiąca) i spróbuj ponownie.");
}

} // namespace lumo
