#include "controls/documentschange.h"
#include "app/links.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "admin/dlgBazaUzyt.h"
#include "app/bazalista.h"
#include "app/bazalistcombo.h"
#include "app/bazarejestr.h"
#include "app/mdiMenu.h"
#include "admin/maintenance.h"
#include "controls/combohelpers.h"
#include "controls/databasewait.h"
#include "controls/longworkshown.h"
#include "core/longwork.h"
#include "controls/windowopeners.h"
#include "controls/workingcontext.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/programsettings.h"
#include "platform/desktop.h"

#include <algorithm>

#include "core/login.h"
#include "core/mainhooks.h"

#include "contractors/dlgImport.h"
#include "contractors/karSWKON.h"
#include "contractors/SlownikOkno.h"
#include "lists/dlgFiltrUstaw.h"
#include "lists/dlgZnajdz.h"
#include "lists/listcommands.h"
#include "lists/listwindow.h"
#include "engine/registers/numbering.h"
#include "registers/rejestrokna.h"
#include "controls/kvlcombo.h"
#include "lists/listwindow.h"

#include "admin/dlgBazaFirma.h"
#include "admin/dlgBazaWlas.h"
#include "app/workingcontext.h"
#include "cashreports/dlgTestSpojnosci.h"
#include "cashreports/dlgZamMies.h"
#include "cashreports/dokKARAP.h"
#include "cashreports/karKARAP.h"
#include "admin/dlgParPakiet.h"
#include "admin/opcje.h"
#include "app/startup.h"

#include "controls/formhelpers.h"

#include "app/workingcontext.h"
#include "cashdocs/dokKADOK.h"
#include "cashdocs/karKADOK.h"
#include "cashdocs/karKAROZ.h"

#include "reportui/rapIdent.h"
#include "reportui/rapParMargin.h"
#include "reportui/rapParStyl.h"
#include "reportui/rapExport.h"
#include "reportui/reportprint.h"

