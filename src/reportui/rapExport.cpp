#include "reportui/rapExport.h"

#include "controls/formhelpers.h"
#include "controls/kvlcombo.h"
#include "controls/kvlfields.h"
#include "controls/windowopeners.h"
#include "controls/windows.h"
#include "core/apperror.h"
#include "core/files.h"
#include "core/database.h"
#include "core/login.h"
#include "core/programsettings.h"
#include "core/recordset.h"
#include "core/reg.h"
#include "core/session.h"
#include "core/supportmail.h"
#include "dialogs/errordialog.h"
#include "engine/reports/expopcje.h"
#include "platform/desktop.h"
#include "reportui/printersetup.h"
#include "reportui/rapExppar.h"
#include "reportui/rapPrint.h"
#include "reportui/repprintui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {

namespace {

const QString kKey = QStringLiteral("Eksport");

template <class T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The addressees: every representative and contractor with an address, shown
// as "surname first name [address]" or the contractor's name (30 characters)
// and the address, sorted by that text; the value is the address.
const QString kAdresaci = QStringLiteral(
    "SELECT Email, coalesce(Nazwisko, '') || ' ' || coalesce(Imie, '') || ' [' || Email || ']' FROM swpko "
    "WHERE length(Email) > 0 "
    "UNION SELECT Email, substr(coalesce(Nazwa, ''), 1, 30) || ' [' || Email || ']' FROM swkon "
    "WHERE length(Email) > 0 ORDER BY 2 COLLATE PL");

// The extension of a file name (after its last dot), empty without one.
QString suffixOf(const QString &fileField)
{
    const QString name = ExpNazwa(fileField);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

// The format of the list whose files bear the name's extension (the first of
// the list when several do), null when none does.
const ExpFormatInfo *formatOfName(const QString &fileField)
{
    const QString suffix = suffixOf(fileField);
    if (suffix.isEmpty())
        return nullptr;
    for (const ExpFormatInfo &f : ExpFormaty())
        if (f.extension.mid(2).compare(suffix, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

bool hasExtensionOf(const QString &fileField, const ExpFormatInfo &f)
{
    return suffixOf(fileField).compare(f.extension.mid(2), Qt::CaseInsensitive) == 0;
}

// Makes the folder and the missing ones above it; 0, or the system's error
// number of the first that could not be made.
int makeFolder(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder && !QFileInfo(parent).isDir()) {
        if (const int err = makeFolder(parent))
            return err;
    }
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Why the file cannot be written in its folder, as the exporters say it.
QString folderRefusal(const QString &path, const QString &folder, int err)
{
    QString why = SystemErrorText(err);
    if (err == EACCES || err == EPERM || err == EROFS)
        why += QStringLiteral(" w folderze ") + folder;
    return UserFileMessage(
        Error(ErrNo::PathFileAccess, ProductName(), QStringLiteral("Nie można zapisać pliku %1: %2.").arg(path, why)));
}

} // namespace

rapExport::rapExport(QWidget *owner) : QDialog(owner), m_print(qobject_cast<rapPrint *>(owner))
{
    setWindowTitle(QStringLiteral("Zapisz, wyślij raport"));
    auto *top = new QVBoxLayout(this);
    fraZapisz = named(new QGroupBox(QStringLiteral("Zapisz raport")), "fraZapisz");
    auto *zl = new QGridLayout(fraZapisz);
    labForma = named(new QLabel(QStringLiteral("&Forma pliku:")), "labForma");
    cmbFormat = named(new KvlCombo, "cmbFormat");
    cmdParametry = named(new QPushButton(QStringLiteral("&Parametry")), "cmdParametry");
    labForma->setBuddy(cmbFormat);
    labNazwa = named(new QLabel(QStringLiteral("&Nazwa pliku:")), "labNazwa");
    txtPlik = named(new KvlClick, "txtPlik");
    txtPlik->setButtonText(QStringLiteral("Przeglądaj..."));
    labNazwa->setBuddy(txtPlik->edit());
    txtPlik->edit()->setAccessibleName(QStringLiteral("Nazwa pliku"));
    cbBezLogo = named(new QCheckBox(QStringLiteral("Nie załączaj logo firmy")), "cbBezLogo");
    zl->addWidget(labForma, 0, 0);
    zl->addWidget(cmbFormat, 0, 1);
    zl->addWidget(cmdParametry, 0, 2);
    zl->addWidget(labNazwa, 1, 0);
    zl->addWidget(txtPlik, 1, 1, 1, 2);
    zl->addWidget(cbBezLogo, 2, 1, 1, 2);
    zl->setColumnStretch(1, 1);
    top->addWidget(fraZapisz);

    fraMail = named(new QGroupBox, "fraMail");
    auto *ml = new QGridLayout(fraMail);
    cbMail = named(new QCheckBox(QStringLiteral("Wyślij pocztą jako &załącznik wiadomości")), "cbMail");
    labAdresat = named(new QLabel(QStringLiteral("Adresat:")), "labAdresat");
    cmbAdresat = named(new KvlCombo, "cmbAdresat");
    labAdresat->setBuddy(cmbAdresat);
    cmbAdresat->setNullstring(QStringLiteral("(brak) - wybór z książki adresowej"));
    cmbAdresat->setCanbenull(true);
    ml->addWidget(cbMail, 0, 0, 1, 2);
    ml->addWidget(labAdresat, 1, 0);
    ml->addWidget(cmbAdresat, 1, 1);
    ml->setColumnStretch(1, 1);
    top->addWidget(fraMail);

    auto *buttons = new QHBoxLayout;
    cmdOK = named(new QPushButton(QStringLiteral("OK")), "cmdOK");
    cmdAnuluj = named(new QPushButton(QStringLiteral("Anuluj")), "cmdAnuluj");
    cmdOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAnuluj);
    top->addLayout(buttons);
    setMinimumWidth(560);

    connect(cmbFormat, &KvlCombo::Click, this, [this] { cmbFormat_Click(); });
    connect(cmdParametry, &QPushButton::clicked, this, [this] { cmdParametry_Click(); });
    connect(txtPlik, &KvlClick::ButtonClick, this, [this] { txtPlik_ButtonClick(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdAnuluj, &QPushButton::clicked, this, [this] { cmdAnuluj_Click(); });

    // Opening: every step runs on, whatever failed before it.
    BusyCursor busy;
    m_cwd = QDir::currentPath();
    QString folder;
    try {
        folder = RegReportKeyRead(kKey, QStringLiteral("Folder"));
    } catch (const Error &e) {
        refused(e);
    }
    if (folder.isEmpty())
        folder = Program().folderRaport;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty())
        folder = QDir::tempPath(); // no TEMP on this system: its temporary folder
    try {
        const QString key = QStringLiteral("rap") + BaseUser().key + QStringLiteral("ExpPlik");
        m_defaultName = ExpBezpiecznaNazwa(DaoDatabase() ? BaseParRead(DaoDatabase(), key, QStringLiteral("Raport"))
                                                         : QStringLiteral("Raport"));
    } catch (const Error &e) {
        refused(e);
        m_defaultName = QStringLiteral("Raport");
    }
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    txtPlik->setText(folder + QLatin1Char('/') + m_defaultName + QStringLiteral(".pdf"));
    {
        QStringList entries;
        for (const ExpFormatInfo &f : ExpFormaty())
            entries << QString::number(f.code) + QLatin1Char(';') + f.text;
        cmbFormat->setSql(QStringLiteral("LIST ") + entries.join(QLatin1Char('|')));
    }
    QString remembered;
    try {
        remembered = RegReportKeyRead(kKey, QStringLiteral("Format"));
    } catch (const Error &e) {
        refused(e);
    }
    const QRegularExpressionMatch lead = QRegularExpression(QStringLiteral("^\\s*(\\d+)")).match(remembered);
    const int code = lead.hasMatch() ? lead.captured(1).toInt() : 31;
    cmbFormat->setValue(QString::number(ExpFormatInfoOf(code) ? code : 31));
    cmbFormat_Click();
    try {
        cbMail->setChecked(RegReportKeyRead(kKey, QStringLiteral("Mail")) == QLatin1String("1"));
        cbBezLogo->setChecked(RegReportKeyRead(kKey, QStringLiteral("Logo")) == QLatin1String("1"));
    } catch (const Error &e) {
        refused(e);
    }
    // Once another station held the file past the wait, the window will
    // not open: its addressees are not read (nor said a second time).
    if (m_refusal || DatabaseAction::spent())
        return;
    try {
        cmbAdresat->setSlownik(QStringLiteral("SWPKO"));
        cmbAdresat->setSql(kAdresaci);
        cmbAdresat->refresh();
        cmbAdresat->setValue(QVariant());
    } catch (const Error &e) {
        refused(e);
    }
}

rapExport::~rapExport() { closing(); }

void rapExport::refused(const Error &e)
{
    // Each step of the opening runs on, whatever failed before it; another
    // station holding the file is kept, said once the window would open.
    if (!m_refusal && IsDatabaseBusy(e.error()))
        m_refusal = e;
}

int rapExport::Format() const { return cmbFormat->Value().toInt(); }

void rapExport::ExpUstawEmail(const QString &par_opcja, qint32 par_indmail)
{
    if (par_opcja != QLatin1String("swkon") || par_indmail <= 0 || !DaoDatabase())
        return;
    try {
        QString email;
        {
            Recordset rs(*DaoDatabase());
            rs.open(QStringLiteral("SELECT Email FROM swkon WHERE indkon = ?"), {par_indmail});
            if (!rs.eof())
                email = rs.value(0).toString();
        }
        if (email.isEmpty()) {
            Recordset rs(*DaoDatabase());
            rs.open(QStringLiteral("SELECT Email FROM swpko WHERE indkon = ?"), {par_indmail});
            for (; !rs.eof() && email.isEmpty(); rs.moveNext())
                email = rs.value(0).toString();
        }
        if (!email.isEmpty())
            cmbAdresat->setValue(email);
    } catch (const Error &) {
    }
}

void rapExport::cmbFormat_Click()
{
    const int code = Format();
    const ExpFormatInfo *f = ExpFormatInfoOf(code);
    cmdParametry->setEnabled(f && f->parametry);
    txtPlik->setText(ExpZmienRozszerzenie(txtPlik->Text(), code));
}

void rapExport::cmdParametry_Click()
{
    BusyCursor busy;
    rapExppar *p = LoadForm<rapExppar>(this);
    p->UstawOkno(Format());
    busy.restore();
    ShowModal(p, this);
}

void rapExport::txtPlik_ButtonClick()
{
    const ExpFormatInfo *f = ExpFormatInfoOf(Format());
    FileRequest r;
    r.title = QStringLiteral("Zapisz raport jako...");
    r.folder = ExpFolder(txtPlik->Text());
    r.fileName = txtPlik->Text();
    r.filter = f ? f->filter : QString();
    r.owner = this;
    try {
        const QString chosen = desktop().saveFile(r);
        if (!chosen.isEmpty())
            txtPlik->setText(chosen);
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("Eksport:Plik"), e);
    }
}

void rapExport::cmdOK_Click()
{
    QString path = txtPlik->Text().trimmed();
    if (!path.isEmpty()) {
        // The file is named whole before anything is asked: its folder given,
        // "." and ".." resolved, a folder or a device refused for what it is.
        QString cleaned;
        const QString why = ExpPlikOdmowa(path, &cleaned);
        if (!why.isEmpty()) {
            MsgBox(why, MsgButtons::Ok, MsgIcon::Exclamation);
            txtPlik->edit()->setFocus();
            return;
        }
        if (cleaned != path) {
            path = cleaned;
            txtPlik->setText(path); // the user sees where the file goes
        }
    }
    const QString folder = ExpFolder(path);
    if (ExpNazwa(path).isEmpty()) {
        MsgBox(QStringLiteral("Wprowadź nazwę pliku."), MsgButtons::Ok, MsgIcon::Exclamation);
        txtPlik->edit()->setFocus();
        return;
    }
    // The file's content is what its extension says: a name typed with the
    // extension of another format of the list asks which one is meant.
    const ExpFormatInfo *chosen = ExpFormatInfoOf(Format());
    const ExpFormatInfo *named = formatOfName(path);
    if (chosen && named && !hasExtensionOf(path, *chosen)) {
        const QString name = ExpNazwa(path);
        const QString renamed = name.left(name.lastIndexOf(QLatin1Char('.')) + 1) + chosen->extension.mid(2);
        const MsgAnswer a =
            MsgBox(QStringLiteral("Nazwa pliku „%1” ma rozszerzenie formy „%2”, a wybrana forma pliku to „%3”.\n\n"
                                  "Tak – zapisz raport w formie „%2”.\n"
                                  "Nie – zapisz raport w formie „%3” jako „%4”.\n"
                                  "Anuluj – wróć do okna.")
                       .arg(name, named->text, chosen->text, renamed),
                   MsgButtons::YesNoCancel, MsgIcon::Question);
        if (a == MsgAnswer::Yes) {
            // The format follows the name, which stays as typed.
            cmbFormat->setBlockClick(true);
            cmbFormat->setValue(QString::number(named->code));
            cmbFormat->setBlockClick(false);
            cmdParametry->setEnabled(named->parametry);
        } else if (a == MsgAnswer::No) {
            path = path.left(path.size() - name.size()) + renamed;
            txtPlik->setText(path);
        } else {
            txtPlik->edit()->setFocus();
            return;
        }
    }
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        if (MsgBox(QStringLiteral("Folder: ") + folder + QStringLiteral(" nie istnieje. Utworzyć nowy folder?"),
                   MsgButtons::YesNo, MsgIcon::Question)
            != MsgAnswer::Yes)
            return;
        if (const int err = makeFolder(folder)) {
            MsgBox(QStringLiteral("Nie można utworzyć folderu %1: %2. Wybierz inny folder i spróbuj ponownie.")
                       .arg(folder, SystemErrorText(err)),
                   MsgButtons::Ok, MsgIcon::Exclamation);
            return;
        }
    }
    const QFileInfo target(path);
    if (target.exists()) {
        if (MsgBox(QStringLiteral("Plik: ") + path + QStringLiteral(" istnieje na dysku. Zastąpić istniejący plik?"),
                   MsgButtons::YesNo, MsgIcon::Question, QString(), 2)
            != MsgAnswer::Yes)
            return;
        // The file is replaced only when the new one is complete; here it is
        // only checked that it can be replaced: its folder (or disk) takes a
        // new file, and the file itself may be written.
        const QString dir = target.absolutePath();
        if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0) {
            const QString why = folderRefusal(path, dir, errno);
            LogRefusal(QStringLiteral("rapExport"), AppError{ErrNo::PathFileAccess, ProductName(), why});
            MsgBox(why, MsgButtons::Ok, MsgIcon::Exclamation);
            return;
        }
        if (!target.isFile() || !target.isWritable()) {
            MsgBox(QStringLiteral("Brak dostępu do pliku: ") + path
                       + QStringLiteral(". Sprawdź czy plik nie jest otwarty przez inny program / użytkownika. Usuń "
                                        "przyczynę błędu lub zmień nazwę pliku i spróbuj ponownie."),
                   MsgButtons::Ok, MsgIcon::Information);
            return;
        }
    }
    hide();
    QApplication::processEvents();
    QPointer<rapExport> alive(this);
    const bool done = runExport();
    if (!alive)
        return; // closed meanwhile (the mail program's wait runs the event loop)
    if (!done) {
        setModal(false);
        show();
        return;
    }
    closing();
    accept();
}

bool rapExport::runExport()
{
    const QString path = txtPlik->Text().trimmed();
    try {
        if (!m_print)
            Raise(ErrNo::General, QStringLiteral("Brak okna wydruku: raportu nie można zapisać."));
        // The print dialog's export options, set for this export.
        ExpOpcje &o = m_print->eksport;
        rapExppar *p = rapExppar::Loaded();
        const ExpParametry values = p ? p->Parametry() : ExpParametry();
        ExpUstawFormat(o, Format(), p ? &values : nullptr, path);
        o.DestinationType = 1;
        o.DiskFileName = path;
        PrintJob job = m_job ? *m_job : m_print->Job(QStringLiteral("Export"));
        job.opcja = QStringLiteral("Export");
        job.eksport = o;
        job.bezlogo = cbBezLogo->isChecked();
        job.sortuj = false;
        if (!m_print->RepPrint(job))
            return false;
        if (cbMail->isChecked()) {
            BusyCursor busy;
            QPointer<rapExport> alive(this);
            const bool sent = ReportMailSend(Program().bezMapi, cmbAdresat->Value().toString(), m_defaultName, path);
            if (!alive || !sent)
                return false; // not sent: nothing remembered
        }
        RepReportKeySave(kKey, QStringLiteral("Format"), QString::number(Format()));
        RepReportKeySave(kKey, QStringLiteral("Folder"), ExpFolder(path));
        RepReportKeySave(kKey, QStringLiteral("Mail"), cbMail->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        RepReportKeySave(kKey, QStringLiteral("Logo"),
                         cbBezLogo->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        return true;
    } catch (const Error &e) {
        ErrorReport(QStringLiteral("Eksport:OK"), e);
        return false;
    }
}

void rapExport::cmdAnuluj_Click() { reject(); }

// Anuluj, Escape and the close box: the dialog goes, nothing is written or
// remembered. (QDialog's close event rejects; a reject that closed again
// would be turned down while the dialog is visible.)
void rapExport::reject()
{
    closing();
    QDialog::reject();
}

void rapExport::closing()
{
    if (m_closed)
        return;
    m_closed = true;
    QDir::setCurrent(m_cwd);
    if (rapExppar *p = rapExppar::Loaded())
        delete p;
}

void rapExport::closeEvent(QCloseEvent *e)
{
    QDialog::closeEvent(e); // rejects while visible
    if (e->isAccepted())
        closing();
}

void rapExport::UstawWydruk(rapPrint *print, const PrintJob &job)
{
    m_print = print;
    m_job = job;
}

namespace {

void showExport(QWidget *owner, rapPrint *print, const PrintJob *job)
{
    QPointer<rapExport> d = LoadForm<rapExport>(owner);
    // Its opening met another station holding the file (its reads waited in
    // vain): said plainly, and nothing opens after it.
    if (d && (d->refusal() || DatabaseAction::spent())) {
        const std::optional<Error> why = d->refusal();
        delete d.data();
        if (why)
            ErrorReport(QStringLiteral("Eksport"), *why); // said plainly, by its kind
        return;
    }
    if (job)
        d->UstawWydruk(print, *job);
    else
        print = qobject_cast<rapPrint *>(owner);
    if (print)
        d->ExpUstawEmail(print->eksport.AddresseeSource, print->eksport.AddresseeKey);
    else
        d->ExpUstawEmail(QString(), 0);
    d->setModal(true);
    ShowModal(d, owner);
    if (!d)
        return;
    if (d->isVisible())
        d->setAttribute(Qt::WA_DeleteOnClose); // shown again after a failed export
    else
        delete d.data();
}

} // namespace

void ShowRapExport(QWidget *owner) { showExport(owner, nullptr, nullptr); }

void ShowRapExport(QWidget *owner, rapPrint *print, const PrintJob &job) { showExport(owner, print, &job); }

void InstallExportWindows()
{
    if (!HasWindowOpener(QStringLiteral("rapExport")))
        setWindowOpener(QStringLiteral("rapExport"), [](const WindowOpenRequest &r) { ShowRapExport(r.owner); });
}

} // namespace lumo
