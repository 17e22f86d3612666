#pragma once
// A file of an export, written under a temporary name beside its target and
// renamed over it by commit(); without commit the temporary file is removed
// and the target stays as it was.
#include "core/dbcopy.h"
#include "reportengine/export/reportexport.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>

namespace lumo::report::detail {

// The private work folder of one export (".lumo-eksport-XXXXXX", mode 0700,
// beside the target, held while the export runs): every file of the export
// is written there and moved over its target only when complete. Leftovers
// of killed exports in that folder (work folders nobody holds) go first.
// Made by ExportReport; the files of an export find it through current().
class ExportWork {
public:
    explicit ExportWork(const QString &target); // throws the file's error
    ~ExportWork();
    ExportWork(const ExportWork &) = delete;
    ExportWork &operator=(const ExportWork &) = delete;

    QString newFile(); // a new name inside the folder
    QString folder() const { return m_folder.path(); }
    static ExportWork *current();

private:
    WorkFolder m_folder;
    int m_count = 0;
    ExportWork *m_previous = nullptr;
};

class StagedFile {
public:
    explicit StagedFile(const QString &target);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // The file being written (libxlsxwriter writes it itself after finish()).
    QString tempPath() const { return m_temp; }
    // Appends (buffered); a failure throws with the reason in Polish.
    void write(const QByteArray &bytes);
    void write(const QString &text);
    // The same without throwing, for writers that cannot pass an exception
    // on (the PDF writer): false after the first failure, whose errno stays.
    bool tryWrite(const char *data, qint64 size);
    int failedWith() const { return m_errno; }
    // Writes out what is buffered and closes the file (before a rename).
    void finish();
    // Moves the finished file over the target: it takes the replaced file's
    // mode and group, or, for a new file, the user's usual mode (umask).
    void commit();
    const QString &target() const { return m_target; }

private:
    void flush();
    QString m_target;
    QString m_temp;
    int m_fd = -1;
    int m_errno = 0;
    QByteArray m_buffer;
    std::unique_ptr<ExportWork> m_ownWork; // when no export made one
};

// Throws when the export was stopped.
void Progress(const ExportProgress &progress, int done, int total);
// The error of a file that cannot be written: why in Polish, or the system's
// error number (told in Polish). Raised as ErrNo::PathFileAccess, the user's
// to mend, except for a system error that is not the file's nor the disk's
// (no memory, too many open files).
[[noreturn]] void FileError(const QString &path, const QString &why);
[[noreturn]] void FileErrorNo(const QString &path, int err);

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

// A value a group's header or footer shows once, beside its caption
// ("Stan z przeniesienia:" 1 234,56): a row of its own with the caption in
// the column under the caption and the value in the column under the value.
struct CaptionedValue {
    QString caption;
    int captionCol = 0;
    int valueCol = 1;
    int field = -1; // in the report's rows
    FieldKind kind = FieldKind::Text;
    ValueFormat format = ValueFormat::Auto;
};
// The captioned single values of the group's header or footer sections, top
// to bottom: a field that is no sum, with a text ending left of it on its
// line; the group's own field is its heading row (or a column), not one of them.
std::vector<CaptionedValue> captionedValues(Report &report, SectionKind kind, int group,
                                            const std::vector<ExportColumn> &cols);

// One captioned value to write as a row, and the report's row it is read
// from (a group's first row for its header, its last for its footer).
struct CaptionedRow {
    const CaptionedValue *value;
    int row;
};
// The captioned values of every group of a report (a cash report's opening
// balance before its documents and its closing balance after them), in the
// order the pages show them between the rows.
class GroupValues {
public:
    GroupValues(Report &report, const std::vector<ExportColumn> &cols);
    bool empty() const { return m_empty; }
    // What comes before row r (lastRow: the row before it, -1 for the first
    // row; both still held by rows): the footers of the groups that end,
    // innermost first, then the headers of the groups that begin.
    std::vector<CaptionedRow> before(const RowReader &rows, int r, int lastRow) const;
    // What comes after the last row: every group's footer.
    std::vector<CaptionedRow> atEnd(int lastRow) const;
    // How many such rows the report has (the rows read once more).
    int count(Report &report) const;

private:
    int changedLevel(const RowReader &rows, int r, int lastRow) const;
    std::vector<int> m_groupColumn;
    std::vector<std::vector<CaptionedValue>> m_header, m_footer;
    bool m_empty = true;
};

// A value of the data formats: as the report shows it, or plain (amounts
// "1234.50", dates yyyy-MM-dd).
QString PlainValue(const QVariant &v, FieldKind kind);
bool IsNumeric(FieldKind kind);

} // namespace lumo::report::detail
