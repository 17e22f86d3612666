/*
 * Holds the in-memory database list and the subkey names as function-local statics, and derives an
 * entry name from a path.
 */
#include "core/baselist.h"

#include "core/files.h"

namespace lumo {

QVector<BaseListEntry> &BazaLista()
{
    static QVector<BaseListEntry> list;
    return list;
}

BaseListEntry *BazaListaAt(int index)
{
    QVector<BaseListEntry> &l = BazaLista();
    return index >= 0 && index < l.size() ? &l[index] : nullptr;
}

QStringList &BazyKlucze()
{
    static QStringList keys;
    return keys;
}

QString BaseEntryName(const QString &dbPath)
{
    QString folder, file;
    PathSplit(dbPath, folder, file);
    // Clamped at zero: a file part "Firma.mdb" gives "Firma", and one shorter than four characters
    // gives "".
    return file.left(std::max<qsizetype>(0, file.size() - 4));
}

} // namespace lumo
