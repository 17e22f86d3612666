#include "app/mdiMenu.h"
#include "core/database.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QShowEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

#include "app/frmAbout.h"
#include "app/maincommands.h"
#include "controls/databasewait.h"
#include "controls/formhelpers.h"
#include "core/login.h"
#include "core/apperror.h"
#include "core/contextbroadcasts.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/session.h"
#include "lists/listcommands.h"
#include "lists/listwindow.h"
#include "lists/listwindowbase.h"
#include "lists/widths.h"
#include "platform/desktop.h"
#include "platform/qt/twips.h"

namespace lumo {

namespace {
mdiMenu *g_main = nullptr;

int twipsX(const QWidget *w, int twips) { return TwipsToPixelsX(w, twips); }

QString plainCaption(QString c) { return c.remove(QLatin1Char('&')); }

// A window of the frame's own (a dictionary, a tool window, a dialog) opens
// inside the work area, never over the menus and the toolbar: when it is
// first shown outside the area and fits in it, it is centred there.
class WorkAreaPlacer : public QObject {
public:
    WorkAreaPlacer(QMainWindow *frame, QMdiArea *area) : QObject(frame), m_frame(frame), m_area(area) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (!w->isWindow() || w == m_frame || !w->parentWidget() || w->parentWidget()->window() != m_frame)
            return false;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop
            || w->property("lumoPlaced").toBool())
            return false;
        w->setProperty("lumoPlaced", true);
        const QRect work(m_area->viewport()->mapToGlobal(QPoint(0, 0)), m_area->viewport()->size());
        const QRect g = w->frameGeometry();
        if (!work.contains(g) && g.width() <= work.width() && g.height() <= work.height())
            w->move(work.center() - QPoint(g.width() / 2, g.height() / 2));
        return false;
    }

private:
    QMainWindow *m_frame;
    QMdiArea *m_area;
};
} // namespace

mdiMenu *MainWindow() { return g_main; }
void setMainWindow(mdiMenu *w) { g_main = w; }

mdiMenu::mdiMenu(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mdiMenu"));
    setProperty("Tag", QStringLiteral("mdi"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(ProgramTitle());
    // The program's own icon (the about box draws the same), for the frame
    // and every window inside it.
    const QIcon icon(SuiteProgramIcon(QStringLiteral("LU")));
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
    if (Desktop::programTitle() != ProgramTitle())
        setWindowTitle(Desktop::programTitle());

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdi);
    qApp->installEventFilter(new WorkAreaPlacer(this, m_mdi));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("mdiTimer"));
    // Every N-th minute of the option "Automatycznie odśwież dane kartotek i
    // słowników co N min": the open lists whose data another station changed
    // are read again, keeping their place; the others read nothing. The
    // user did not ask for it: it never waits for another station, and a
    // tick that finds the file held leaves it for the next one.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_refreshMinutes <= 0 || ++m_minuteCounter < m_refreshMinutes)
            return;
        m_minuteCounter = 0;
        TryingOnce([] { RefreshChangedLists(); });
    });

    buildMenus();
    buildCoolBar();
    restoreBands();
    buildStatusBar();

    HandyListReset();
    InstallMainCommands(this);
    setMainWindow(this);
    setWorkingContextView(this);
    LinkMainWindow(this);
    setListHost(this);
    // No list window is open yet: the list commands start switched off.
    KarMenuEnable(false, false);
    // The list commands follow the active child window.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sw) {
        QWidget *now = sw ? sw->widget() : nullptr;
        QWidget *before = m_activeChild;
        m_activeChild = now;
        ListWindowActivationChanged(before, now);
    });

    OnComboClick(m_cmbBaza, this, [this] { BazaZmiana(false); });
    OnComboClick(m_cmbRejestr, this, [this] { cmbKasaRejestr_Click(); });
    OnComboClick(m_cmbOkres, this, [this] { cmbOkres_Click(); });

    // The frame as created: its width, the date panel, the window size.
    resize(TwipsToPixelsX(this, 9600), height());
    const QDate today = QDate::currentDate();
    QLocale pl;
    statusPanel(3)->setText(pl.toString(today, QStringLiteral("dddd")) + QStringLiteral(", ")
                            + pl.toString(today, QStringLiteral("d MMMM yyyy")));
    ResolutionSet(Program().rozmiarMdi);
}

mdiMenu::~mdiMenu()
{
    if (g_main == this) {
        LinkMainWindow(nullptr);
        setWorkingContextView(nullptr);
        g_main = nullptr;
    }
    if (listHost() == this) {
        setListHost(nullptr);
    }
    // The frame's own windows (the find dialog) are deleted after this body:
    // the focus they hand back must not reach the commands of a frame that is gone.
    QObject::disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QMenu *mdiMenu::addMenu(const QString &name, const QString &caption)
{
    QMenu *m = menuBar()->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    m_commands.insert(name, m->menuAction());
    return m;
}

QAction *mdiMenu::addItem(QMenu *menu, const QString &name, const QString &caption, QChar key)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isNull())
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + key));
    m_commands.insert(name, a);
    connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
    return a;
}

