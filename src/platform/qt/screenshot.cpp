/*
 * Keeps a PNG picture of the screen current on disk. A timer owned by the application grabs the
 * primary screen, or paints the visible top-level windows where the screen cannot be read. It
 * compares the grab with the last picture written, and only a differing picture is saved to a side
 * file and renamed over the target. WatchScreenshotsFromEnvironment starts this only when
 * LUMO_SCREENSHOT is set.
 */
#include "platform/qt/screenshot.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace lumo {

namespace {

QImage pictureOfScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QImage img = screen->grabWindow(0).toImage();
    if (!img.isNull())
        return img;
    // Platforms that cannot read the screen: the visible windows drawn where they stand.
    img = QImage(screen->geometry().size(), QImage::Format_RGB32);
    img.fill(Qt::darkGray);
    QPainter p(&img);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized())
            p.drawPixmap(w->geometry().topLeft() - screen->geometry().topLeft(), w->grab());
    return img;
}

} // namespace

void WatchScreenshots(const QString &file, int intervalMs)
{
    auto *timer = new QTimer(qApp);
    auto last = std::make_shared<QImage>();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, last, file, intervalMs] {
        // The first timeout comes 1500 ms after start(); from the first tick on, each later tick
        // waits intervalMs.
        timer->setInterval(intervalMs);
        const QImage img = pictureOfScreen();
        // A null grab or an unchanged picture writes nothing. last changes only after a successful
        // rename, so a failed write is tried again on the next tick.
        if (img.isNull() || img == *last)
            return;
        const QString part = file + QStringLiteral(".part");
        if (img.save(part, "PNG")) {
            QFile::remove(file);
            if (QFile::rename(part, file))
                *last = img;
        }
    });
    timer->start(1500);
}

void WatchScreenshotsFromEnvironment()
{
    const QString file = qEnvironmentVariable("LUMO_SCREENSHOT");
    if (!file.isEmpty())
        WatchScreenshots(file);
}

} // namespace lumo
