// The Qt door: the desktop services on Qt's own dialogs, QDesktopServices,
// QProcess and the keyboard LEDs the kernel shows under /sys/class/leds.
#include "platform/qt/qtdesktop.h"
#include "platform/desktop.h"
#include "platform/mailaddress.h"
#include "platform/qt/desktop_p.h"

#include <QColorDialog>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace lumo {

namespace {

QString shownTitle(const QString &title) { return title.isEmpty() ? Desktop::programTitle() : title; }

QMessageBox::StandardButton standardOf(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::Ok: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Abort: return QMessageBox::Abort;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    case MsgAnswer::Ignore: return QMessageBox::Ignore;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(MsgIcon i)
{
    switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

QString initialPath(const FileRequest &r)
{
    if (r.folder.isEmpty())
        return r.fileName;
    return r.fileName.isEmpty() ? r.folder : QDir(r.folder).filePath(r.fileName);
}

detail::Launcher &launcher()
{
    static detail::Launcher f;
    return f;
}

detail::UrlOpener &urlOpener()
{
    static detail::UrlOpener f;
    return f;
}

bool launch(const QString &program, const QStringList &args, const QString &workDir)
{
    if (launcher())
        return launcher()(program, args, workDir);
    return QProcess::startDetached(program, args, workDir);
}

// How long a mail helper's answer is awaited. xdg-email ends when the mail
// program has the message (exit status 0) or could not hand it over (no mail
// program: 3); with a mail program that was not running yet it may stay
// until that program closes, and then the message is already before the user.
constexpr int MailHelperWaitMs = 20000;

// Runs a mail helper and tells by its exit status whether the mail program
// took the message: a mail is never counted as handed over just because the
// helper started. The window stays drawn meanwhile (no user input is taken);
// a helper still running after the wait holds an open mail program and is
// left to finish on its own.
bool runMailHelper(const QString &program, const QStringList &args)
{
    if (launcher())
        return launcher()(program, args, QString());
    auto *p = new QProcess;
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start(program, args);
    if (!p->waitForStarted(10000)) {
        delete p;
        return false;
    }
    if (p->state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(MailHelperWaitMs, &loop, &QEventLoop::quit);
        if (p->state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (p->state() != QProcess::NotRunning) {
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        return true;
    }
    const bool ok = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    delete p;
    return ok;
}

class QtDesktop final : public Desktop {
public:
    MsgAnswer message(const MessageRequest &r) override
    {
        auto box = detail::buildMessageBox(r);
        box->exec();
        return detail::answerOf(*box, r.buttons);
    }

    bool inputBox(const QString &prompt, const QString &title, QString &text, QWidget *owner) override
    {
        bool ok = false;
        QString answer = QInputDialog::getText(owner, shownTitle(title), prompt, QLineEdit::Normal, text, &ok);
        if (ok)
            text = answer;
        return ok;
    }

    static QString chosen(QFileDialog &d)
    {
        return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
    }

    QString openFile(const FileRequest &r) override
    {
        return chosen(*detail::buildFileDialog(r.owner, r.title, initialPath(r), r.filter, false, false));
    }

    QString saveFile(const FileRequest &r) override
    {
        return chosen(*detail::buildFileDialog(r.owner, r.title, initialPath(r), r.filter, true, false));
    }

    QString browseFolder(const QString &title, const QString &start, QWidget *owner) override
    {
        return chosen(*detail::buildFileDialog(owner, title, start, QString(), false, true));
    }

    QString choosePrinter(const QString &current, QWidget *owner) override
    {
        const QStringList printers = QPrinterInfo::availablePrinterNames();
        if (printers.isEmpty())
            return QString::fromLatin1(PdfPrinter);
        auto dlg = detail::buildPrinterChooser(current, printers, owner);
        if (dlg->exec() != QDialog::Accepted)
            return QString();
        return dlg->findChild<QComboBox *>(QStringLiteral("cboDrukarka"))->currentText();
    }

    bool setupPrinter(QPrinter &printer, int minPage, int maxPage, QWidget *owner) override
    {
        QPrintDialog dlg(&printer, owner);
        dlg.setMinMax(minPage, maxPage);
        dlg.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                       | QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        return dlg.exec() == QDialog::Accepted;
    }

    bool chooseColor(QColor &color, QWidget *owner) override
    {
        QColor c = QColorDialog::getColor(color, owner);
        if (!c.isValid())
            return false;
        color = c;
        return true;
    }

    bool shellOpen(const QString &target) override
    {
        if (target.trimmed().isEmpty())
            return false;
        QUrl url = detail::urlFor(target);
        if (urlOpener())
            return urlOpener()(url);
        // A mail link goes to the mail helper, whose exit status tells
        // whether a mail program took it.
        if (url.scheme() == QLatin1String("mailto"))
            return runMailHelper(QStringLiteral("xdg-email"), {QString::fromLatin1(url.toEncoded())});
        return QDesktopServices::openUrl(url);
    }

    // xdg-open's exit status tells whether a program took the file (0) or
    // none could (3, 4). It may stay until the viewer it started closes, so
    // it is watched, never awaited; the process has no parent, so that a
    // viewer still open when the program ends is left open.
    void openDocument(const QString &path, std::function<void()> failed) override
    {
        const QString file = QFileInfo(path).absoluteFilePath();
        const QString program = QStringLiteral("xdg-open");
        if (launcher()) {
            if (!launcher()(program, {file}, QString()) && failed)
                failed();
            return;
        }
        auto *p = new QProcess;
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(p, &QProcess::finished, p, [p, failed](int code, QProcess::ExitStatus status) {
            p->deleteLater();
            if ((status != QProcess::NormalExit || code != 0) && failed)
                failed();
        });
        QObject::connect(p, &QProcess::errorOccurred, p, [p, failed](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            p->deleteLater();
            if (failed)
                failed();
        });
        p->start(program, {file});
    }

    bool startProgram(const QString &program, const QStringList &args, const QString &workDir) override
    {
        return launch(program, args, workDir);
    }

    bool keyState(KeyState k) override
    {
        if (k == KeyState::Insert)
            return insertMode();
        return detail::ledState(QStringLiteral("/sys/class/leds"), k);
    }

    bool sendMail(const QString &to, const QString &subject, const QString &body,
                  const QStringList &attachments) override
    {
        QStringList args = detail::mailArguments(to, subject, body, attachments);
        if (args.isEmpty())
            return false;
        return runMailHelper(QStringLiteral("xdg-email"), args);
    }

    void setBusy(bool on) override
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }

    void clearBusy() override
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

Desktop &QtDesktopDoor()
{
    static QtDesktop qt;
    return qt;
}

void InstallQtDesktop() { setDefaultDesktop(&QtDesktopDoor()); }

namespace {
class InsertKeyWatcher final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        // Application filters see a key event once per widget it is offered
        // to; only its first stop, the focus widget, counts.
        if (e->type() == QEvent::KeyPress && receiver == QApplication::focusWidget()) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Insert && k->modifiers() == Qt::NoModifier && !k->isAutoRepeat())
                setInsertMode(!insertMode());
        }
        return false;
    }
};
} // namespace

void watchInsertKey()
{
    static QPointer<InsertKeyWatcher> watcher;
    if (!watcher && qApp) {
        watcher = new InsertKeyWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
}

namespace detail {

namespace {
class PolishDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3)
            if (auto *fs = qobject_cast<QFileSystemModel *>(sourceModel()))
                return QLocale().toString(fs->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};
} // namespace

QAbstractProxyModel *makePolishDatesProxy(QObject *parent) { return new PolishDates(parent); }

std::unique_ptr<QFileDialog> buildFileDialog(QWidget *owner, const QString &title, const QString &start,
                                             const QString &filter, bool save, bool folder)
{
    auto d = std::make_unique<QFileDialog>(owner, title, start, filter);
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setProxyModel(makePolishDatesProxy(d.get()));
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (folder) {
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly);
    } else {
        d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    }
    return d;
}

std::unique_ptr<QMessageBox> buildMessageBox(const MessageRequest &r)
{
    auto box = std::make_unique<QMessageBox>(r.owner);
    box->setWindowTitle(shownTitle(r.title));
    box->setIcon(iconOf(r.icon));
    // Messages often carry outside text (file names, error descriptions):
    // never let it turn into markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(r.text);
    const QList<MsgAnswer> answers = buttonAnswers(r.buttons);
    QList<QPushButton *> buttons;
    for (MsgAnswer a : answers)
        buttons << box->addButton(standardOf(a));
    // An out-of-range default falls back to the first button, as it always did.
    int d = r.defaultButton >= 1 && r.defaultButton <= buttons.size() ? r.defaultButton : 1;
    box->setDefaultButton(buttons[d - 1]);
    box->setEscapeButton(box->button(standardOf(escapeAnswer(r.buttons))));
    return box;
}

MsgAnswer answerOf(const QMessageBox &box, MsgButtons buttons)
{
    QAbstractButton *clicked = box.clickedButton();
    if (clicked) {
        const QMessageBox::StandardButton sb = box.standardButton(clicked);
        for (MsgAnswer a : buttonAnswers(buttons))
            if (standardOf(a) == sb)
                return a;
    }
    return escapeAnswer(buttons);
}

std::unique_ptr<QDialog> buildPrinterChooser(const QString &current, const QStringList &printers, QWidget *owner)
{
    auto dlg = std::make_unique<QDialog>(owner);
    dlg->setWindowTitle(QStringLiteral("Wybór drukarki"));
    auto *layout = new QVBoxLayout(dlg.get());
    layout->addWidget(new QLabel(QStringLiteral("Drukarka:"), dlg.get()));
    auto *combo = new QComboBox(dlg.get());
    combo->setObjectName(QStringLiteral("cboDrukarka"));
    combo->addItems(printers);
    combo->addItem(QString::fromLatin1(PdfPrinter));
    int i = combo->findText(current);
    if (i < 0)
        i = combo->findText(QPrinterInfo::defaultPrinterName());
    combo->setCurrentIndex(i < 0 ? 0 : i);
    layout->addWidget(combo);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg.get());
    QObject::connect(bb, &QDialogButtonBox::accepted, dlg.get(), &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, dlg.get(), &QDialog::reject);
    layout->addWidget(bb);
    return dlg;
}