void mdiMenu::buildMenus()
{
    QMenu *m = addMenu(QStringLiteral("mnuBaza"), QStringLiteral("&Baza"));
    addItem(m, QStringLiteral("mnuBazaOtworz"), QStringLiteral("&Otwórz..."));
    addItem(m, QStringLiteral("mnuNarzOdtworz"), QStringLiteral("&Otwórz kopię..."));
    addItem(m, QStringLiteral("mnuNarzArchiw"), QStringLiteral("&Utwórz kopię..."));
    addItem(m, QStringLiteral("mnuNarzZapisz"), QStringLiteral("Zapisz &jako..."));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuNarzDefrag"), QStringLiteral("&Defragmentuj..."));
    addItem(m, QStringLiteral("mnuNarzNapraw"), QStringLiteral("&Napraw..."));
    addItem(m, QStringLiteral("mnuNarzKreator"), QStringLiteral("&Zendor..."));
    addItem(m, QStringLiteral("mnuNarzImport"), QStringLiteral("Importuj..."));
    addItem(m, QStringLiteral("mnuBazaLista"), QStringLiteral("Podręczna &lista baz"));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuBazaDrukuj"), QStringLiteral("&Drukuj..."), QLatin1Char('P'));
    QMenu *ustaw = m->addMenu(QStringLiteral("&Ustaw"));
    ustaw->setObjectName(QStringLiteral("mnuBazaUstaw"));
    ustaw->menuAction()->setObjectName(QStringLiteral("mnuBazaUstaw"));
    m_commands.insert(QStringLiteral("mnuBazaUstaw"), ustaw->menuAction());
    addItem(ustaw, QStringLiteral("mnuBazaUstawDruk"), QStringLiteral("&Drukarkę..."));
    addItem(ustaw, QStringLiteral("mnuBazaUstawMarg"), QStringLiteral("&Marginesy..."));
    addItem(ustaw, QStringLiteral("mnuBazaUstawStyl"), QStringLiteral("&Styl raportu..."));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuBazaZab"), QStringLiteral("&Właściwości"));
    addItem(m, QStringLiteral("mnuBazaNazwa"), QStringLiteral("Dane &firmy"));
    addItem(m, QStringLiteral("mnuBazaUzyt"), QStringLiteral("&Użytkownicy"));
    addItem(m, QStringLiteral("mnuNarzZmienUzyt"), QStringLiteral("Zmień &użytkownika"), QLatin1Char('U'));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuZakoncz"), QStringLiteral("&Zakończ"));

    m = addMenu(QStringLiteral("mnuEdycja"), QStringLiteral("&Edycja"));
    addItem(m, QStringLiteral("mnuEdycjaWytnij"), QStringLiteral("Wyt&nij"), QLatin1Char('X'));
    addItem(m, QStringLiteral("mnuEdycjaKopiuj"), QStringLiteral("&Kopiuj"), QLatin1Char('C'));
    addItem(m, QStringLiteral("mnuEdycjaWklej"), QStringLiteral("Wkl&ej"), QLatin1Char('V'));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuKarZnajdz"), QStringLiteral("&Znajdź"), QLatin1Char('Z'))->setEnabled(false);
    addItem(m, QStringLiteral("mnuKarFiltr"), QStringLiteral("&Filtr"), QLatin1Char('F'))->setEnabled(false);
    m->addSeparator();
    addItem(m, QStringLiteral("mnuEdycjaZaznaczWiersze"), QStringLiteral("&Zaznacz wiersze"), QLatin1Char('A'))
        ->setEnabled(false);
    addItem(m, QStringLiteral("mnuEdycjaKopiujWiersze"), QStringLiteral("Kopiuj &wiersze"), QLatin1Char('W'))
        ->setEnabled(false);

    m = addMenu(QStringLiteral("mnuKartoteka"), QStringLiteral("&Kartoteka"));
    addItem(m, QStringLiteral("mnuKarKasaDok"), QStringLiteral("Dokumenty kasowe"), QLatin1Char('D'));
    addItem(m, QStringLiteral("mnuKarKasaRap"), QStringLiteral("Raporty kasowe"), QLatin1Char('R'));
    addItem(m, QStringLiteral("mnuKarRoz"), QStringLiteral("Rozrachunki"), QLatin1Char('Q'));
    m->addSeparator();
    QAction *sum = addItem(m, QStringLiteral("mnuKarSumuj"), QStringLiteral("&Sumuj"), QLatin1Char('S'));
    sum->setCheckable(true);
    sum->setEnabled(false);

    m = addMenu(QStringLiteral("mnuSlownik"), QStringLiteral("&Słownik"));
    addItem(m, QStringLiteral("mnuSloKontrah"), QStringLiteral("&Kontrahenci"), QLatin1Char('K'));
    addItem(m, QStringLiteral("mnuSloGrupyKon"), QStringLiteral("&Grupy kontrahentów"));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuSloForma"), QStringLiteral("&Formy płatności"));
    addItem(m, QStringLiteral("mnuSloTerminy"), QStringLiteral("Terminy płatności"));
    addItem(m, QStringLiteral("mnuSloOperKasa"), QStringLiteral("Operacje ka&sowe"));
    addItem(m, QStringLiteral("mnuSloWyrozniki"), QStringLiteral("&Wyróżniki księgowe"));
    addItem(m, QStringLiteral("mnuSloOkresy"), QStringLiteral("&Okresy obliczeniowe"));

    m = addMenu(QStringLiteral("mnuParametry"), QStringLiteral("&Narzędzia"));
    addItem(m, QStringLiteral("mnuParPakiet"), QStringLiteral("&Parametry programu..."));
    addItem(m, QStringLiteral("mnuParRejestr"), QStringLiteral("Parametry &rejestru..."));
    addItem(m, QStringLiteral("mnuParTest"), QStringLiteral("Test spójności rejestru..."));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuNarzKreRejKasa"), QStringLiteral("Kreator rejestrów kasowych"));
    addItem(m, QStringLiteral("mnuNarzZamMies"), QStringLiteral("&Zamknięcie miesiąca..."));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuNarzWersja"), QStringLiteral("&Aktualizuj program..."));
    QAction *sep = m->addSeparator();
    sep->setVisible(false);
    addItem(m, QStringLiteral("mnuNarzRepUtworz"), QStringLiteral("Utwórz replikę bazy..."))->setVisible(false);
    addItem(m, QStringLiteral("mnuNarzRepWczytaj"), QStringLiteral("Wczytaj dane z repliki..."))->setVisible(false);

    m = addMenu(QStringLiteral("mnuRaport"), QStringLiteral("&Raport"));
    addItem(m, QStringLiteral("mnuRapDokumenty"), QStringLiteral("Dokumenty kasowe"));
    addItem(m, QStringLiteral("mnuRapOperacje"), QStringLiteral("&Operacje kasowe"));
    addItem(m, QStringLiteral("mnuRapZestaw"), QStringLiteral("&Zestawienie raportów kasowych"));

    m = addMenu(QStringLiteral("mnuOkno"), QStringLiteral("&Okno"));
    addItem(m, QStringLiteral("mnuOknoKaskada"), QStringLiteral("&Kaskada"));
    addItem(m, QStringLiteral("mnuOknoPoziomo"), QStringLiteral("&Podziel poziomo"));
    addItem(m, QStringLiteral("mnuOknoPionowo"), QStringLiteral("Podziel pio&nowo"));
    addItem(m, QStringLiteral("mnuOknoUporzadkuj"), QStringLiteral("&Uporządkuj ikony"));
    QAction *listSep = m->addSeparator();
    connect(m, &QMenu::aboutToShow, this, [this, m, listSep] {
        // The open child windows are listed under the commands.
        const QList<QAction *> all = m->actions();
        for (int i = int(all.indexOf(listSep)) + 1; i < all.size(); ++i) {
            m->removeAction(all[i]);
            all[i]->deleteLater();
        }
        int n = 0;
        for (QMdiSubWindow *s : m_mdi->subWindowList()) {
            QAction *a = m->addAction(QStringLiteral("&%1 %2").arg(++n).arg(s->windowTitle()));
            a->setCheckable(true);
            a->setChecked(s == m_mdi->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, s] { m_mdi->setActiveSubWindow(s); });
        }
        listSep->setVisible(n > 0);
    });

    m = addMenu(QStringLiteral("mnuPomoc"), QStringLiteral("&Pomoc"));
    addItem(m, QStringLiteral("mnuPomocSpis"), QStringLiteral("&Spis treści"));
    addItem(m, QStringLiteral("mnuPomocIndeks"), QStringLiteral("&Indeks"));
    addItem(m, QStringLiteral("mnuPomocPodrecznik"), QStringLiteral("&Podręcznik użytkownika (pdf)"));
    addItem(m, QStringLiteral("mnuPomocInternet"), QStringLiteral("S&trona internetowa programu"));
    addItem(m, QStringLiteral("mnuPomocPytanie"), QStringLiteral("Mam pytanie... (E-Mail)"));
    m->addSeparator();
    addItem(m, QStringLiteral("mnuPomocOprog"), QStringLiteral("&O programie"));

    // Never shown in the menu bar: the address copy and the list popup menu.
    QMenu *hidden = addMenu(QStringLiteral("mnuEdycjaKopiujAdresMenu"), QString());
    hidden->menuAction()->setVisible(false);
    addItem(hidden, QStringLiteral("mnuEdycjaKopiujAdres"), QStringLiteral("Kopiuj dane adresowe"))->setVisible(false);
    m_commands.remove(QStringLiteral("mnuEdycjaKopiujAdresMenu"));
    QMenu *rs = addMenu(QStringLiteral("mnuRSlownik"), QStringLiteral("RSlownik"));
    rs->menuAction()->setVisible(false);
    auto named = [this](QMenu *menu, const char *name) {
        QAction *a = menu->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        m_commands.insert(a->objectName(), a);
    };
    addItem(rs, QStringLiteral("mnuRSNowy"), QStringLiteral("&Nowy"));
    addItem(rs, QStringLiteral("mnuRSPopraw"), QStringLiteral("&Popraw"));
    addItem(rs, QStringLiteral("mnuRSUsun"), QStringLiteral("&Usuń"));
    named(rs, "mnuRSSep1");
    addItem(rs, QStringLiteral("mnuRSRaport"), QStringLiteral("Utwórz raport kasowy..."));
    named(rs, "mnuRSSep10");
    QMenu *kasa = rs->addMenu(QStringLiteral("Wypłać z kasy..."));
    kasa->setObjectName(QStringLiteral("mnuRSKasa"));
    kasa->menuAction()->setObjectName(QStringLiteral("mnuRSKasa"));
    m_commands.insert(QStringLiteral("mnuRSKasa"), kasa->menuAction());
    QAction *none = kasa->addAction(QStringLiteral("(brak)"));
    none->setObjectName(QStringLiteral("mnuRSKasaElement"));
    none->setProperty("Index", 0);
    none->setEnabled(false);
    named(rs, "mnuRSSep11");
    addItem(rs, QStringLiteral("mnuRSDrukuj"), QStringLiteral("&Drukuj..."));
    named(rs, "mnuRSSep2");
    addItem(rs, QStringLiteral("mnuRSZnajdz"), QStringLiteral("&Znajdź..."));
    addItem(rs, QStringLiteral("mnuRSFiltr"), QStringLiteral("&Filtr..."));
    named(rs, "mnuRSSep3");
    addItem(rs, QStringLiteral("mnuRSSumuj"), QStringLiteral("&Sumuj"))->setCheckable(true);
    named(rs, "mnuRSSep4");
    addItem(rs, QStringLiteral("mnuRSZaznacz"), QStringLiteral("Zaznacz &wiersze"));
    addItem(rs, QStringLiteral("mnuRSKopiuj"), QStringLiteral("&Kopiuj wiersze"));
    named(rs, "mnuRSSep5");
    addItem(rs, QStringLiteral("mnuRSZapisz"), QStringLiteral("Zapisz ustawienia..."));
    // Where a list's popup menu decides which of these items show.
    rs->setSeparatorsCollapsible(true);

    // The commands the frame carries out itself.
    setCommandHandler(QStringLiteral("mnuZakoncz"), [this] { close(); });
    setCommandHandler(QStringLiteral("mnuBazaOtworz"), [this] { openDatabaseCommand(); });
    setCommandHandler(QStringLiteral("mnuNarzZmienUzyt"), [this] { changeUserCommand(); });
    setCommandHandler(QStringLiteral("mnuOknoKaskada"), [this] { m_mdi->cascadeSubWindows(); });
    // Only the icons of the minimised windows are arranged: in a row along
    // the bottom of the work area, the next row above when one is full.
    setCommandHandler(QStringLiteral("mnuOknoUporzadkuj"), [this] {
        const QRect r = m_mdi->viewport()->rect();
        int x = 0;
        int y = r.bottom() + 1;
        int rowHeight = 0;
        for (QMdiSubWindow *s : m_mdi->subWindowList()) {
            if (!s->isMinimized() || !s->isVisible())
                continue;
            const QSize size = s->size();
            if (x > 0 && x + size.width() > r.width()) {
                x = 0;
                y -= rowHeight;
                rowHeight = 0;
            }
            if (rowHeight == 0)
                y -= size.height();
            rowHeight = qMax(rowHeight, size.height());
            s->move(x, y);
            x += size.width();
        }
    });
    auto tile = [this](bool horizontally) {
        const QList<QMdiSubWindow *> list = m_mdi->subWindowList();
        QList<QMdiSubWindow *> shown;
        for (QMdiSubWindow *s : list)
            if (!s->isMinimized() && s->isVisible())
                shown.append(s);
        if (shown.isEmpty())
            return;
        const QRect r = m_mdi->viewport()->rect();
        const int n = int(shown.size());
        for (int i = 0; i < n; ++i) {
            shown[i]->showNormal();
            if (horizontally)
                shown[i]->setGeometry(0, r.height() * i / n, r.width(), r.height() / n);
            else
                shown[i]->setGeometry(r.width() * i / n, 0, r.width() / n, r.height());
        }
    };
    setCommandHandler(QStringLiteral("mnuOknoPoziomo"), [tile] { tile(true); });
    setCommandHandler(QStringLiteral("mnuOknoPionowo"), [tile] { tile(false); });
}

