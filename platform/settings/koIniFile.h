#pragma once

#include "koSettingsExport.h"

#include <QString>
#include <QStringList>

// An ini file with the classic semantics: sections and keys are matched ignoring letter case, Booleans are
// stored as 0 and 1, a missing file reads as empty. Every write goes to the file at once and keeps the rest
// of the file (comments, other sections, the order of lines) as it was.
class KOSETTINGS_EXPORT TkoIniFile
{
public:
    explicit TkoIniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // Each returns False (and logs why) when the file cannot be written; the value stays in memory. A section,
    // key or value holding a line break is refused the same way, and then nothing changes.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, int value);
    bool WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Section names in file order, as written in the file.
    QStringList ReadSections() const;
    // Key names of one section in file order.
    QStringList ReadSection(const QString &section) const;

    bool EraseSection(const QString &section);
    bool DeleteKey(const QString &section, const QString &key);

    // Reads the file again, dropping what is held in memory.
    void Reload();

private:
    struct Line {
        QString text;    // the line as it stands in the file
        QString section; // for a section header: its name
        QString key;     // for a key line: its name (trimmed)
        QString value;   // for a key line: its value (trimmed)
        enum Kind { Other, Section, Key } kind = Other;
    };

    // Index of the header line of the section, -1 when missing.
    int findSection(const QString &section) const;
    // One past the last line that belongs to the section starting at header index.
    int sectionEnd(int header) const;
    int findKey(const QString &section, const QString &key) const;
    bool save();

    QString m_fileName;
    QList<Line> m_lines;
};
