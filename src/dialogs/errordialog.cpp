#include "dialogs/errordialog.h"
#include "core/rowguard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>

#include "core/cp1250.h"
#include "core/inifile.h"
#include "core/programsettings.h"
#include "core/reg.h"
#include "core/settingsstore.h"
#include "core/supportmail.h"
#include "platform/desktop.h"
#include "platform/qt/twips.h"

namespace lumo {

namespace {

const QString kZapiszBledy = QStringLiteral("Zapisz błędy");

// The error mail: what the boxes hold now, with "Error.log" attached.
void sendErrorMail(dlgError &d)
{
    ErrorMailSend({d.ErrorNumberText(), d.ErrorSourceText(), d.ErrorPolskiText(), d.ErrorOpisText()}, ErrorLogPath());
}

dlgError::ErrorMailSender &mailSender()
{
    static dlgError::ErrorMailSender fn = sendErrorMail;
    return fn;
}

dlgError::Terminator &terminator()
{
    static dlgError::Terminator fn = [] { std::_Exit(1); };
    return fn;
}

bool folderWritable(const QString &folder, const QString &file)
{
    QFileInfo dir(folder);
    if (!dir.isDir() || !dir.isWritable())
        return false;
    QFileInfo f(QDir(folder).filePath(file));
    return !f.exists() || f.isWritable();
}

// One line per value: a line break is kept as the two characters "\n".
QString oneLine(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    return s;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder d(QStringDecoder::Utf8);
    const QString unused = d(bytes);
    return !d.hasError();
}

// The section names of the log's text (letter case ignored when compared).
bool hasSection(const QString &text, const QString &name)
{
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1Char('[')))
            continue;
        const int close = line.indexOf(QLatin1Char(']'));
        if (close > 0 && line.mid(1, close - 1).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

dlgError::LogReader defaultLogReader()
{
    return [](const QString &path) -> std::optional<QByteArray> {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    };
}

dlgError::LogReader &logReader()
{
    static dlgError::LogReader fn = defaultLogReader();
    return fn;
}

// Adds one entry to the end of the log. What the log holds already is never
// rewritten: the new entry's bytes go after it, in the encoding the log has
// (UTF-8, or Windows-1250 when its bytes are not UTF-8), with its line ends.
// A log that cannot be read is still appended to; the same-minute numbering
// then cannot see earlier entries, so the entry keeps the minute's plain name.
// A failed write cuts the file back to what it was.
bool writeLogEntry(const QString &path, const QDateTime &now, const QList<std::pair<QString, QString>> &keys)
{
    // Copies of the program sharing the folder take turns on the file.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000))
        return false;

    const bool exists = QFileInfo::exists(path);
    const std::optional<QByteArray> old = exists ? logReader()(path) : std::optional<QByteArray>(QByteArray());
    const QByteArray bytes = old.value_or(QByteArray());
    const bool cp1250 = old && !isUtf8(bytes);
    const QString oldText = cp1250 ? FromCp1250(bytes) : QString::fromUtf8(bytes);
    const QString eol = bytes.contains("\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");

    // One section per error, named by the minute; a second error of the same
    // minute gets its own section rather than overwriting the first.
    const QString base = now.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    QString section = base;
    for (int n = 2; hasSection(oldText, section); ++n)
        section = base + QStringLiteral(" (%1)").arg(n);

    QString entry;
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        entry += eol;
    entry += QLatin1Char('[') + section + QLatin1Char(']') + eol;
    for (const auto &[k, v] : keys)
        entry += k + QLatin1Char('=') + oneLine(v) + eol;
    const QByteArray out = cp1250 ? ToCp1250(entry) : entry.toUtf8();

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const qint64 before = f.size();
    if (f.write(out) != out.size() || !f.flush()) {
        f.resize(before);
        return false;
    }
    return true;
}

} // namespace

QString ErrorSection(const QString &source)
{
    if (source.startsWith(QLatin1String("DAO")))
        return QStringLiteral("DAO");
    if (source == ProductName())
        return QStringLiteral("Program");
    return source;
}

QString ErrorFolder()
{
    const QString pakiet = Program().folderPakiet;
    return pakiet.isEmpty() ? QCoreApplication::applicationDirPath() : pakiet;
}

QString ErrorMsgPath() { return QDir(ErrorFolder()).filePath(QStringLiteral("Errormsg.txt")); }

QString ErrorLogPath()
{
    const QString name = QStringLiteral("Error.log");
    if (folderWritable(ErrorFolder(), name))
        return QDir(ErrorFolder()).filePath(name);
    return QDir(UserDataFolder()).filePath(name);
}

QString HideSecrets(QString text)
{
    static const QRegularExpression re(
        QStringLiteral("\\b(pwd|password|passwd|has[łl]o|(?:re)?key)(\\s*=\\s*)('[^']*'|\"[^\"]*\"|[^;,)\\]\\s]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    text.replace(re, QStringLiteral("\\1\\2***"));
    return text;
}

QString ErrorPolski(const QString &section, long number)
{
    const QString path = ErrorMsgPath();
    if (!QFileInfo(path).isFile())
        return QStringLiteral("Brak dostępu do pliku opisów błędów: ") + QDir::toNativeSeparators(path)
               + QStringLiteral(" - sprawdź czy we wskazanym folderze znaduje się plik Errormsg.txt.");
    QString text;
    try {
        text = IniFile(path).value(section, QString::number(number), QString()).left(3999);
    } catch (...) {
        // Harmless: a description file that cannot be read gives the general text below.
        text.clear();
    }
    if (!text.isEmpty())
        return text;
    QString head = section == QLatin1String("DAO") ? QStringLiteral("Błąd dostępu lub przetwarzania danych. ")
                                                   : QStringLiteral("Błąd programu. ");
    return head
           + QStringLiteral("Jeżeli nie jesteś w stanie określić przyczyny błędu wyślij informację o "
                            "okolicznościach jego występowania na adres: ")
           + ErrorReportAddress() + QStringLiteral("\r\n")
           + QStringLiteral(" Do poczty załącz plik dziennika błędów: Error.log.");
}

// ---- the dialog ----------------------------------------------------------

dlgError::dlgError(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("dlgError"));
    setWindowTitle(QStringLiteral("Błąd programu"));
    setModal(true);

    auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    txtErrorPolski = named(new QPlainTextEdit(this), "txtErrorPolski");
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdPrzerwij = named(new QPushButton(QStringLiteral("&Przerwij"), this), "cmdPrzerwij");
    cmdSzczegol = named(new QPushButton(QStringLiteral("&Szczegóły"), this), "cmdSzczegol");
    cmdWyslij = named(new QPushButton(QStringLiteral("&Wyślij..."), this), "cmdWyslij");
    cbrejestr = named(new QCheckBox(QStringLiteral("Zapisuj błędy do pliku"), this), "cbrejestr");
    labErrorNumber = named(new QLabel(QStringLiteral("Nr błędu"), this), "labErrorNumber");
    txtErrorNumber = named(new QLineEdit(this), "txtErrorNumber");
    labErrorSource = named(new QLabel(QStringLiteral("Źródło błędu"), this), "labErrorSource");
    txtErrorSource = named(new QLineEdit(this), "txtErrorSource");
    txtErrorOpis = named(new QPlainTextEdit(this), "txtErrorOpis");

    for (QLineEdit *e : {txtErrorNumber, txtErrorSource}) {
        e->setReadOnly(true);
        e->setEnabled(false);
    }
    txtErrorOpis->setReadOnly(true);
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    for (QPushButton *b : {cmdPrzerwij, cmdSzczegol, cmdWyslij})
        b->setAutoDefault(false);

    placeAt(txtErrorPolski, 195, 225, 5175, 1410);
    placeAt(cmdOK, 5580, 225, 1035, 345);
    placeAt(cmdPrzerwij, 5580, 690, 1035, 345);
    placeAt(cmdSzczegol, 5580, 1290, 1035, 345);
    placeAt(cmdWyslij, 5580, 3660, 1035, 345);
    placeAt(cbrejestr, 195, 1965, 2835, 255);
    placeAt(labErrorNumber, 3495, 1980, 900, 255);
    placeAt(txtErrorNumber, 4425, 1935, 945, 315);
    placeAt(labErrorSource, 2025, 2475, 1150, 255);
    placeAt(txtErrorSource, 3225, 2400, 2145, 315);
    placeAt(txtErrorOpis, 195, 2940, 5175, 1065);

    txtErrorPolski->setAccessibleName(QStringLiteral("Opis błędu"));
    txtErrorOpis->setAccessibleName(QStringLiteral("Opis błędu podany przez źródło"));
    labErrorNumber->setBuddy(txtErrorNumber);
    labErrorSource->setBuddy(txtErrorSource);

    // What lies below the first height is shown with the details, never cut off by the window's edge.
    for (QWidget *w : std::initializer_list<QWidget *>{labErrorNumber, txtErrorNumber, labErrorSource, txtErrorSource,
                                                       txtErrorOpis, cbrejestr, cmdWyslij})
        w->setVisible(false);

    // The first height shows the explanation and the first three buttons only.
    setFixedSize(tw(6810), tw(1875));

    connect(cmdOK, &QPushButton::clicked, this, &dlgError::cmdOK_Click);
    connect(cmdPrzerwij, &QPushButton::clicked, this, &dlgError::cmdPrzerwij_Click);
    connect(cmdSzczegol, &QPushButton::clicked, this, &dlgError::cmdSzczegol_Click);
    connect(cmdWyslij, &QPushButton::clicked, this, &dlgError::cmdWyslij_Click);
}

int dlgError::tw(int twips) const { return TwipsToPixelsY(this, twips); }

void dlgError::placeAt(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsToPixelsX(this, left), tw(top), TwipsToPixelsX(this, width), tw(height));
}

void dlgError::Fill(const QString &label, const AppError &e)
{
    const QString safeLabel = HideSecrets(label);
    txtErrorOpis->setPlainText(HideSecrets(e.description) + QStringLiteral(" [") + safeLabel + QStringLiteral("]"));
    txtErrorNumber->setText(QString::number(e.number));
    txtErrorSource->setText(e.source);
    setWindowTitle(QStringLiteral("Błąd programu"));
    errFunkcja = safeLabel;
    txtErrorPolski->setPlainText(ErrorPolski(ErrorSection(e.source), e.number));
    cbrejestr->setChecked(RegProgKeyRead(kZapiszBledy, QStringLiteral("0")) == QLatin1String("1"));
}

QString dlgError::ErrorNumberText() const { return txtErrorNumber->text(); }
QString dlgError::ErrorSourceText() const { return txtErrorSource->text(); }
QString dlgError::ErrorPolskiText() const { return txtErrorPolski->toPlainText(); }
QString dlgError::ErrorOpisText() const { return txtErrorOpis->toPlainText(); }

void dlgError::cmdOK_Click() { accept(); }

void dlgError::cmdPrzerwij_Click()
{
    MessageRequest q;
    q.text = QStringLiteral("Nastąpi przerwanie działania programu. Wszystkie niezapisane dane zostaną "
                            "utracone. Kontynuować?");
    q.title = ProgramTitle();
    q.buttons = MsgButtons::YesNo;
    q.icon = MsgIcon::Question;
    q.defaultButton = 2;
    q.owner = this;
    if (desktop().message(q) == MsgAnswer::Yes)
        terminator()(); // nothing is unloaded: no setting, no log entry
}

void dlgError::cmdSzczegol_Click()
{
    for (QWidget *w : std::initializer_list<QWidget *>{labErrorNumber, labErrorSource, txtErrorNumber, txtErrorOpis,
                                                       txtErrorSource, cbrejestr, cmdWyslij})
        w->setVisible(true);
    setFixedSize(width(), tw(4740));
    cmdSzczegol->setEnabled(false);
}

void dlgError::cmdWyslij_Click()
{
    if (mailSender())
        mailSender()(*this);
}

dlgError::ErrorMailSender dlgError::setErrorMailSender(ErrorMailSender fn)
{
    ErrorMailSender old = std::move(mailSender());
    mailSender() = fn ? std::move(fn) : ErrorMailSender(sendErrorMail);
    return old;
}

dlgError::LogReader dlgError::setLogReader(LogReader fn)
{
    LogReader old = std::move(logReader());
    logReader() = fn ? std::move(fn) : defaultLogReader();
    return old;
}

dlgError::Terminator dlgError::setTerminator(Terminator fn)
{
    Terminator old = std::move(terminator());
    terminator() = fn ? std::move(fn) : Terminator([] { std::_Exit(1); });
    return old;
}

void dlgError::done(int r)
{
    Unload();
    QDialog::done(r);
}

// OK, Escape and the close box all end here; errors are ignored.
void dlgError::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    try {
        RegProgKeySave(kZapiszBledy, cbrejestr->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (...) {
        // Harmless: the error window's own choice, not kept; it cannot report itself.
    }
    if (cbrejestr->isChecked())
        WriteErrorLog();
}

namespace {
// Adds the entry to the log; where the folder looked writable but was not,
// to the user's folder's log then.
void appendToLog(const QDateTime &now, const QList<std::pair<QString, QString>> &keys)
{
    const QString path = ErrorLogPath();
    if (!writeLogEntry(path, now, keys)) {
        const QString user = QDir(UserDataFolder()).filePath(QStringLiteral("Error.log"));
        if (user != path)
            writeLogEntry(user, now, keys);
    }
}
} // namespace

void LogRefusal(const QString &label, const AppError &e, const QDateTime &now)
{
    try {
        if (RegProgKeyRead(kZapiszBledy, QStringLiteral("0")) != QLatin1String("1"))
            return;
        appendToLog(now, {
                             {QStringLiteral("Program"), ProgramTitle() + QStringLiteral(" ver. ") + ProgramVersion()},
                             {QStringLiteral("Źródło"), e.source},
                             {QStringLiteral("Numer"), QString::number(e.number)},
                             {QStringLiteral("Obiekt"), label},
                             {QStringLiteral("Opis"), HideSecrets(e.description)},
                         });
    } catch (...) {
        // Harmless: the error log is this station's file; the error window cannot report itself.
    }
}

void dlgError::WriteErrorLog() { WriteErrorLog(QDateTime::currentDateTime()); }

void dlgError::WriteErrorLog(const QDateTime &now)
{
    try {
        const QList<std::pair<QString, QString>> keys = {
            {QStringLiteral("Program"), ProgramTitle() + QStringLiteral(" ver. ") + ProgramVersion()},
            {QStringLiteral("Źródło"), txtErrorSource->text()},
            {QStringLiteral("Numer"), txtErrorNumber->text()},
            {QStringLiteral("Obiekt"), errFunkcja},
            {QStringLiteral("Opis"), txtErrorOpis->toPlainText()},
        };
        appendToLog(now, keys);
    } catch (...) {
        // Harmless: as above, the log only.
    }
}

// ---- showing it ----------------------------------------------------------

std::unique_ptr<dlgError> MakeErrorDialog(const QString &label, const AppError &e, QWidget *owner)
{
    auto dlg = std::make_unique<dlgError>(owner);
    dlg->Fill(label, e);
    return dlg;
}

namespace {
// The main window when it is open, else the active window.
QWidget *errorOwner()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()
            && (w->property("Tag").toString() == QLatin1String("mdi") || w->objectName() == QLatin1String("mdiMenu")))
            return w;
    return QApplication::activeWindow();
}
} // namespace

void ShowErrorDialog(const QString &label, const AppError &e)
{
    desktop().clearBusy();
    if (IsPlainRefusal(e)) {
        // Another station kept the file, or changed the data meanwhile, a
        // folder that cannot take a file: no fault of the program, nothing
        // to send; the user is told plainly what to do (by the error's kind,
        // never its text), and the log keeps it when he keeps the log.
        LogRefusal(label, e);
        MsgBox(e.description, MsgButtons::Ok, MsgIcon::Exclamation, QString(), 1, errorOwner());
        return;
    }
    auto dlg = MakeErrorDialog(label, e, errorOwner());
    dlg->exec();
}

void InstallErrorDialog()
{
    setErrorReporter([](const QString &label, const AppError &e) { ShowErrorDialog(label, e); });
}

} // namespace lumo
