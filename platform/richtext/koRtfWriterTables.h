#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QStringList>

class QTextList;

// The font, colour and list tables of a document being written. The body asks for an index as it meets a
// font, a colour or a list; the header is written from what was asked for once the body is complete.
class TkoRtfWriterTables
{
public:
    explicit TkoRtfWriterTables(const QString &defaultFamily);

    // \fN of a font family; the default family is \f0.
    int FontIndex(const QString &family);
    // \cfN of a colour; 0 is the automatic colour and never returned here.
    int ColorIndex(QRgb color);
    // \lsN of a list, numbered from 1 in the order lists are met.
    int ListIndex(const QTextList *list);

    // "\fonttbl", "\colortbl", "\listtable" and "\listoverridetable" groups.
    QByteArray Header() const;

private:
    void appendListTable(QByteArray &out) const;

    QStringList m_fonts;
    QList<QRgb> m_colors;
    QList<const QTextList *> m_lists;
    QHash<const QTextList *, int> m_listIndex;
};
