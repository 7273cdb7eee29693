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
    // The default family is \f0 only when the text asks for no font at all.
    explicit TkoRtfWriterTables(const QString &defaultFamily);

    // \fN of a font family, numbered from 0 in the order fonts are met, so the first font of the text is the
    // document's default (\deff0) and a reader that gives every run its font reads back the same table.
    int FontIndex(const QString &family);
    // \cfN of a colour; 0 is the automatic colour and never returned here.
    int ColorIndex(QRgb color);
    // \lsN of a list, numbered from 1 in the order lists are met. A list that goes on with the numbering of the
    // list met last at its indent (its koRichText::ListStart is the number after that one's last item) is
    // written as that list.
    int ListIndex(const QTextList *list);

    // "\fonttbl", "\colortbl", "\listtable" and "\listoverridetable" groups.
    QByteArray Header() const;

private:
    void appendListTable(QByteArray &out) const;

    QString m_defaultFamily;
    QStringList m_fonts;
    QList<QRgb> m_colors;
    QList<const QTextList *> m_lists;
    QHash<const QTextList *, int> m_listIndex;
    QHash<int, const QTextList *> m_lastListAtIndent;
};