namespace {

// Drawn stand-ins for the commands the style has no picture for.
QIcon drawnIcon(const QString &kind, const QPalette &pal)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = pal.color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.5));
    if (kind == QLatin1String("print")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 2.5, 9, 7)); // paper in
        p.setBrush(pal.color(QPalette::Mid));
        p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2); // body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 14.5, 11, 7)); // paper out
        p.drawLine(QPointF(8.5, 17.5), QPointF(15.5, 17.5));
    } else if (kind == QLatin1String("sum")) {
        QFont f = p.font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString(QChar(0x03A3)));
    } else if (kind == QLatin1String("filter")) {
        p.setBrush(pal.color(QPalette::Mid));
        const QPointF funnel[] = {{3, 4}, {21, 4}, {14, 12}, {14, 20}, {10, 22}, {10, 12}};
        p.drawPolygon(funnel, 6);
    }
    return QIcon(pm);
}

// The freedesktop icon of a command, else the style's picture or a drawn one.
QIcon commandIcon(const QWidget *w, const char *theme, QStyle::StandardPixmap standard, const char *drawn)
{
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(theme));
    if (!themed.isNull())
        return themed;
    if (drawn)
        return drawnIcon(QString::fromLatin1(drawn), w->palette());
    return w->style()->standardIcon(standard);
}

} // namespace

