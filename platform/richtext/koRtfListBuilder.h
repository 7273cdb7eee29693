#pragma once

#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTextList>

#include <map>
#include <tuple>
#include <vector>

// Lists of RTF: the list table (\listtable, \listoverridetable, paragraphs with \ls and \ilvl) and the old
// paragraph numbering ({\*\pn ...}). Each list level becomes one QTextList with indent level + 1; a paragraph
// joins the list of its level, so numbering runs on across other paragraphs as word processors show it. A list
// of more than 1,000 items goes on as a new QTextList of the same format that starts with the next number
// (koRichText::ListStart), which keeps reading linear. A list that starts (\levelstartat) with the number after
// the last item of the list before it on its level, of the same style, goes on as that list: so word processors
// write a numbered list that other paragraphs interrupt.
class TkoRtfListBuilder
{
public:
    // Number formats as RTF numbers them (\levelnfc).
    enum NumberFormat { Decimal = 0, UpperRoman = 1, LowerRoman = 2, UpperLetter = 3, LowerLetter = 4,
                        Bullet = 23, NoNumber = 255 };

    struct Level
    {
        int numberFormat = Decimal;
        QString text; // \leveltext: length character, then text with the level placeholders \'00..\'08
        int startAt = 1; // \levelstartat
    };

    // One old-style numbering read from {\*\pn ...}.
    struct OldStyle
    {
        int numberFormat = Decimal;
        int level = 1;
        QString before; // \pntxtb: text before the number, or the bullet
        QString after;  // \pntxta
    };

    // List table.
    void BeginList();
    void SetListId(int aId);
    void BeginLevel();
    Level *CurrentLevel();
    void BeginOverride();
    void SetOverrideListId(int aId);
    void SetOverrideNumber(int aLs);

    // Old-style numbering.
    int AddOldStyle(const OldStyle &aStyle);

    // Makes the cursor's block an item of the list the paragraph names, or leaves it out of lists.
    void Attach(QTextCursor &aCursor, int aListOverride, int aLevel, int aOldStyle);

private:
    struct Definition
    {
        int id = 0;
        std::vector<Level> levels;
    };

    static QTextListFormat FormatFor(int aNumberFormat, const QString &aText, int aLevel);
    static void SetAffixes(QTextListFormat &aFormat, const QString &aText, int aLevel);
    const Level *LevelFor(int aListOverride, int aLevel) const;
    void Join(QTextCursor &aCursor, std::map<int, QPointer<QTextList>> &aLevels, int aLevel,
              QTextListFormat aFormat, int aStart);

    std::vector<Definition> mDefinitions;
    std::map<int, int> mOverrides; // \ls -> \listid
    int mPendingOverrideListId = 0;
    std::vector<OldStyle> mOldStyles;
    // Lists in use: per \ls their levels; for old-style numbering the levels of the current run.
    std::map<int, std::map<int, QPointer<QTextList>>> mLists;
    std::map<int, QPointer<QTextList>> mOldLists;
    std::map<int, QPointer<QTextList>> mLastLists; // per level: the list that took the last item there
    std::tuple<int, QString, QString> mOldKey;
};