namespace lumo {

// ---- combos ---------------------------------------------------------------

void OnComboClick(SelectorCombo *combo, QObject *context, const std::function<void()> &fn)
{
    QObject::connect(combo, &KvlCombo::Click, context, fn);
}

void ComboBindSql(SelectorCombo *combo, const QString &sql, const QString &slownik)
{
    if (!slownik.isEmpty())
        combo->setSlownik(slownik);
    if (!sql.isEmpty())
        combo->setSql(sql);
    combo->refresh();
}

// ---- windows --------------------------------------------------------------

namespace {
class FrameAdapter : public MainFrame {
public:
    explicit FrameAdapter(mdiMenu *w) : m_w(w) {}
    QWidget *frameWindow() override { return m_w; }
    bool holdsChild(QWidget *w) override
    {
        for (QMdiSubWindow *s : m_w->mdiArea()->subWindowList())
            if (s->widget() == w)
                return true;
        return false;
    }
    void addChild(QWidget *w) override
    {
        QMdiSubWindow *s = m_w->mdiArea()->addSubWindow(w);
        s->setAttribute(Qt::WA_DeleteOnClose);
        s->setWindowIcon(m_w->windowIcon());
        s->showMaximized();
    }
    void raiseChild(QWidget *w) override
    {
        for (QMdiSubWindow *s : m_w->mdiArea()->subWindowList())
            if (s->widget() == w)
                m_w->mdiArea()->setActiveSubWindow(s);
    }
    void setStatusText(const QString &text) override { m_w->setStatusText(text); }
    void setWaitText(const QString &text) override { m_w->setWaitText(text); }

private:
    mdiMenu *m_w;
};
std::unique_ptr<FrameAdapter> g_frame;

class HooksAdapter : public MainWindowHooks {
public:
    explicit HooksAdapter(mdiMenu *w) : m_w(w) {}
    QWidget *mainWidget() override { return m_w; }
    QString databaseComboText() const override { return m_w->cmbBaza()->Text(); }
    bool databaseEntryReadOnly() const override { return HandyEntryAt(m_w->cmbBaza()->ListIndex()).readOnly; }
    void setCommandEnabled(const QString &name, bool on) override { m_w->setCommandEnabled(name, on); }
    void setListPrintEnabled(bool on) override
    {
        m_w->setCommandEnabled(QStringLiteral("mnuBazaDrukuj"), on);
        m_w->setToolButtonEnabled(QStringLiteral("Drukuj..."), on);
    }
    void setUserStatus(const QString &text) override { m_w->setUserStatus(text); }
    bool closeAllWindows() override { return FormCloseAll(); }
    void reloadUserRegisters() override
    {
        // The register read again also when the user's registers could not
        // be read (none offered then, none current).
        try {
            KasaRejestrWczytaj();
        } catch (...) {
            PrgSetUserRejestr(); // then passed on to the one message
            throw;
        }
        PrgSetUserRejestr();
    }
    void applyProgramRights() override { PrgSetUser(); }

private:
    mdiMenu *m_w;
};
std::unique_ptr<HooksAdapter> g_hooks;

// What the program options apply to the running main window.
class OptionsAdapter : public OpcjeOkno {
public:
    explicit OptionsAdapter(mdiMenu *w) : m_w(w) {}
    void UstawPlikPomocy() override { lumo::UstawPlikPomocy(); }
    void TimerSet(int minutes) override { m_w->TimerSet(minutes); }
    void ResolutionSet(const QString &size) override { m_w->ResolutionSet(size); }
    void GridRefreshAll() override { m_w->GridRefreshAll(); }

private:
    mdiMenu *m_w;
};

// The working context every window reads: the current register and month
// of the main window; a register is chosen through its register combo (the
// usual register change).
class ContextAdapter : public WorkingContext {
public:
    explicit ContextAdapter(mdiMenu *w) : m_w(w) {}
    qint64 registerKey() const override { return KasaRejestr().indrka; }
    QString registerCurrency() const override { return KasaRejestr().waluta; }
    int month() const override { return OkresBiezacy().miesiac; }
    int year() const override { return OkresBiezacy().rok; }
    void chooseRegister(qint64 key) override { m_w->registerCombo()->setValue(key); }
    void reread() override { PrgRejestrChange(); }

private:
    mdiMenu *m_w;
};
std::unique_ptr<ContextAdapter> g_context;

// The current database of the maintenance commands: the database box.
class MaintenanceAdapter : public MaintenanceHost {
public:
    explicit MaintenanceAdapter(mdiMenu *w) : m_w(w) {}
    int currentIndex() const override { return m_w->cmbBaza()->ListIndex(); }
    QString currentPath() const override { return m_w->cmbBaza()->Value().toString(); }
    void renamed(const QString &oldEntry, const QString &newEntry, const QString &newPath) override
    {
        KvlComboBaseListHost host(m_w->cmbBaza());
        host.comboSetBlockClick(true); // the same database, under its new name: no switch
        BaseListRenamed(host, oldEntry, newEntry, newPath);
        host.comboSetBlockClick(false);
    }

private:
    mdiMenu *m_w;
};
std::unique_ptr<OptionsAdapter> g_options;

// Registers the opener of a window unless one is installed already (a test's
// stand-in, or the part itself), so the main window never replaces it.
void defaultOpener(const QString &name, WindowOpener opener)
{
    if (!HasWindowOpener(name))
        setWindowOpener(name, std::move(opener));
}

// The administration's dialogs behind the main window's commands.
void LinkAdminCommands(mdiMenu *w)
{
    if (w) {
        g_options = std::make_unique<OptionsAdapter>(w);
        setOpcjeOkno(g_options.get());
        defaultOpener(QStringLiteral("dlgBazaFirma"), [](const WindowOpenRequest &r) { ShowBazaFirma(r.owner); });
        defaultOpener(QStringLiteral("dlgParPakiet"), [](const WindowOpenRequest &r) { ShowParPakiet(r.owner); });
        defaultOpener(QStringLiteral("dlgBazaWlas"), [w](const WindowOpenRequest &r) {
            ShowBazaWlas(r.owner, [w] {
                KvlComboBaseListHost host(w->cmbBaza());
                ReplicaMenuEnable(host);
            });
        });
    } else {
        setOpcjeOkno(nullptr);
        g_options.reset();
    }
}
// Month closing and the register's consistency test.
void LinkMonthCommands(mdiMenu *w)
{
    if (w) {
        defaultOpener(QStringLiteral("dlgZamMies"), [](const WindowOpenRequest &r) { ShowZamMies(r.owner); });
        defaultOpener(QStringLiteral("dlgTestSpojnosci"),
                      [](const WindowOpenRequest &r) { ShowTestSpojnosci(r.owner); });
        // The cash report list and editor.
        defaultOpener(QStringLiteral("karKARAP"), [](const WindowOpenRequest &r) { ShowKarKARAP(r.owner); });
        defaultOpener(QStringLiteral("dokKARAP"), [](const WindowOpenRequest &r) {
            auto *parent = qobject_cast<QWidget *>(r.args.value(QStringLiteral("KarParent")).value<QObject *>());
            ShowRaportKasowy(r.owner, parent ? parent : r.owner);
        });
    }
}

// The register wizard and the register parameters, and what their saves tell
// the main window: the register lists re-read while the register combo's
// choice is held back, then the working context and the cash lists.
void LinkRegisterCommands(mdiMenu *w)
{
    if (!w) {
        setRejestrZdarzenia({});
        return;
    }
    const auto refreshLists = [w] {
        w->registerCombo()->setBlockClick(true);
        ComboRefreshBySlownik(QStringLiteral("swrka"));
        w->registerCombo()->setBlockClick(false);
    };
    RejestrZdarzenia z;
    z.utworzony = [w, refreshLists] {
        refreshLists();
        try {
            PrgRejestrChange();
        } catch (const Error &e) {
            ErrorReport(QStringLiteral("Kreator rejestrów kasowych:Utwórz"), e);
        }
    };
    z.usuniety = [refreshLists] {
        refreshLists();
        OdczytKasaRejestr();
        RegisterDocumentsChange c;
        c.whole = true;
        BroadcastRegisterDocumentsChanged(c);
    };
    z.zapisany = [refreshLists](qint64 key) {
        refreshLists();
        if (key == KasaRejestr().indrka) {
            try {
                PrgRejestrChange();
            } catch (const Error &e) {
                ErrorReport(QStringLiteral("Parametry rejestru kasowego:Zapisz"), e);
            }
        }
    };
    setRejestrZdarzenia(std::move(z));
    defaultOpener(QStringLiteral("kreRejKasa"), [](const WindowOpenRequest &r) { KreatorRejestrowPokaz(r.owner); });
    defaultOpener(QStringLiteral("dlgParRejKasa"), [](const WindowOpenRequest &r) {
        const qint64 key = r.args.value(QStringLiteral("NumRejestr"), KasaRejestr().indrka).toLongLong();
        ParametryRejestruPokaz(r.owner, key, r.modal);
    });
}

// The print dialog behind the two editors' print after a save (the main
// window calls it itself), the contractor picker of its "Kontrahent"
// parameter and the report dialogs' settings windows. A stand-in installed
// before (a test's recorder) is kept.
void LinkReportCommands(mdiMenu *w)
{
    if (!w)
        return;
    if (!HasWindowOpener(QStringLiteral("rapPrint")))
        InstallReportPrintOpener();
    defaultOpener(QStringLiteral("dajSWKON"), [](const WindowOpenRequest &r) {
        // The chosen contractor goes to the asking window's WpiszSWKON(key, symbol).
        QPointer<QObject> cel = r.args.value(QStringLiteral("Cel")).value<QObject *>();
        WpiszSWKON(r.owner, r.args.value(QStringLiteral("Tekst")).toString(), [cel](const KontrahentWybrany &k) {
            if (cel)
                QMetaObject::invokeMethod(cel, "WpiszSWKON", Q_ARG(qint64, k.indkon), Q_ARG(QString, k.symbol));
        });
    });
    defaultOpener(QStringLiteral("rapParStyl"), [](const WindowOpenRequest &r) { ShowRapParStyl(r.owner); });
    defaultOpener(QStringLiteral("rapParMargin"), [](const WindowOpenRequest &r) { ShowRapParMargin(r.owner); });
    defaultOpener(QStringLiteral("rapIdent"), [](const WindowOpenRequest &r) {
        ShowRapIdent(r.owner, r.args.value(QStringLiteral("Szablony")).toList());
    });
    InstallExportWindows();
}

std::unique_ptr<MaintenanceAdapter> g_maintenance;

// The current database of the maintenance commands (the command table calls
// them through the maintenance interfaces installed at start).
void linkMaintenanceCommands(mdiMenu *w)
{
    g_maintenance = std::make_unique<MaintenanceAdapter>(w);
    setMaintenanceHost(g_maintenance.get());
}
} // namespace

void LinkMainWindow(mdiMenu *w)
{
    if (w) {
        RegisterWindow(w);
        defaultOpener(QStringLiteral("dlgBazaRejestr"), [](const WindowOpenRequest &) { ShowBazaRejestr(); });
        g_frame = std::make_unique<FrameAdapter>(w);
        setMainFrame(g_frame.get());
        g_context = std::make_unique<ContextAdapter>(w);
        setWorkingContext(g_context.get());
        // A save or a read that waits for another station shows it.
        setDatabaseWaitHook(ShowDatabaseWait);
        // ... and Escape pressed in this program stops it, where the
        // platform can tell such a key without an event loop (the line
        // offers it only then).
        setWaitStopProbe(EscapeStopProbe());
        // Long work (a balance walk, a month's closing) shows how far it is
        // and lets the window answer between its slices.
        setLongWorkHook(ShowLongWork);
    } else {
        setLongWorkHook({});
        setDatabaseWaitHook({});
        setWaitStopProbe({});
        setMainFrame(nullptr);
        g_frame.reset();
        setWorkingContext(nullptr);
        g_context.reset();
    }
    if (w) {
        // Find and filter work on the active list window.
        defaultOpener(QStringLiteral("dlgZnajdz"), [](const WindowOpenRequest &r) {
            if (ListWindow *list = ActiveListWindow())
                ShowFindDialog(*list, r.owner);
        });
        defaultOpener(QStringLiteral("dlgFiltrUstaw"), [](const WindowOpenRequest &r) {
            if (ListWindow *list = ActiveListWindow())
                ShowFilterChooser(*list, r.owner);
        });
        // The dictionary windows of the menu "Słownik".
        for (const char *window : {"sloSWGKO", "sloSWOPK", "sloSWWKS", "sloSWDNI", "sloSWFPL", "sloDBOKO"}) {
            const QString name = QString::fromLatin1(window);
            defaultOpener(name, [name](const WindowOpenRequest &r) { SlownikOtworz(name, r.owner); });
        }
        // The contractor list and the import of contractors.
        defaultOpener(QStringLiteral("karSWKON"), [](const WindowOpenRequest &) { FormShowMdi<karSWKON>(); });
        defaultOpener(QStringLiteral("dlgImport"), [](const WindowOpenRequest &r) { ShowImport(r.owner); });
        g_hooks = std::make_unique<HooksAdapter>(w);
        setMainHooks(g_hooks.get());
        // The users dialog (the command reads the logged-in user again after it).
        defaultOpener(QStringLiteral("dlgBazaUzyt"), [](const WindowOpenRequest &r) { ShowBazaUzyt(r.owner); });
        linkMaintenanceCommands(w);
    } else {
        setMainHooks(nullptr);
        g_hooks.reset();
        setMaintenanceHost(nullptr);
        g_maintenance.reset();
    }
    LinkAdminCommands(w);
    LinkMonthCommands(w);
    LinkRegisterCommands(w);
    LinkReportCommands(w);
    // The cash document editor: the current register and the frame's commands.
    if (w) {
        setCommandRunner([w](const QString &name) { w->runCommand(name); });
        // The editor's contractor button shows the contractor picker.
        setKontrahentPicker([](QWidget *owner, qint64 grupa, qint64 indkon, KontrahentWybor chosen) {
            WpiszSWKON(
                owner, QString(),
                [chosen](const KontrahentWybrany &k) {
                    KontrahentDokumentu d;
                    d.indkon = k.indkon;
                    d.nazwa = k.nazwa;
                    d.kod = k.kod;
                    d.miejscowosc = k.miejscowosc;
                    d.ulica = k.ulica;
                    d.nrdomu = k.nrdomu;
                    chosen(d);
                },
                grupa, indkon);
        });
        defaultOpener(QStringLiteral("karKAROZ"), [](const WindowOpenRequest &) {
            FormShowMdi(QStringLiteral("karKAROZ"), [] { return new karKAROZ; });
        });
        setKadokRejestrSprawdz([] { return SprawdzRejestr(); });
        defaultOpener(QStringLiteral("karKADOK"), [](const WindowOpenRequest &r) {
            karKADOK *list = FormShowMdi<karKADOK>();
            if (!list)
                return;
            // The settlements list opens it for a new document of a register.
            if (r.args.contains(QStringLiteral("NumRejestr")))
                list->RejestrChange();
            if (r.args.value(QStringLiteral("Tag")).toString() == QLatin1String("Nowy"))
                list->cmdNowy_Click();
        });
    } else {
        setCommandRunner({});
        setKadokRejestrSprawdz({});
        setKontrahentPicker({});
    }
}

QList<QWidget *> LoadedWindowList() { return LoadedWindows(); }

QString TagOf(const QWidget *w) { return w ? w->property("Tag").toString() : QString(); }

void RegisterLoadedWindow(QWidget *w) { RegisterWindow(w); }

// ---- the current user -----------------------------------------------------

void SetCurrentUser(const QString &userKey)
{
    if (DaoDatabase())
        BaseSetUser(DaoDatabase(), userKey);
    else
        PrgSetUser();
}

QString CurrentUserKey() { return BaseUser().key; }

QString CurrentUserLevel() { return BaseUser().level; }

bool CurrentUserReadOnly(const QString &objectKey, qint32 objectId) { return UserReadOnly(objectKey, objectId); }

bool LoginUser(QString &userKey) { return DaoDatabase() && BaseLogin(DaoDatabase(), userKey, true); }

// ---- handy database list ----------------------------------------------------

namespace {
// The handy list's view of the main window: its database combo, status bar
// and database menus.
class MainBaseListHost : public KvlComboBaseListHost {
public:
    using KvlComboBaseListHost::KvlComboBaseListHost;
    void enableDatabaseMenus() override
    {
        if (mdiMenu *m = MainWindow())
            m->UstawMenuBaza(true);
    }
};
} // namespace

bool HandyListRead(SelectorCombo *cmbBaza)
{
    MainBaseListHost host(cmbBaza);
    return BaseListRead(host);
}

bool HandyListAdd(SelectorCombo *cmbBaza)
{
    MainBaseListHost host(cmbBaza);
    return BaseListAdd(host);
}

bool HandyListCommandLine(SelectorCombo *cmbBaza, const QString &path)
{
    MainBaseListHost host(cmbBaza);
    return BaseListCommandLine(host, path);
}

HandyEntry HandyEntryAt(int index)
{
    const BaseListEntry *e = BazaListaAt(index);
    if (!e)
        return HandyEntry();
    return {e->name, e->path, e->password, e->readOnly, e->userKey};
}

void HandyListReset()
{
    BazaLista().clear();
    BazyKlucze().clear();
}

void HandySetUser(int index, const QString &userKey)
{
    if (BaseListEntry *e = BazaListaAt(index))
        e->userKey = userKey;
}

// ---- registers --------------------------------------------------------------

bool RegisterHasTemplate(const QVariant &key)
{
    Database *db = DaoDatabase();
    if (key.isNull() || !db)
        return false;
    NumerSzablon s;
    return NumerSzablonOdczyt(*db, QStringLiteral("swrka"), key, s);
}

void ComboUserExcludeRegisters(SelectorCombo *combo)
{
    // The registers the database parameters hide from the current user.
    ComboUserExclude(*combo, QStringLiteral("swrka"), QStringLiteral("indrka"));
}

} // namespace lumo