void mdiMenu::buildCoolBar()
{
    m_cool = addToolBar(QStringLiteral("coolMenu"));
    m_cool->setObjectName(QStringLiteral("coolMenu"));
    m_cool->setMovable(false);
    m_cool->setFloatable(false);

    m_tool = new QToolBar(m_cool);
    m_tool->setObjectName(QStringLiteral("toolMenu"));
    m_tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tool->setIconSize(QSize(20, 20));
    struct Button {
        const char *caption;
        const char *tip;
        const char *theme;
        QStyle::StandardPixmap standard;
        const char *drawn;
        const char *command;
    };
    const Button buttons[] = {
        {"Dokumenty", "Dokumenty kasowe", "x-office-document", QStyle::SP_FileIcon, nullptr, "mnuKarKasaDok"},
        {"Raporty", "Raporty kasowe", "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView, nullptr,
         "mnuKarKasaRap"},
        {"Drukuj", "Drukuj...", "document-print", QStyle::SP_CustomBase, "print", "mnuBazaDrukuj"},
        {"Rozrachunki", "Rozrachunki", "mail-send-receive", QStyle::SP_BrowserReload, nullptr, "mnuKarRoz"},
        {"Kontrahenci", "Kontrahenci", "x-office-address-book", QStyle::SP_DirIcon, nullptr, "mnuSloKontrah"},
        {"Sumuj", "Sumuj", "accessories-calculator", QStyle::SP_CustomBase, "sum", "mnuKarSumuj"},
        {"Filtr", "Filtr...", "view-filter", QStyle::SP_CustomBase, "filter", "mnuKarFiltr"},
    };
    // No separators between the buttons: at 800 pixels every one of them
    // stays in sight beside the selectors.
    QAction *kontrahenci = nullptr;
    for (const Button &b : buttons) {
        QAction *a = m_tool->addAction(commandIcon(this, b.theme, b.standard, b.drawn), QString::fromUtf8(b.caption));
        a->setToolTip(QString::fromUtf8(b.tip));
        const QString command = QString::fromLatin1(b.command);
        if (command == QLatin1String("mnuKarSumuj"))
            a->setCheckable(true);
        if (command == QLatin1String("mnuSloKontrah"))
            kontrahenci = a;
        // A button runs its command whatever the state of the menu item.
        connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
    }
    m_cool->addWidget(m_tool);
    // The toolbar band narrows down to the left edge of "Kontrahenci"; the
    // buttons it then cannot show wait behind its arrow.
    m_tool->adjustSize();
    int toolMinimum = m_tool->sizeHint().width();
    if (QWidget *k = m_tool->widgetForAction(kontrahenci)) {
        m_tool->resize(m_tool->sizeHint());
        m_tool->layout()->activate();
        toolMinimum = k->x() + m_tool->style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, m_tool)
                      + m_tool->style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, m_tool) + 4;
    }
    m_bands.append({m_tool, qMin(toolMinimum, m_tool->sizeHint().width()), m_tool->sizeHint().width()});

    auto box = [this](const char *boxName, const char *labName, const QString &caption, const char *comboName,
                      int minimumTwips, int widthTwips, SelectorCombo *&combo) {
        auto *w = new QWidget(m_cool);
        w->setObjectName(QString::fromLatin1(boxName));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(2, 0, twipsX(this, 30), 0);
        l->setSpacing(1);
        auto *lab = new QLabel(caption, w);
        lab->setObjectName(QString::fromLatin1(labName));
        combo = new SelectorCombo(w);
        combo->setObjectName(QString::fromLatin1(comboName));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(1);
        lab->setBuddy(combo);
        l->addWidget(lab);
        l->addWidget(combo);
        m_cool->addSeparator();
        m_cool->addWidget(w);
        const int minimum = twipsX(this, minimumTwips);
        m_bands.append({w, minimum, qMax(minimum, twipsX(this, widthTwips))});
    };
    // The database and register bands start wide enough for their names and
    // narrow down to the designed minimum; the month band always shows a whole
    // month ("12.2024").
    box("pboxBaza", "labBaza", QStringLiteral("Baza"), "cmbBaza", 1395, 2400, m_cmbBaza);
    box("pboxDzial", "labRejestr", QStringLiteral("Rejestr"), "cmbKasaRejestr", 795, 2400, m_cmbRejestr);
    // The register band keeps room for the registers' whole names: refitted
    // whenever the list of registers changes.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_cmbRejestr->model(), signal, this, [this] { fitBands(); });
    connect(m_cmbRejestr->model(), &QAbstractItemModel::modelReset, this, [this] { fitBands(); });
    connect(m_cmbRejestr->model(), &QAbstractItemModel::dataChanged, this, [this] { fitBands(); });
    {
        QComboBox probe;
        probe.addItem(QStringLiteral("12.2024"));
        probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        const int month = (probe.sizeHint().width() + 2 + twipsX(this, 30)) * 1440 / logicalDpiX() + 15;
        box("pboxMiesiac", "labMiesiac", QStringLiteral("Miesiąc"), "cmbOkres", qMax(1005, month), qMax(1200, month),
            m_cmbOkres);
    }
    m_cool->addSeparator();
    m_probar = new QProgressBar(m_cool);
    m_probar->setObjectName(QStringLiteral("Probar"));
    m_probar->setTextVisible(false);
    m_probar->setValue(0);
    m_cool->addWidget(m_probar);
    m_bands.append({m_probar, twipsX(this, 495), twipsX(this, 1200)});
    fitBands();
}

