// zendor: the database creator and structure updater.
//   zendor "A|<path>"            bring the structure of the file up to date (create it when missing)
//   zendor --demo <path>         make a demo database (the file must not exist)
//   zendor                       a small window to create or update a chosen file
// --password <text> opens a protected file; "--password -" reads the password
// from the first line of standard input, so it never shows in a process list.
// --today yyyy-MM-dd makes the demo as if made on that day (the tests' demo
// databases are the same whatever day they run); without it, today.
#include "tools/zendor.h"
#include "platform/qt/qtdesktop.h"

#include "core/settingsstore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

void out(const QString &s, FILE *f = stdout)
{
    QByteArray b = s.toUtf8();
    std::fprintf(f, "%s\n", b.constData());
    std::fflush(f);
}

int usage()
{
    out(QStringLiteral("Użycie: zendor [--password HASŁO|-] \"A|ścieżka\"\n"
                       "       zendor [--password HASŁO|-] --demo ścieżka\n"
                       "       zendor            (okno programu)"),
        stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc <= 1) {
        QApplication app(argc, argv);
        lumo::InstallQtDesktop();
        return zendor::RunWindow();
    }
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString password, updatePath, demoPath;
    QDate today = QDate::currentDate();
    bool update = false, demo = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--password") && i + 1 < args.size()) {
            password = args[++i];
        } else if (a.startsWith(QLatin1String("--password="))) {
            password = a.mid(11);
        } else if (a == QLatin1String("--today") && i + 1 < args.size()) {
            today = QDate::fromString(args[++i], Qt::ISODate);
            if (!today.isValid()) {
                out(QStringLiteral("Niepoprawna data: ") + args[i] + QStringLiteral(" (oczekiwano RRRR-MM-DD)."),
                    stderr);
                return usage();
            }
        } else if (a == QLatin1String("--demo") && i + 1 < args.size()) {
            demo = true;
            demoPath = args[++i];
        } else if (a.startsWith(QLatin1String("A|"), Qt::CaseInsensitive)) {
            // The path is taken exactly as given, blanks and all: a trimmed
            // or joined path could name another file than the caller meant.
            update = true;
            updatePath = a.mid(2);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            return usage();
        } else {
            out(QStringLiteral("Nieznany argument: ") + a, stderr);
            return usage();
        }
    }
    if (update == demo)
        return usage();
    if (password == QLatin1String("-")) {
        QTextStream in(stdin);
        password = in.readLine();
    }

    if (demo) {
        zendor::Result r = zendor::MakeDemo(demoPath, password, today);
        out(r.message, r.ok ? stdout : stderr);
        return r.ok ? 0 : 1;
    }

    // The program that started the update waits for its answer in the
    // settings: say plainly when they cannot be reached.
    const QString settingsProblem = lumo::SettingsStoreProblem();
    if (!settingsProblem.isEmpty())
        out(settingsProblem
                + QStringLiteral(" Wynik aktualizacji nie zostanie przekazany programowi, który ją "
                                 "zlecił."),
            stderr);

    zendor::Result r;
    if (updatePath.trimmed().isEmpty()) {
        r.message = updatePath.isEmpty()
                        ? QStringLiteral("Nie podano pliku bazy danych: po \"A|\" brakuje ścieżki. Nie utworzono ani "
                                         "nie zaktualizowano żadnej bazy.")
                        : QStringLiteral("Ścieżka pliku bazy danych po \"A|\" składa się z samych odstępów. Nie "
                                         "utworzono ani nie zaktualizowano żadnej bazy.");
    } else {
        r = zendor::Update(updatePath, password);
    }
    for (const QString &d : r.details)
        out(d);
    out(r.message, r.ok ? stdout : stderr);
    const bool reported = zendor::WriteUpdateStatus(r.ok ? QStringLiteral("Ok") : QStringLiteral("Error"));
    if (!reported) {
        if (settingsProblem.isEmpty())
            out(QStringLiteral("Nie można zapisać wyniku aktualizacji w ustawieniach: ") + lumo::Settings().lastError(),
                stderr);
        return 1;
    }
    return r.ok ? 0 : 1;
}
