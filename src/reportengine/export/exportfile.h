#pragma once
// A file of an export, written under a temporary name beside its target and
// renamed over it by commit(); without commit the temporary file is removed
// and the target stays as it was.
#include "reportengine/export/reportexport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <utility>

namespace lumo::report::detail {

class StagedFile {
public:
    explicit StagedFile(const QString &target);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // The temporary file's path (libxlsxwriter writes it itself).
    QString tempPath() { return m_name.isEmpty() ? (m_name = m_temp.fileName()) : m_name; }
    // Appends (buffered).
    void write(const QByteArray &bytes);
    void write(const QString &text);
    // Writes out what is buffered and closes the file (before a rename).
    void finish();
    // Renames the finished file over the target.
    void commit();
    const QString &target() const { return m_target; }

private:
    void flush();
    QString m_target;
    QTemporaryFile m_temp;
    QString m_name;
    QByteArray m_buffer;
    bool m_committed = false;
};

// Throws when the export was stopped.
void Progress(const ExportProgress &progress, int done, int total);
// The error of a file that cannot be written.
[[noreturn]] void FileError(const QString &path, const QString &why);

// The pages of a range, `to` 0 meaning the last; a range that holds no page
// of the report is refused with a message.
std::pair<int, int> PageRangeOf(Report &report, int from, int to);

// The data exports and the page exports.
void ExportDelimited(Report &report, const ExpOpcje &opcje, int format, const QString &path,
                     const ExportProgress &progress);
void ExportDif(Report &report, const ExpOpcje &opcje, const QString &path, const ExportProgress &progress);
void ExportXlsx(Report &report, const ExpOpcje &opcje, const QString &path, const ExportProgress &progress);
void ExportPlainText(Report &report, const QString &path, const ExportProgress &progress);
void ExportRtf(Report &report, int from, int to, const QString &path, const ExportProgress &progress);
QStringList ExportHtml(Report &report, const ExpOpcje &opcje, int format, const QString &path,
                       const ExportProgress &progress);

// A value of the data formats: as the report shows it, or plain (amounts
// "1234.50", dates yyyy-MM-dd).
QString PlainValue(const QVariant &v, FieldKind kind);
bool IsNumeric(FieldKind kind);

} // namespace lumo::report::detail