void mdiMenu::restoreBands()
{
    QList<QWidget *> widgets;
    for (const Band &b : m_bands)
        widgets << b.widget;
    const QList<int> stored = BarsStoredWidths(widgets, ProgramTitle());
    // The toolbar always shows as many of its buttons as fit; the other bands
    // take their stored widths when there is room.
    for (int i = 1; i < qMin(stored.size(), m_bands.size()); ++i)
        if (stored[i] > 0)
            m_bands[i].preferred = qMax(m_bands[i].minimum, stored[i]);
    fitBands();
}

void mdiMenu::saveBands()
{
    QList<QWidget *> widgets;
    for (const Band &b : m_bands)
        widgets << b.widget;
    BarsSaveWidth(widgets, ProgramTitle());
}

void mdiMenu::fitBands()
{
    if (!m_cool || m_bands.isEmpty() || m_fitting)
        return;
    m_fitting = true;
    // What the bar itself takes besides its bands: margins, separators, spacing.
    QLayout *layout = m_cool->layout();
    layout->invalidate();
    int bands = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        for (const Band &b : m_bands)
            if (item->widget() == b.widget)
                bands += item->sizeHint().width();
    }
    const int overhead = qMax(0, layout->sizeHint().width() - bands) + 2;
    int free = qMax(width(), 1) - overhead;
    QList<int> w;
    for (const Band &b : m_bands) {
        w << b.minimum;
        free -= b.minimum;
    }
    // The register band shows the whole name of every register (up to its
    // starting width): the toolbar's last buttons wait behind its arrow first.
    {
        QFontMetrics fm = m_cmbRejestr->fontMetrics();
        int text = 0;
        for (int i = 0; i < m_cmbRejestr->count(); ++i)
            text = qMax(text, fm.horizontalAdvance(m_cmbRejestr->itemText(i)));
        QStyleOptionComboBox opt;
        opt.initFrom(m_cmbRejestr);
        const QSize combo =
            m_cmbRejestr->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, fm.height()), m_cmbRejestr);
        const QMargins margins = m_bands[2].widget->layout()->contentsMargins();
        const int need = qMin(m_bands[2].preferred, combo.width() + margins.left() + margins.right());
        if (text > 0 && need > w[2]) {
            free -= need - w[2];
            w[2] = need;
        }
    }
    // Extra room goes first to the whole toolbar (every main command in
    // sight), then to the database and register bands up to the database
    // band's designed width, then to the progress bar, and last to the
    // selectors up to their starting width.
    const int designed = twipsX(this, 1695);
    const QList<QPair<int, int>> stages = {{0, m_bands[0].preferred},
                                           {1, designed},
                                           {2, designed},
                                           {4, m_bands[4].preferred},
                                           {3, m_bands[3].preferred},
                                           {1, m_bands[1].preferred},
                                           {2, m_bands[2].preferred}};
    for (const auto &[i, target] : stages) {
        if (free <= 0)
            break;
        const int add = qBound(0, qMin(target, m_bands[i].preferred) - w[i], free);
        w[i] += add;
        free -= add;
    }
    m_tool->setFixedWidth(w[0]);
    if (w[0] < m_bands[0].preferred) {
        // The toolbar shows whole buttons only: the room left after its last
        // shown button goes to the database and register bands.
        m_tool->layout()->activate();
        int used = 0;
        for (QAction *a : m_tool->actions())
            if (QWidget *b = m_tool->widgetForAction(a); b && b->isVisibleTo(m_tool) && !a->isSeparator())
                used = qMax(used, b->geometry().right() + 1);
        used += m_tool->style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, m_tool)
                + 2 * m_tool->style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, m_tool) + 8;
        // Nothing is spare when the shown buttons already need more than the band has.
        int spare = qMax(0, w[0] - qMax(used, m_bands[0].minimum));
        for (int i : {1, 2}) {
            const int add = qBound(0, m_bands[i].preferred - w[i], spare);
            w[i] += add;
            w[0] -= add;
            spare -= add;
        }
    }
    for (int i = 0; i < m_bands.size(); ++i)
        m_bands[i].widget->setFixedWidth(w[i]);
    m_fitting = false;
}

