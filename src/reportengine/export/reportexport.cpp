#include "reportengine/export/reportexport.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "core/dbcopy.h"
#include "core/files.h"
#include "reportengine/export/exportfile.h"
#include "reportengine/reportlayout.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QPdfWriter>
#include <QStringEncoder>

#include <algorithm>
#include <tuple>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::report {

namespace detail {

namespace {
thread_local ExportWork *g_work = nullptr;
} // namespace

ExportWork::ExportWork(const QString &target)
{
    const QString folder = QFileInfo(target).absolutePath();
    const QString prefix = QStringLiteral(".lumo-eksport-");
    RemoveStaleFolders(folder, prefix);
    int err = 0;
    if (!m_folder.create(folder, prefix, nullptr, &err)) {
        if (err == EACCES || err == EPERM || err == EROFS)
            FileError(target, SystemErrorText(err) + QStringLiteral(" w folderze ") + QDir::toNativeSeparators(folder));
        FileErrorNo(target, err);
    }
    m_previous = g_work;
    g_work = this;
}

ExportWork::~ExportWork()
{
    if (g_work == this)
        g_work = m_previous;
}

QString ExportWork::newFile() { return m_folder.filePath(QString::number(++m_count)); }

ExportWork *ExportWork::current() { return g_work; }

StagedFile::StagedFile(const QString &target) : m_target(target)
{
    ExportWork *work = ExportWork::current();
    if (!work) {
        m_ownWork = std::make_unique<ExportWork>(target);
        work = m_ownWork.get();
    }
    m_temp = work->newFile();
    m_fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        FileErrorNo(target, errno);
}

StagedFile::~StagedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // An uncommitted file goes with the work folder.
}

bool StagedFile::tryWrite(const char *data, qint64 size)
{
    if (m_errno)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_errno = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void StagedFile::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (!tryWrite(m_buffer.constData(), m_buffer.size()))
        FileErrorNo(m_target, m_errno);
    m_buffer.resize(0); // keeps its room
}

void StagedFile::write(const QByteArray &bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() >= 256 * 1024)
        flush();
}

void StagedFile::write(const QString &text)
{
    // Encoded straight into the buffer, without a copy of its own.
    const qsizetype at = m_buffer.size();
    m_buffer.resize(at + text.size() * 3);
    QStringEncoder utf8(QStringEncoder::Utf8);
    char *end = utf8.appendToBuffer(m_buffer.data() + at, text);
    m_buffer.resize(end - m_buffer.constData());
    if (m_buffer.size() >= 256 * 1024)
        flush();
}

void StagedFile::finish()
{
    if (m_fd < 0)
        return;
    flush();
    if (m_errno)
        FileErrorNo(m_target, m_errno);
    const int fd = std::exchange(m_fd, -1);
    // Written to the disk before it takes the target's name: a failure of
    // the disk shows here, while the old file is still there.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(fd);
        FileErrorNo(m_target, err);
    }
    if (::close(fd) != 0 && errno != EINTR)
        FileErrorNo(m_target, errno);
}

void StagedFile::commit()
{
    finish();
    const QString target = QFileInfo(m_target).absoluteFilePath();
    const QByteArray to = QFile::encodeName(target);
    const QByteArray from = QFile::encodeName(m_temp);
    struct stat st {};
    if (::stat(to.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Others who shared the file keep the access they had.
        TakeFileAccess(target, m_temp);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(from.constData(), 0666 & ~mask);
    }
    // rename() replaces the target in one step: readers see the old file or
    // the whole new one, never a part.
    if (::rename(from.constData(), to.constData()) != 0)
        FileErrorNo(m_target, errno);
}

void Progress(const ExportProgress &progress, int done, int total)
{
    if (progress && !progress(done, total))
        Raise(ErrNo::General, QStringLiteral("Eksport raportu został przerwany. Plik nie został zmieniony."));
}

void FileError(const QString &path, const QString &why)
{
    Raise(ErrNo::PathFileAccess,
          QStringLiteral("Nie można zapisać pliku %1: %2.").arg(QDir::toNativeSeparators(path), why));
}

void FileErrorNo(const QString &path, int err)
{
    switch (err) {
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case EBADF:
    case EFAULT:
    case 0:
        // Not the file's nor the disk's: a fault of the program or the system.
        Raise(ErrNo::CannotOpen, QStringLiteral("Nie można zapisać pliku %1: %2.")
                                     .arg(QDir::toNativeSeparators(path), SystemErrorText(err)));
    default: FileError(path, SystemErrorText(err));
    }
}

bool IsNumeric(FieldKind kind)
{
    return kind == FieldKind::Amount || kind == FieldKind::Number || kind == FieldKind::Integer;
}

namespace {

// An amount to two places, rounded half to even, with a decimal point and
// no grouping ("-1234.50"): Currency::format(2, false) with '.' for ','.
QString plainAmount(qint64 raw)
{
    const quint64 magnitude = raw < 0 ? quint64(-(raw + 1)) + 1 : quint64(raw);
    quint64 cents = magnitude / 100;
    const quint64 rest = magnitude % 100;
    if (rest > 50 || (rest == 50 && (cents & 1)))
        ++cents;
    char buf[32];
    int pos = sizeof buf;
    buf[--pos] = char('0' + cents % 10);
    buf[--pos] = char('0' + cents / 10 % 10);
    buf[--pos] = '.';
    quint64 whole = cents / 100;
    do {
        buf[--pos] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (raw < 0 && cents != 0)
        buf[--pos] = '-';
    return QString::fromLatin1(buf + pos, int(sizeof buf) - pos);
}

// A date as Qt::ISODate writes it (yyyy-MM-dd); years of four digits
// without Qt's general formatter.
QString isoDate(const QDate &d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1000 || y > 9999)
        return d.toString(Qt::ISODate);
    const char text[10] = {char('0' + y / 1000),
                           char('0' + y / 100 % 10),
                           char('0' + y / 10 % 10),
                           char('0' + y % 10),
                           '-',
                           char('0' + m / 10),
                           char('0' + m % 10),
                           '-',
                           char('0' + day / 10),
                           char('0' + day % 10)};
    return QString::fromLatin1(text, 10);
}

} // namespace

QString PlainValue(const QVariant &v, FieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return QString();
    const bool isMoney = v.metaType() == QMetaType::fromType<Currency>();
    switch (kind) {
    case FieldKind::Amount: {
        if (isMoney)
            return plainAmount(v.value<Currency>().raw());
        auto c = Currency::parse(v.toString());
        return c ? c->format(2, false).replace(QLatin1Char(','), QLatin1Char('.')) : v.toString();
    }
    case FieldKind::Number:
        if (isMoney)
            return v.value<Currency>().toPlainString();
        return QString::number(v.toDouble(), 'g', 15);
    case FieldKind::Integer: return QString::number(v.toLongLong());
    case FieldKind::Date: {
        QDate d = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return d.isValid() ? isoDate(d) : v.toString();
    }
    case FieldKind::YesNo: return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case FieldKind::Text: break;
    }
    return isMoney ? v.value<Currency>().toPlainString() : v.toString();
}

} // namespace detail