QUrl urlFor(const QString &target)
{
    // A scheme has two letters at least, so "C:" stays a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    const QString t = target.trimmed();
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + t, QUrl::TolerantMode);
    if (scheme.match(t).hasMatch())
        return QUrl(t, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

namespace {

// A path that xdg-email cannot hand on whole to every mail program: its
// hand-over to Thunderbird lists attachments as attachment='a,b' and reads
// backslashes as escapes, so a comma, a quote, a backslash or a control
// character would split the name or end the list.
bool fragileAttachment(const QString &path)
{
    for (QChar c : path)
        if (c == QLatin1Char(',') || c == QLatin1Char('\'') || c == QLatin1Char('\\') || c.unicode() < 32
            || c.unicode() == 127)
            return true;
    return false;
}

QString encodedPart(const QString &text, const QByteArray &keep = QByteArray())
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

} // namespace

QStringList mailArguments(const QString &to, const QString &subject, const QString &body,
                          const QStringList &attachments)
{
    // Arguments go to the program as they are (no shell); every value sits
    // behind its option, and the addresses last. Only plain addresses go:
    // xdg-email would take "mailto:...?attach=..." as the whole message.
    const QStringList addresses = MailAddresses(to);
    for (const QString &address : addresses)
        if (!IsPlainMailAddress(address))
            return {};
    QStringList args{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    QStringList fragile;
    for (const QString &f : attachments) {
        QFileInfo fi(f);
        if (f.isEmpty() || !fi.isFile())
            return {};
        if (fragileAttachment(fi.absoluteFilePath()))
            fragile << fi.absoluteFilePath();
        else
            args << QStringLiteral("--attach") << fi.absoluteFilePath();
    }
    if (fragile.isEmpty()) {
        args << addresses;
        return args;
    }
    // Such files go as file: links inside the message's own mailto: link,
    // every character of the name encoded, so that each mail program (and
    // xdg-email's hand-over to Thunderbird, which decodes the link once)
    // meets a link that names the file whole.
    QString link = QStringLiteral("mailto:");
    for (qsizetype i = 0; i < addresses.size(); ++i)
        link += (i ? QStringLiteral(",") : QString()) + encodedPart(addresses[i], "@");
    QChar glue = QLatin1Char('?');
    for (const QString &path : std::as_const(fragile)) {
        const QString fileUrl = QStringLiteral("file://") + encodedPart(path, "/");
        link += glue + QStringLiteral("attach=") + encodedPart(fileUrl);
        glue = QLatin1Char('&');
    }
    args << link;
    return args;
}

bool ledState(const QString &ledsFolder, KeyState k)
{
    QString pattern;
    switch (k) {
    case KeyState::CapsLock: pattern = QStringLiteral("*::capslock"); break;
    case KeyState::NumLock: pattern = QStringLiteral("*::numlock"); break;
    case KeyState::ScrollLock: pattern = QStringLiteral("*::scrolllock"); break;
    case KeyState::Insert: return false;
    }
    const QDir dir(ledsFolder);
    for (const QString &led : dir.entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(dir.filePath(led + QStringLiteral("/brightness")));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

Launcher setLauncher(Launcher f) { return std::exchange(launcher(), std::move(f)); }

UrlOpener setUrlOpener(UrlOpener f) { return std::exchange(urlOpener(), std::move(f)); }

} // namespace detail
} // namespace lumo
