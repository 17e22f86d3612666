#include "app/links.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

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
// Until the handy list with its database check is in the tree: entries are
// taken from the stored list when their file exists and they are active; the
// check is an open of the file without a password.

namespace {
QList<HandyEntry> g_handy;

bool FileOpens(const QString &path)
{
    try {
        OpenOptions o;
        o.readOnly = true;
        auto db = Database::open(path, o);
        db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        return true;
    } catch (const Error &) {
        return false;
    }
}

void AddHandy(SelectorCombo *combo, const QString &entryName, const QString &path)
{
    if (!combo->Exists(path)) {
        combo->AddEntry(path, entryName);
        g_handy.append({QFileInfo(path).fileName(), path, QString(), false, QStringLiteral("AD")});
    }
}
} // namespace

bool HandyListRead(SelectorCombo *cmbBaza)
{
    bool result = false;
    QStringList names;
    RegKeyEnum(BasesKey(), names);
    for (const QString &name : names) {
        const QString key = BasesKey() + QLatin1Char('\\') + name;
        const QString path = RegValueRead(key, QStringLiteral("Folder"), QString());
        const QString active = RegValueRead(key, QStringLiteral("Aktywna"), QString());
        if (active != QLatin1String("1") || !QFileInfo::exists(path) || !FileOpens(path))
            continue;
        AddHandy(cmbBaza, name, path);
        cmbBaza->setValue(path);
        result = true;
    }
    const QString remembered = RegParProgRead(QStringLiteral("Baza"), QString());
    if (!remembered.isEmpty()) {
        const int i = cmbBaza->findText(remembered, Qt::MatchExactly);
        if (i >= 0)
            cmbBaza->setText(remembered);
    }
    return result;
}

bool HandyListAdd(SelectorCombo *cmbBaza)
{
    FileRequest r;
    r.title = QStringLiteral("Wskaż bazę danych programu ") + ProgramTitle();
    r.folder = Program().folderBaza;
    r.fileName = QStringLiteral("*.mdb");
    r.filter = QStringLiteral("Baza danych MS Access (*.mdb)");
    r.owner = MainWindow();
    const QString path = desktop().openFile(r);
    if (path.isEmpty() || !FileOpens(path))
        return false;
    const QString name = QFileInfo(path).completeBaseName();
    AddHandy(cmbBaza, name, path);
    cmbBaza->setBlockClick(true);
    cmbBaza->setValue(path);
    cmbBaza->setBlockClick(false);
    if (!BaseConnected()) {
        const HandyEntry e = HandyEntryAt(cmbBaza->ListIndex());
        BaseConnect(path, e.password, e.readOnly, false);
    }
    if (mdiMenu *m = MainWindow())
        m->UstawMenuBaza(true);
    return true;
}

HandyEntry HandyEntryAt(int index)
{
    return index >= 0 && index < g_handy.size() ? g_handy.at(index) : HandyEntry();
}

void HandyListReset() { g_handy.clear(); }

void HandySetUser(int index, const QString &userKey)
{
    if (index >= 0 && index < g_handy.size())
        g_handy[index].userKey = userKey;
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
