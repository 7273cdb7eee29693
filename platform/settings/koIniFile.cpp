/*
 * Keeps an ini file as a list of lines. Each line holds its original text, plus the parsed name
 * and value for section headers and key lines, so edits rewrite only the lines they touch. Reload
 * fills the list from disk. Lookups go through findSection, sectionEnd and findKey, which compare
 * names ignoring case and take the first match. Each write or delete changes the list and then
 * calls save, which writes every line back through QSaveFile; if saving fails, the change stays in
 * memory only.
 */
#include "koIniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QtDebug>

namespace {

// Used for section and key names alike, so [Main] and [MAIN] are one section.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

TkoIniFile::TkoIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    // A file that does not exist or cannot be opened leaves the list empty, so every read returns
    // its default.
    Reload();
}

void TkoIniFile::Reload()
{
    m_lines.clear();
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Read as UTF-8; a leading byte order mark is dropped so it cannot become part of the first
    // header or key.
    QString content = QString::fromUtf8(file.readAll());
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    // Splitting on \n and then chopping a trailing \r reads LF and CRLF files alike.
    const QStringList texts = content.split(QLatin1Char('\n'));
    for (int i = 0; i < texts.size(); ++i) {
        QString text = texts[i];
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (i == texts.size() - 1 && text.isEmpty())
            break; // the final line break does not start another line
        Line line;
        line.text = text;
        const QString trimmed = text.trimmed();
        // A header is any trimmed line in square brackets, and its name is the inside trimmed
        // again, so '[ Main ]' names Main.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            line.kind = Line::Section;
            line.section = trimmed.mid(1, trimmed.size() - 2).trimmed();
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.contains(QLatin1Char('='))) {
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            line.kind = Line::Key;
            line.key = trimmed.left(eq).trimmed();
            line.value = trimmed.mid(eq + 1).trimmed();
        }
        m_lines.append(line);
    }
}

int TkoIniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].section, section))
            return i;
    return -1;
}

// Stops at the next header or the end of the list; key lines before the first header fall in no
// section.
int TkoIniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

// Only the first section with that name is searched, and in it the first matching key wins.
int TkoIniFile::findKey(const QString &section, const QString &key) const
{
    const int header = findSection(section);
    if (header < 0)
        return -1;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && sameName(m_lines[i].key, key))
            return i;
    return -1;
}

QString TkoIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int i = findKey(section, key);
    return i < 0 ? defaultValue : m_lines[i].value;
}

int TkoIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    int value = text.toInt(&ok);
    // Text that is not decimal gets a second try as hex after a 0x prefix (any case) or a $
    // prefix, so 0x1F and $1F both give 31. Anything else, a missing key included, gives the
    // default.
    if (!ok && (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || text.startsWith(QLatin1Char('$'))))
        value = text.mid(text.startsWith(QLatin1Char('$')) ? 1 : 2).toInt(&ok, 16);
    return ok ? value : defaultValue;
}

// Any non-zero integer reads as true. A missing or non-numeric value yields the default, since the
// default goes on to ReadInteger as 1 or 0.
bool TkoIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TkoIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A line break would end the line early: the rest would become lines of its own, other keys or sections.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        qWarning().noquote() << "Not written to" << m_fileName << "- a line break in" << section << key;
        return false;
    }
    // Written as key=value with the caller's spelling of the key. An existing line keeps its
    // place, but its whole text, including the key's old spelling and spacing, is replaced.
    const QString text = key + QLatin1Char('=') + value;
    const int existing = findKey(section, key);
    if (existing >= 0) {
        m_lines[existing].text = text;
        // The trimmed value matches what Reload would parse back from the written line.
        m_lines[existing].value = value.trimmed();
        return save();
    }
    Line line;
    line.kind = Line::Key;
    line.key = key;
    line.value = value.trimmed();
    line.text = text;
    int header = findSection(section);
    // A missing section is added at the end of the file: the header, then the key.
    if (header < 0) {
        Line head;
        head.kind = Line::Section;
        head.section = section;
        head.text = QLatin1Char('[') + section + QLatin1Char(']');
        m_lines.append(head);
        m_lines.append(line);
        return save();
    }
    // After the section's last non-blank line, so that blank separator lines stay between sections.
    int at = sectionEnd(header);
    // For example, with '[A]', 'x=1', '' and '[B]', the end of A is the index of [B]; stepping
    // back over the blank line puts the new key right after x=1.
    while (at > header + 1 && m_lines[at - 1].kind == Line::Other && m_lines[at - 1].text.trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
    return save();
}

bool TkoIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TkoIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TkoIniFile::SectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool TkoIniFile::ValueExists(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

// Names that differ only in case are listed once, in the spelling of their first occurrence.
QStringList TkoIniFile::ReadSections() const
{
    QStringList result;
    for (const Line &line : m_lines)
        if (line.kind == Line::Section && !result.contains(line.section, Qt::CaseInsensitive))
            result.append(line.section);
    return result;
}

QStringList TkoIniFile::ReadSection(const QString &section) const
{
    QStringList result;
    const int header = findSection(section);
    if (header < 0)
        return result;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && !result.contains(m_lines[i].key, Qt::CaseInsensitive))
            result.append(m_lines[i].key);
    return result;
}

bool TkoIniFile::EraseSection(const QString &section)
{
    const int header = findSection(section);
    if (header < 0)
        return true;
    // Removes the header and every line up to the next header, comments and blank lines included.
    // A missing section counts as success without writing.
    m_lines.remove(header, sectionEnd(header) - header);
    return save();
}

bool TkoIniFile::DeleteKey(const QString &section, const QString &key)
{
    const int i = findKey(section, key);
    if (i < 0)
        return true;
    m_lines.removeAt(i);
    return save();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the old file as it was.
bool TkoIniFile::save()
{
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "Ini file" << m_fileName << "cannot be written:" << file.errorString();
        return false;
    }
    QByteArray content;
    // Every line is written as UTF-8 ending in a single \n, so a byte order mark or CRLF endings
    // that were read are not written back.
    for (const Line &line : m_lines) {
        content += line.text.toUtf8();
        content += "\n";
    }
    file.write(content);
    if (!file.commit()) {
        qWarning() << "Ini file" << m_fileName << "cannot be written:" << file.errorString();
        return false;
    }
    return true;
}
