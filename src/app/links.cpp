#include "app/links.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "app/mdiMenu.h"
#include "core/apperror.h"
#include "core/database.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/programsettings.h"
#include "platform/desktop.h"

#include <algorithm>

#if __has_include("core/login.h")
#include "core/login.h"
#include "core/mainhooks.h"
#define LUMO_HAVE_LOGIN 1
#else
#define LUMO_HAVE_LOGIN 0
#endif

#if __has_include("registers/numbering.h")
#include "registers/numbering.h"
#define LUMO_HAVE_NUMBERING 1
#else
#define LUMO_HAVE_NUMBERING 0
#endif

#if LUMO_HAVE_CONTROLS
#include "controls/formhelpers.h"
#endif

namespace lumo {

// ---- combos ---------------------------------------------------------------

#if LUMO_HAVE_CONTROLS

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

#else

SelectorCombo::SelectorCombo(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this](int) {
        if (click)
            click();
    });
}

QVariant SelectorCombo::Value() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void SelectorCombo::choose(int index)
{
    setCurrentIndex(index);
    if (!m_block && click)
        click();
}

void SelectorCombo::setValue(const QVariant &v)
{
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i)
        if (!v.isNull() && itemData(i).toString() == v.toString())
            found = i;
    choose(found);
}

void SelectorCombo::setText(const QString &t) { choose(t.isEmpty() ? -1 : findText(t, Qt::MatchExactly)); }

void SelectorCombo::AddEntry(const QVariant &value, const QString &text) { addItem(text, value); }

bool SelectorCombo::Exists(const QVariant &value) const
{
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toString() == value.toString())
            return true;
    return false;
}

void OnComboClick(SelectorCombo *combo, QObject *context, const std::function<void()> &fn)
{
    QPointer<QObject> ctx(context);
    combo->click = [ctx, fn] {
        if (ctx)
            fn();
    };
}

void ComboBindSql(SelectorCombo *combo, const QString &sql, const QString &slownik)
{
    if (!slownik.isEmpty())
        combo->setProperty("Slownik", slownik);
    if (!sql.isEmpty())
        combo->setProperty("sql", sql);
    const QString source = combo->property("sql").toString();
    Database *db = DaoDatabase();
    if (source.isEmpty() || !db)
        return;
    const QVariant keep = combo->Value();
    Statement st(*db, source);
    QList<QPair<QVariant, QString>> rows;
    while (st.step())
        rows.append({st.value(0), st.value(1).toString()});
    combo->Clear();
    for (const auto &r : rows)
        combo->AddEntry(r.first, r.second);
    combo->setValue(keep);
}

#endif

// ---- windows --------------------------------------------------------------

namespace {
#if LUMO_HAVE_CONTROLS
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
#else
QList<QPointer<QWidget>> g_loaded;
#endif

#if LUMO_HAVE_LOGIN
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
#if LUMO_HAVE_CONTROLS
        return FormCloseAll();
#else
        return true;
#endif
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
#else
QString g_userKey;
#endif
} // namespace

void LinkMainWindow(mdiMenu *w)
{
#if LUMO_HAVE_CONTROLS
    if (w) {
        RegisterWindow(w);
        g_frame = std::make_unique<FrameAdapter>(w);
        setMainFrame(g_frame.get());
    } else {
        setMainFrame(nullptr);
        g_frame.reset();
    }
#else
    if (w)
        RegisterLoadedWindow(w);
#endif
#if LUMO_HAVE_LOGIN
    if (w) {
        g_hooks = std::make_unique<HooksAdapter>(w);
        setMainHooks(g_hooks.get());
    } else {
        setMainHooks(nullptr);
        g_hooks.reset();
    }
#endif
}

QList<QWidget *> LoadedWindowList()
{
#if LUMO_HAVE_CONTROLS
    return LoadedWindows();
#else
    QList<QWidget *> out;
    for (const QPointer<QWidget> &p : g_loaded)
        if (p)
            out.append(p);
    return out;
#endif
}

QString TagOf(const QWidget *w) { return w ? w->property("Tag").toString() : QString(); }

void RegisterLoadedWindow(QWidget *w)
{
#if LUMO_HAVE_CONTROLS
    RegisterWindow(w);
#else
    for (const QPointer<QWidget> &p : g_loaded)
        if (p == w)
            return;
    g_loaded.erase(std::remove_if(g_loaded.begin(), g_loaded.end(),
                                  [](const QPointer<QWidget> &p) { return p.isNull(); }),
                   g_loaded.end());
    g_loaded.append(w);
#endif
}

// ---- the current user -----------------------------------------------------

void SetCurrentUser(const QString &userKey)
{
#if LUMO_HAVE_LOGIN
    if (DaoDatabase())
        BaseSetUser(DaoDatabase(), userKey);
    else
        PrgSetUser();
#else
    g_userKey = userKey;
    if (mdiMenu *m = MainWindow())
        m->setUserStatus(userKey.isEmpty() ? QString() : userKey + QLatin1Char(' '));
    if (DaoDatabase()) {
        KasaRejestrWczytaj();
        PrgSetUserRejestr();
    }
    PrgSetUser();
#endif
}

QString CurrentUserKey()
{
#if LUMO_HAVE_LOGIN
    return BaseUser().key;
#else
    return g_userKey;
#endif
}

QString CurrentUserLevel()
{
#if LUMO_HAVE_LOGIN
    return BaseUser().level;
#else
    return QStringLiteral("E+W");
#endif
}

bool CurrentUserReadOnly(const QString &objectKey, qint32 objectId)
{
#if LUMO_HAVE_LOGIN
    return UserReadOnly(objectKey, objectId);
#else
    Q_UNUSED(objectKey);
    Q_UNUSED(objectId);
    return false;
#endif
}

bool LoginUser(QString &userKey)
{
#if LUMO_HAVE_LOGIN
    return DaoDatabase() && BaseLogin(DaoDatabase(), userKey, true);
#else
    Q_UNUSED(userKey);
    return false;
#endif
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
#if LUMO_HAVE_NUMBERING
    NumerSzablon s;
    return NumerSzablonOdczyt(*db, QStringLiteral("swrka"), key, s);
#else
    const QVariant t = db->scalar(QStringLiteral("SELECT NumSzablon FROM swrka WHERE indrka = ?"),
                                  {QVariant(key.toLongLong())});
    return !t.isNull() && !t.toString().isEmpty();
#endif
}

void ComboUserExcludeRegisters(SelectorCombo *combo)
{
    // The registers hidden from the user are left out once the record
    // helpers are in the tree; until then every register is listed.
    ComboBindSql(combo, QString(), QString());
}

} // namespace lumo
