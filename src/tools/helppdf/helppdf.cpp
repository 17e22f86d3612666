// Build step: turns the HTML user guide into the PDF manual.
//     lumo_helppdf <guide.html> <manual.pdf>
// Runs on Qt's offscreen platform; writes the PDF beside under a temporary
// name and renames it, so a failed run leaves no half-written manual.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "użycie: lumo_helppdf <podręcznik.html> <podręcznik.pdf>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "nie można odczytać pliku %s\n", argv[1]);
        return 1;
    }
    const QString html = QString::fromUtf8(in.readAll());
    const QString target = QString::fromLocal8Bit(argv[2]);
    const QString temp = target + QStringLiteral(".tmp");
    QFile::remove(temp);
    {
        QPdfWriter pdf(temp);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("Lumo - podręcznik użytkownika"));
        pdf.setCreator(QStringLiteral("Lumo"));
        QTextDocument doc;
        doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(in.fileName()).absolutePath() + QLatin1Char('/')));
        doc.setHtml(html);
        doc.print(&pdf);
    }
    if (QFileInfo(temp).size() == 0) {
        std::fprintf(stderr, "nie udało się utworzyć pliku %s\n", argv[2]);
        QFile::remove(temp);
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        std::fprintf(stderr, "nie można zapisać pliku %s\n", argv[2]);
        return 1;
    }
    return 0;
}
