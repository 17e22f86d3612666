/*
 * Sets Polish as the default locale and installs Qt's Polish translator only when it loads;
 * otherwise the translator is deleted and Qt's own texts stay.
 */
#include "platform/qt/locale.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumo {
void InstallPolishLocale(QApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    auto *tr = new QTranslator(&app);
    if (tr->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(tr);
    else
        delete tr;
}
} // namespace lumo
