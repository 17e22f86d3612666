#pragma once
// A small INI reader/writer: "[Section]" lines and "key=value" lines, read and
// written as UTF-8 (a byte-order mark is skipped). Section and key names ignore
// letter case; names and values are trimmed; lines starting with ';' are
// comments. Writing keeps every other line of the file as it was.
#include <QString>
#include <QStringList>
#include <optional>

namespace lumo {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path) { load(path); }

    // Reads the file; a missing file gives an empty document (false).
    bool load(const QString &path);
    // Writes the document to its file in one piece (a temporary file renamed
    // over the old one). False when it cannot be written.
    bool save();
    bool saveAs(const QString &path);

    QString path() const { return m_path; }
    QStringList sections() const;
    bool hasSection(const QString &section) const;
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &def) const
    {
        return value(section, key).value_or(def);
    }
    // Replaces the key's value, or appends the key to its section, or the
    // section (with the key) to the end of the file.
    void setValue(const QString &section, const QString &key, const QString &value);
    QString toText() const { return m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

private:
    int sectionLine(const QString &section) const; // -1 when missing
    int sectionEnd(int headerLine) const;          // first line after it
    static bool isHeader(const QString &line, QString *name = nullptr);
    static bool isEntry(const QString &line, QString *key, QString *value);

    QString m_path;
    QStringList m_lines;
};

// One value of a section, as the old private-profile read gave it.
QString IniRead(const QString &file, const QString &section, const QString &key, const QString &def = QString());
// Writes one value (the file is created when missing).
bool IniWrite(const QString &file, const QString &section, const QString &key, const QString &value);

} // namespace lumo