int mdiMenu::panelWidth(int panel)
{
    static const int twips[] = {0, 0, 1005, 2010, 600, 510, 510, 510};
    return panel >= 2 && panel <= 7 ? qRound(twips[panel] / 15.0) : 0;
}

void mdiMenu::buildStatusBar()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusMenu"));
    sb->setSizeGripEnabled(true);
    for (int i = 1; i <= 7; ++i) {
        auto *l = new QLabel(sb);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Stored names (a filter's, the user's) are shown as they are, never as markup.
        l->setTextFormat(Qt::PlainText);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setContentsMargins(3, 0, 3, 0);
        if (i == 1) {
            sb->addWidget(l, 1);
        } else {
            l->setMinimumWidth(panelWidth(i) * l->logicalDpiX() / 96);
            if (i >= 4)
                l->setAlignment(Qt::AlignCenter);
            sb->addPermanentWidget(l);
        }
        l->installEventFilter(this);
        m_panels.append(l);
    }
    m_panels[3]->setText(QStringLiteral("FILTR"));
    m_panels[3]->setEnabled(false);
    m_panels[4]->setText(QStringLiteral("CAPS"));
    m_panels[5]->setText(QStringLiteral("NUM"));
    m_panels[6]->setText(QStringLiteral("INS"));
    m_keyTimer = new QTimer(this);
    m_keyTimer->setInterval(250);
    connect(m_keyTimer, &QTimer::timeout, this, [this] { updateKeyPanels(); });
    m_keyTimer->start();
    updateKeyPanels();
}

void mdiMenu::updateKeyPanels()
{
    m_panels[4]->setEnabled(desktop().keyState(KeyState::CapsLock));
    m_panels[5]->setEnabled(desktop().keyState(KeyState::NumLock));
    m_panels[6]->setEnabled(desktop().keyState(KeyState::Insert));
}

QLabel *mdiMenu::statusPanel(int i) const { return i >= 1 && i <= m_panels.size() ? m_panels.at(i - 1) : nullptr; }

QAction *mdiMenu::command(const QString &name) const { return m_commands.value(name); }

QAction *mdiMenu::toolButton(const QString &tooltip) const
{
    for (QAction *a : m_tool->actions())
        if (!a->isSeparator() && a->toolTip() == tooltip)
            return a;
    return nullptr;
}

void mdiMenu::setCommandHandler(const QString &name, std::function<void()> fn)
{
    m_handlers.insert(name, std::move(fn));
}

void mdiMenu::runCommand(const QString &name)
{
    const auto it = m_handlers.constFind(name);
    if (it != m_handlers.constEnd() && *it) {
        (*it)();
        return;
    }
    unlinked(name);
}

