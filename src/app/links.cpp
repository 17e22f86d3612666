#include "app/links.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "app/bazalista.h"
#include "app/bazalistcombo.h"
#include "app/bazarejestr.h"
#include "app/mdiMenu.h"
#include "controls/combohelpers.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/programsettings.h"
#include "platform/desktop.h"

#include <algorithm>

#include "core/login.h"
#include "core/mainhooks.h"

#include "registers/numbering.h"

#include "controls/formhelpers.h"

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
        s->showMaximized();
    }
    void raiseChild(QWidget *w) override
    {
        for (QMdiSubWindow *s : m_w->mdiArea()->subWindowList())
            if (s->widget() == w)
                m_w->mdiArea()->setActiveSubWindow(s);
    }
    void setStatusText(const QString &text) override { m_w->setStatusText(text); }

private:
    mdiMenu *m_w;
};
std::unique_ptr<FrameAdapter> g_frame;

class HooksAdapter : public MainWindowHooks {
public:
    explicit HooksAdapter(mdiMenu *w) : m_w(w) {}
    QWidget *mainWidget() override { return m_w; }
    QString databaseComboText() const override { return m_w->cmbBaza()->Text(); }
    bool databaseEntryReadOnly() const override
    {
        return HandyEntryAt(m_w->cmbBaza()->ListIndex()).readOnly;
    }
    void setCommandEnabled(const QString &name, bool on) override { m_w->setCommandEnabled(name, on); }
    void setListPrintEnabled(bool on) override
    {
        m_w->setCommandEnabled(QStringLiteral("mnuBazaDrukuj"), on);
        m_w->setToolButtonEnabled(QStringLiteral("Drukuj..."), on);
    }
    void setUserStatus(const QString &text) override { m_w->setUserStatus(text); }
    bool closeAllWindows() override
    {
        return FormCloseAll();
    }
    void reloadUserRegisters() override
    {
        KasaRejestrWczytaj();
        PrgSetUserRejestr();
    }
    void applyProgramRights() override { PrgSetUser(); }

private:
    mdiMenu *m_w;
};
std::unique_ptr<HooksAdapter> g_hooks;
} // namespace

void LinkMainWindow(mdiMenu *w)
{
    if (w) {
        RegisterWindow(w);
        w->setCommandHandler(QStringLiteral("mnuBazaLista"), [] { ShowBazaRejestr(); });
        g_frame = std::make_unique<FrameAdapter>(w);
        setMainFrame(g_frame.get());
    } else {
        setMainFrame(nullptr);
        g_frame.reset();
    }
    if (w) {
        g_hooks = std::make_unique<HooksAdapter>(w);
        setMainHooks(g_hooks.get());
    } else {
        setMainHooks(nullptr);
        g_hooks.reset();
    }
}

QList<QWidget *> LoadedWindowList()
{
    return LoadedWindows();
}

QString TagOf(const QWidget *w) { return w ? w->property("Tag").toString() : QString(); }

void RegisterLoadedWindow(QWidget *w)
{
    RegisterWindow(w);
}

// ---- the current user -----------------------------------------------------

void SetCurrentUser(const QString &userKey)
{
    if (DaoDatabase())
        BaseSetUser(DaoDatabase(), userKey);
    else
        PrgSetUser();
}

QString CurrentUserKey()
{
    return BaseUser().key;
}

QString CurrentUserLevel()
{
    return BaseUser().level;
}

bool CurrentUserReadOnly(const QString &objectKey, qint32 objectId)
{
    return UserReadOnly(objectKey, objectId);
}

bool LoginUser(QString &userKey)
{
    return DaoDatabase() && BaseLogin(DaoDatabase(), userKey, true);
}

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