namespace {

// The PDF writer's device: the bytes go into the export's file; a failure
// is kept (the writer cannot pass an exception on) and told afterwards.
class StagedDevice final : public QIODevice {
public:
    explicit StagedDevice(detail::StagedFile &file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override { return m_file.tryWrite(data, size) ? size : -1; }

private:
    detail::StagedFile &m_file;
};

} // namespace

namespace {

// The one PDF writer (the export's PDF and a printout printed to a file):
// staged, renamed over the target only when complete, a file that cannot
// be written said with its reason.
void writePdf(Report &report, const QString &path, const PrintRange &range,
              const std::function<void()> &beforeCommit = {})
{
    using namespace detail;
    StagedFile file(path);
    {
        StagedDevice device(file);
        QPdfWriter pdf(&device);
        pdf.setResolution(1200);
        pdf.setCreator(QStringLiteral("Lumo"));
        pdf.setTitle(report.documentName());
        PrintPages(report, pdf, range);
    }
    if (file.failedWith())
        FileErrorNo(path, file.failedWith());
    if (beforeCommit)
        beforeCommit(); // a stop here keeps the file that was there
    file.commit();
}

} // namespace

void WritePdf(Report &report, const QString &path, const PrintRange &range)
{
    using namespace detail;
    if (path.trimmed().isEmpty())
        Raise(ErrNo::InvalidArgument, QStringLiteral("Wprowadź nazwę pliku."));
    const QString tooLong = FileNameTooLong(path);
    if (!tooLong.isEmpty())
        FileError(path, tooLong);
    report.rowCount();
    ExportWork work(path);
    struct CloseQueries {
        Report &r;
        ~CloseQueries() { r.pages().closeDrawing(); }
    } closeQueries{report};
    writePdf(report, path, range);
}

QStringList ExportReport(Report &report, const ExpOpcje &opcje, int format, const QString &path,
                         const ExportProgress &progress)
{
    using namespace detail;
    if (path.trimmed().isEmpty())
        Raise(ErrNo::InvalidArgument, QStringLiteral("Wprowadź nazwę pliku."));
    const QString tooLong = FileNameTooLong(path);
    if (!tooLong.isEmpty())
        FileError(path, tooLong);
    // The rows are taken whole before anything is written (a preview's set
    // may hold only its first page yet).
    report.rowCount();
    // Every file of this export is made in its private work folder.
    ExportWork work(path);
    // The report outlives the export: no query of its pages stays open.
    struct CloseQueries {
        Report &r;
        ~CloseQueries() { r.pages().closeDrawing(); }
    } closeQueries{report};
    switch (format) {
    case ExpFormat::CSV:
    case ExpFormat::TSV:
    case ExpFormat::CharSeparated:
    case ExpFormat::TTX: ExportDelimited(report, opcje, format, path, progress); return {path};
    case ExpFormat::DIF: ExportDif(report, opcje, path, progress); return {path};
    case ExpFormat::Excel50:
    case ExpFormat::Excel70:
    case ExpFormat::Excel80: ExportXlsx(report, opcje, path, progress); return {path};
    case ExpFormat::Text: ExportPlainText(report, path, progress); return {path};
    case ExpFormat::RTF:
        if (opcje.RTFExportAllPages)
            ExportRtf(report, 1, 0, path, progress);
        else
            ExportRtf(report, opcje.RTFFirstPageNumber, opcje.RTFLastPageNumber, path, progress);
        return {path};
    case ExpFormat::Word: ExportRtf(report, 1, 0, path, progress); return {path};
    case ExpFormat::Html32:
    case ExpFormat::Html32Ext:
    case ExpFormat::DHTML: return ExportHtml(report, opcje, format, path, progress);
    case ExpFormat::PDF: {
        PrintRange range;
        if (!opcje.PDFExportAllPages)
            std::tie(range.from, range.to) = PageRangeOf(report, opcje.PDFFromPage, opcje.PDFLastPageNumber);
        Progress(progress, 0, 1);
        writePdf(report, path, range, [&] { Progress(progress, 1, 1); });
        return {path};
    }
    default: break;
    }
    Raise(ErrNo::InvalidArgument, QStringLiteral("Nieznana forma pliku eksportu: %1.").arg(format));
}

} // namespace lumo::report