void mdiMenu::unlinked(const QString &name)
{
    QAction *a = command(name);
    const QString caption = a ? plainCaption(a->text()) : name;
    // Every command is linked when the program starts: one without its
    // handler is the program's fault, reported as such.
    ErrorReport(QStringLiteral("mdiMenu:") + name,
                Error(ErrNo::General, ProductName(),
                      QStringLiteral("Polecenie „") + caption
                          + QStringLiteral("” nie zostało powiązane z programem: to błąd programu.")));
}

void mdiMenu::setCommandEnabled(const QString &name, bool on)
{
    if (QAction *a = command(name))
        a->setEnabled(on);
}

void mdiMenu::setToolButtonEnabled(const QString &tooltip, bool on)
{
    if (QAction *a = toolButton(tooltip))
        a->setEnabled(on);
}

QWidget *mdiMenu::activeListWindow()
{
    QMdiSubWindow *sw = m_mdi->activeSubWindow();
    return sw ? sw->widget() : nullptr;
}

void mdiMenu::setFilterIndicator(bool on)
{
    if (QLabel *p = statusPanel(4))
        p->setEnabled(on);
}

void mdiMenu::runRegisterWizard() { runCommand(QStringLiteral("mnuNarzKreRejKasa")); }

void mdiMenu::UstawMenuBaza(bool enable)
{
    for (const char *name :
         {"mnuBazaNazwa", "mnuNarzArchiw", "mnuNarzDefrag", "mnuNarzNapraw", "mnuNarzOdtworz", "mnuNarzZapisz",
          "mnuBazaDrukuj", "mnuBazaUzyt", "mnuBazaZab", "mnuBazaUstawStyl", "mnuKartoteka", "mnuSlownik",
          "mnuParametry", "mnuRaport", "mnuNarzZmienUzyt", "mnuNarzKreRejKasa", "mnuNarzImport", "mnuParRejestr"})
        setCommandEnabled(QString::fromLatin1(name), enable);
    for (QAction *a : m_tool->actions())
        if (!a->isSeparator())
            a->setEnabled(enable);
    // The list buttons and items follow the active list window as well.
    if (enable && !AsListWindow(activeListWindow()))
        KarMenuEnable(false, false);
    m_cmbBaza->setEnabled(enable);
    m_cmbRejestr->setEnabled(enable);
    m_cmbOkres->setEnabled(enable);
}

void mdiMenu::TimerSet(int minutes)
{
    m_refreshMinutes = minutes;
    if (minutes > 0) {
        m_timer->setInterval(60000);
        m_minuteCounter = 0;
        m_timer->start();
    } else {
        m_timer->stop();
    }
}

void mdiMenu::ResolutionSet(const QString &size)
{
    static const struct {
        const char *name;
        int w, h;
    } sizes[] = {{"640x480", 640, 480}, {"800x600", 800, 600}, {"1024x768", 1024, 768}};
    for (const auto &s : sizes) {
        if (size == QLatin1String(s.name)) {
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
            resize(s.w, s.h);
            return;
        }
    }
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void mdiMenu::BazaZmiana(bool force)
{
    const QString target = m_cmbBaza->Value().toString();
    if (!BaseConnected() || target.isEmpty())
        return;
    const QString previous = DaoDatabase() ? DaoDatabase()->path() : QString();
    if (!force && target == previous)
        return;
    BusyCursor busy;
    HandyEntry e = HandyEntryAt(m_cmbBaza->ListIndex());
    // The database open now stays open until the chosen one has opened.
    if (!BaseSwitch(target, e.password, e.readOnly)) {
        // The chosen file did not open (BaseSwitch has said why): the previous one stays.
        m_cmbBaza->setBlockClick(true);
        m_cmbBaza->setValue(previous);
        m_cmbBaza->setBlockClick(false);
        return;
    }
    PrgBaseInit();
    BaseChangeBroadcast();
    SetCurrentUser(HandyEntryAt(m_cmbBaza->ListIndex()).userKey);
}

void mdiMenu::BaseChangeBroadcast()
{
    for (QWidget *w : LoadedWindowList()) {
        if (w == this)
            continue;
        const QString name = w->objectName();
        const QString three = name.left(3);
        if (three == QLatin1String("kar") || three == QLatin1String("slo") || three == QLatin1String("dok")
            || three == QLatin1String("daj") || three == QLatin1String("wyk")
            || name.left(9) == QLatin1String("dlgParRej")) {
            if (auto *b = dynamic_cast<BaseChangeable *>(w))
                b->BaseChange();
        }
    }
}

void mdiMenu::MonthChangeBroadcast()
{
    for (QWidget *w : LoadedWindowList()) {
        const QString tag = TagOf(w);
        if (tag != QLatin1String("kartoteka") && tag != QLatin1String("bilans"))
            continue;
        try {
            if (auto *m = dynamic_cast<MonthChangeable *>(w))
                m->MonthChange();
        } catch (const Error &e) {
            // Each list reads its month on its own: one that fails is told, the others go on.
            ErrorReport(w->windowTitle() + QStringLiteral(":MonthChange"), e);
        } catch (...) {
            // Harmless to the others: a window's own fault that is no error of
            // the file stays in that window, and the other lists follow the month.
        }
    }
}

void mdiMenu::GridRefreshAll()
{
    for (QWidget *w : LoadedWindowList()) {
        const QString three = w->objectName().left(3);
        if (three != QLatin1String("kar") && three != QLatin1String("daj"))
            continue;
        try {
            if (auto *g = dynamic_cast<GridRefreshable *>(w))
                g->GridRefresh();
        } catch (...) {
            // Harmless: the grid's look (fonts, colours) from the options; no data is read.
        }
    }
    QCoreApplication::processEvents();
}

void mdiMenu::cmbOkres_Click()
{
    if (!BaseConnected())
        return;
    OdczytMiesiac();
    MonthChangeBroadcast();
}

void mdiMenu::cmbKasaRejestr_Click()
{
    if (!BaseConnected())
        return;
    try {
        PrgRejestrChange();
    } catch (const Error &e) {
        ErrorReport(windowTitle() + QStringLiteral(":cmbKasaRejestr_Click"), e);
    }
}

void mdiMenu::StartOkno()
{
    if (!BaseConnected())
        return;
    const QString okno = RegValueRead(ProgramKey(), QStringLiteral("Okno start"), QString());
    QString command;
    if (okno == QLatin1String("Lumo"))
        command = QStringLiteral("mnuKarKasaDok");
    else if (okno == QLatin1String("Raport"))
        command = QStringLiteral("mnuKarKasaRap");
    else if (okno == QLatin1String("Kontrahenci"))
        command = QStringLiteral("mnuSloKontrah");
    if (!command.isEmpty()) {
        try {
            runCommand(command);
        } catch (const Error &e) {
            // The window chosen to open at start: its failure is told, the program goes on.
            ErrorReport(windowTitle() + QStringLiteral(":StartOkno"), e);
        }
    }
}

void mdiMenu::setStatusText(const QString &text) { m_panels[0]->setText(text); }

void mdiMenu::setWaitText(const QString &text)
{
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
    // Painted now: a wait runs no event loop that would paint it later.
    statusBar()->repaint();
}

void mdiMenu::setUserStatus(const QString &text)
{
    m_panels[1]->setText(text);
    m_panels[1]->adjustSize();
}

void mdiMenu::StoreChoices()
{
    if (m_choicesStored)
        return;
    m_choicesStored = true;
    RegParProgSave(QStringLiteral("Baza"), m_cmbBaza->Text());
    RegParProgSave(QStringLiteral("Rejestr kasowy"), QString::number(KasaRejestr().indrka));
    RegParProgSave(QStringLiteral("Miesiac"), QString::number(OkresBiezacy().miesiac));
    RegParProgSave(QStringLiteral("Rok"), QString::number(OkresBiezacy().rok));
    RegParProgSaveAll();
}

void mdiMenu::closeEvent(QCloseEvent *e)
{
    StoreChoices();
    saveBands();
    e->accept();
}

void mdiMenu::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    fitBands();
    if (isMaximized())
        setStatusText(QStringLiteral(" "));
}

