/*
 * Keeps the whole file as a list of lines and works on them in place: load fills the list, value
 * and setValue find a section by scanning for its header and then its entries up to the next
 * header, and save writes the lines back joined with newlines. Comments and unknown lines are
 * never parsed, so they survive a rewrite. IniRead and IniWrite load a fresh copy on each call.
 */
#include "core/inifile.h"

#include <QFile>
#include <QSaveFile>

namespace lumo {

bool IniFile::load(const QString &path)
{
    // The path is kept even when the file cannot be opened, so a later save creates it; IniWrite
    // depends on that for a missing file.
    m_path = path;
    m_lines.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    // Windows endings go first, then lone carriage returns, so "a\r\nb" yields one break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    // A file "a\n" splits into "a" and ""; without dropping the empty line, toText's own final
    // newline would add a blank line on every load and save.
    while (!m_lines.isEmpty() && m_lines.last().trimmed().isEmpty())
        m_lines.removeLast();
    return true;
}

bool IniFile::save() { return saveAs(m_path); }

bool IniFile::saveAs(const QString &path)
{
    m_path = path;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out = toText().toUtf8();
    // Returning before commit lets QSaveFile discard its temporary file, so the old file stays
    // whole.
    if (f.write(out) != out.size())
        return false;
    return f.commit();
}

bool IniFile::isHeader(const QString &line, QString *name)
{
    QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    // Text after the first ']' is ignored, so "[Kasa] ; note" names Kasa; a '[' line without ']'
    // is no header.
    int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool IniFile::isEntry(const QString &line, QString *key, QString *value)
{
    QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    int eq = t.indexOf(QLatin1Char('='));
    // No '=' means no entry, and '=' at index 0 means no key ("=x"); such lines are kept but never
    // matched.
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // A value in matching quotes loses them, as the old reader did.
    if (v.size() >= 2
        && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

int IniFile::sectionLine(const QString &section) const
{
    QString name;
    for (int i = 0; i < m_lines.size(); ++i)
        if (isHeader(m_lines[i], &name) && name.compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::sectionEnd(int headerLine) const
{
    int i = headerLine + 1;
    while (i < m_lines.size() && !isHeader(m_lines[i]))
        ++i;
    return i;
}

QStringList IniFile::sections() const
{
    QStringList out;
    QString name;
    for (const QString &l : m_lines)
        if (isHeader(l, &name))
            out << name;
    return out;
}

bool IniFile::hasSection(const QString &section) const { return sectionLine(section) >= 0; }

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    int h = sectionLine(section);
    if (h < 0)
        return std::nullopt;
    int end = sectionEnd(h);
    QString k, v;
    for (int i = h + 1; i < end; ++i)
        if (isEntry(m_lines[i], &k, &v) && k.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // The value is written as given, neither trimmed nor quoted, so one wrapped in quotes loses
    // them on the next read.
    const QString line = key.trimmed() + QLatin1Char('=') + value;
    int h = sectionLine(section);
    if (h < 0) {
        // A blank line separates a new section from existing text; an empty document starts with
        // the header.
        if (!m_lines.isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << line;
        return;
    }
    int end = sectionEnd(h);
    QString k, v;
    for (int i = h + 1; i < end; ++i) {
        if (isEntry(m_lines[i], &k, &v) && k.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
            m_lines[i] = line;
            return;
        }
    }
    // After the section's last non-empty line, so a blank separator stays last.
    int at = end;
    // For lines "[A]", "k=1", "", "[B]": h is 0 and end 3, at steps back to 2, so the key lands
    // after k=1 and the blank line stays before [B].
    while (at > h + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

QString IniRead(const QString &file, const QString &section, const QString &key, const QString &def)
{
    IniFile ini(file);
    return ini.value(section, key, def);
}

bool IniWrite(const QString &file, const QString &section, const QString &key, const QString &value)
{
    // A missing file leaves an empty document whose save creates the file.
    IniFile ini(file);
    ini.setValue(section, key, value);
    return ini.save();
}

} // namespace lumo
