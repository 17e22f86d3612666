#include "reportengine/export/reportexport.h"

#include "core/apperror.h"
#include "core/currency.h"
#include "reportengine/export/exportfile.h"
#include "reportengine/reportlayout.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <tuple>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lumo::report {

namespace detail {

StagedFile::StagedFile(const QString &target)
    : m_target(target), m_temp(QFileInfo(target).absoluteFilePath() + QStringLiteral(".XXXXXX"))
{
    m_temp.setAutoRemove(true);
    if (!m_temp.open())
        FileError(target, m_temp.errorString());
}

StagedFile::~StagedFile()
{
    if (!m_committed && m_temp.isOpen())
        m_temp.close();
}

void StagedFile::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_temp.write(m_buffer) != m_buffer.size())
        FileError(m_target, m_temp.errorString());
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
    // Until its name is asked for, the temporary file may have none (Linux
    // makes it unnamed, so a killed export leaves nothing behind); it gets
    // its name while still open.
    m_name = m_temp.fileName();
    flush();
    if (!m_temp.flush())
        FileError(m_target, m_temp.errorString());
    m_temp.close();
}

void StagedFile::commit()
{
    if (m_temp.isOpen())
        finish();
    // rename() replaces the target in one step: readers see the old file or
    // the whole new one, never a part.
    const QByteArray from = QFile::encodeName(m_name);
    const QByteArray to = QFile::encodeName(QFileInfo(m_target).absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0)
        FileError(m_target, QString::fromLocal8Bit(std::strerror(errno)));
    m_temp.setAutoRemove(false);
    m_committed = true;
}

void Progress(const ExportProgress &progress, int done, int total)
{
    if (progress && !progress(done, total))
        Raise(ErrNo::General, QStringLiteral("Eksport raportu został przerwany. Plik nie został zmieniony."));
}

void FileError(const QString &path, const QString &why)
{
    Raise(ErrNo::CannotOpen, QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(path), why));
}

bool IsNumeric(FieldKind kind)
{
    return kind == FieldKind::Amount || kind == FieldKind::Number || kind == FieldKind::Integer;
}

QString PlainValue(const QVariant &v, FieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return QString();
    const bool isMoney = v.metaType() == QMetaType::fromType<Currency>();
    switch (kind) {
    case FieldKind::Amount: {
        if (isMoney)
            return v.value<Currency>().format(2, false).replace(QLatin1Char(','), QLatin1Char('.'));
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
        return d.isValid() ? d.toString(Qt::ISODate) : v.toString();
    }
    case FieldKind::YesNo: return v.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case FieldKind::Text: break;
    }
    return isMoney ? v.value<Currency>().toPlainString() : v.toString();
}

} // namespace detail

QStringList ExportReport(Report &report, const ExpOpcje &opcje, int format, const QString &path,
                         const ExportProgress &progress)
{
    using namespace detail;
    if (path.trimmed().isEmpty())
        Raise(ErrNo::InvalidArgument, QStringLiteral("Wprowadź nazwę pliku."));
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
        StagedFile file(path);
        file.finish();
        WritePdf(report, file.tempPath(), range);
        Progress(progress, 1, 1);
        file.commit();
        return {path};
    }
    default: break;
    }
    Raise(ErrNo::InvalidArgument, QStringLiteral("Nieznana forma pliku eksportu: %1.").arg(format));
}

} // namespace lumo::report