void mdiMenu::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // A display without a window manager leaves a "maximised" window at its
    // first size: give it the screen a moment later.
    QTimer::singleShot(500, this, [this] { fillScreenWhenNotMaximised(); });
}

void mdiMenu::fillScreenWhenNotMaximised()
{
    if (!isMaximized() || !isVisible())
        return;
    QScreen *s = screen();
    if (!s)
        return;
    const QRect avail = s->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.width() >= avail.width() - 16 && frame.height() >= avail.height() - 48)
        return;
    setGeometry(avail);
}

void mdiMenu::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Back from a window of its own (a card, an editor, a dialog): the
        // list commands follow the child window that is current again.
        QMdiSubWindow *sw = m_mdi->currentSubWindow();
        QWidget *now = sw ? sw->widget() : nullptr;
        QWidget *before = m_activeChild;
        m_activeChild = now;
        ListWindowActivationChanged(before, now);
        return;
    }
    if (e->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        // Free-floating pickers disappear with the frame; restoring does not bring them back.
        BusyCursor busy;
        for (QWidget *w : LoadedWindowList())
            if (w != this && w->objectName().contains(QLatin1String("daj")))
                w->hide();
    } else if (isMaximized()) {
        setStatusText(QStringLiteral(" "));
    }
}

bool mdiMenu::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == statusPanel(2))
            runCommand(QStringLiteral("mnuNarzZmienUzyt"));
        else if (o == statusPanel(4) && command(QStringLiteral("mnuKarFiltr"))->isEnabled())
            runCommand(QStringLiteral("mnuKarFiltr"));
    }
    return QMainWindow::eventFilter(o, e);
}

void mdiMenu::openDatabaseCommand()
{
    if (HandyListAdd(m_cmbBaza))
        BazaZmiana(true);
}

void mdiMenu::changeUserCommand()
{
    // The user logs in on the list (its own clicks are actions of their
    // own); the windows stay open until the user chosen and his rights have
    // been read, so that a change refused (another station holding the
    // file) leaves the user before and every window as they were.
    Database *db = DaoDatabase();
    QString key;
    if (!db || !BaseLogin(db, key, false) || key.isEmpty())
        return;
    std::optional<CurrentUser> chosen;
    std::optional<Error> failed;
    {
        // One wait, said as the login's; it ends before any message.
        DatabaseAction action(BusyVerb::Login);
        try {
            chosen = BaseReadUser(*db, key);
        } catch (const Error &e) {
            failed = e;
        }
    }
    if (failed) {
        ErrorReport(QStringLiteral("mdiMenu:mnuNarzZmienUzyt"), *failed);
        return;
    }
    if (!FormCloseAll())
        return;
    HandySetUser(m_cmbBaza->ListIndex(), key);
    if (chosen)
        BaseApplyUser(*chosen);
    else
        SetCurrentUser(key); // gone meanwhile: no user, as for any unknown key
}

} // namespace lumo
