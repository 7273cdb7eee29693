#pragma once

#include "koRtfCodePage.h"
#include "koRtfListBuilder.h"
#include "koRtfPicture.h"
#include "koRtfState.h"
#include "koRtfTableBuilder.h"
#include "koRtfTokenizer.h"

#include <QColor>
#include <QSet>
#include <QTextCursor>

#include <map>
#include <optional>
#include <vector>

class QTextDocument;

// Entries of the font table, fields and embedded objects as the parser collects them.
struct TkoRtfFont
{
    QString name;
    int codePage = 0; // 0: the document's code page
    bool complete = false;
};

struct TkoRtfField
{
    QString instruction;
    QString href;
    bool resultShown = false; // text of the field's result went into the document
};

struct TkoRtfShape
{
    TkoRtfDestination outer = TkoRtfDestination::Body; // where the shape's result goes
    int parent = -1;                                   // the shape of a group of shapes that holds this one
    bool hasPicture = false;
    // \shpleft, \shptop, \shpright, \shpbottom in twips: the size the shape shows its picture at.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct TkoRtfObject
{
    QString className;
    TkoRtfPictureSource data;
    std::optional<TkoRtfPicture> picture;
    int widthTwips = 0;
    int heightTwips = 0;
};

// The state machine of the RTF reader: follows groups and destinations and builds the document through a
// cursor. Used once per read.
class TkoRtfParser
{
public:
    // Deeper groups are read as if they were part of the deepest allowed one.
    static constexpr int kMaxGroupDepth = 256;
    static constexpr int kMaxUnicodeSkip = 16;
    static constexpr int kMaxFontSizeHalfPoints = 3276;
    static constexpr int kMaxTabs = 64;
    // Fonts beyond so many families in the text are shown in the default font: every family costs the layout
    // a search of the system's fonts.
    static constexpr int kMaxFontFamilies = 64;
    // A line break in a paragraph longer than this, or with so many lines, ends the paragraph: Qt's layout of
    // one paragraph takes time growing faster than its length, and of thousands of paragraphs of thousands of
    // lines does not come back.
    static constexpr int kMaxParagraphLength = 16 * 1024;
    static constexpr int kMaxParagraphLines = 1000;
    // A run of characters with no place to break a line (no space, no hyphen) gets a line break after so many:
    // Qt looks for a line's end across the whole run on every line, so a run of a million letters takes
    // minutes. No word of a real text is this long.
    static constexpr int kMaxUnbrokenRun = 1024;
    static constexpr int kMaxFootnotes = 10000;
    static constexpr int kMaxFootnoteParagraphs = 256;

    TkoRtfParser(QTextDocument &aDocument, qint64 aPixelBudget);

    // Reads everything up to the end of the outermost group or of the input; groups left open are closed.
    void Parse(QByteArrayView aRtf);

private:
    using Font = TkoRtfFont;
    using Field = TkoRtfField;
    using Object = TkoRtfObject;
    using Shape = TkoRtfShape;

    static double Points(int aTwips) { return aTwips / 20.0; }
    void ParseTokens(QByteArrayView aRtf);
    TkoRtfGroupState &State() { return mStack.back(); }
    bool InDocumentText() const;

    void GroupStart();
    void GroupEnd();
    void EndDestination(const TkoRtfGroupState &aEnded);
    void ControlWord(const TkoRtfTokenizer::Token &aToken);
    void ControlSymbol(char aSymbol);
    void Text(QByteArrayView aBytes);
    void HexByte(int aByte);
    void Binary(QByteArrayView aBytes);
    bool SkipFallback(qsizetype &aCount);

    // Word handlers, grouped by what they touch; each returns whether it knew the word.
    bool DestinationWord(int aWord, int aParam);
    bool CharacterWord(int aWord, int aParam, bool aHasParam);
    bool ParagraphWord(int aWord, int aParam, bool aHasParam);
    bool TableWord(int aWord, int aParam);
    bool SpecialCharacterWord(int aWord, int aParam);
    // Words that mean something only inside the current destination (tables of fonts, colours and lists,
    // pictures, objects); such a destination also takes the words it has no use for.
    bool DestinationContentWord(int aWord, int aParam);
    void SetDestination(TkoRtfDestination aDestination);

    // Text.
    int CodePage() const;
    void AppendBytes(QByteArrayView aBytes);
    void AppendText(const QString &aText);
    void Flush();
    void Deliver(const QString &aText);
    void DeliverFontName(const QString &aText);
    void CompleteFont();
    void DeliverColor(const QString &aText);
    void InsertText(const QString &aText);
    void BreakUnbrokenRun(QString &aText);
    QTextCharFormat CharFormat() const;
    QColor Color(int aIndex) const;

    // Structure.
    void EnterParagraph();
    void ApplyParagraphFormat();
    void EndParagraph();
    void EndCell();
    void Finish();
    void EndText();
    void InsertFootnoteMark();
    void BeginFootnote();
    void AppendFootnotes();
    void InsertPicture(const TkoRtfPicture &aPicture, const Object *aObject);
    void EndPicture();
    void EndObject();
    bool BeginShape();
    int ShapeTakingPicture() const;

    QTextDocument &mDocument;
    QTextCursor mCursor;
    TkoRtfTableBuilder mTables;
    TkoRtfListBuilder mLists;
    TkoRtfCodePage mCodePages;

    std::vector<TkoRtfGroupState> mStack;
    int mIgnoredDepth = 0;
    bool mIgnorableNext = false; // after \*
    int mSkipCount = 0;          // fallback characters still to skip after \uN

    int mDocumentCodePage = TkoRtfCodePage::kDefaultCodePage;
    int mDefaultFont = -1;
    std::map<int, Font> mFonts;
    int mFontInTable = -1;
    std::vector<QColor> mColors;
    int mRed = -1;
    int mGreen = -1;
    int mBlue = -1;

    QByteArray mPendingBytes;
    int mPendingCodePage = 0;
    QString mPendingText;

    std::vector<Field> mFields;
    std::vector<Shape> mShapes;
    std::optional<TkoRtfPictureSource> mPicture;
    std::optional<Object> mObject;
    TkoRtfListBuilder::OldStyle mOldStyle;
    bool mBlockFromParagraphMark = false;
    bool mPageBreakBefore = false;
    bool mBorderPending = false; // a cell border side named, its style not yet seen
    int mImageCount = 0;
    // The paragraphs of each footnote's text, in the order of the notes; the note numbered N is [N - 1].
    std::vector<std::vector<QString>> mFootnotes;
    int mPendingMark = 0;
    int mLineBreaks = 0; // in the paragraph being read
    int mUnbrokenRun = 0; // characters since the last place a line may break // the number of a footnote mark in the text whose note has not come yet
    mutable QSet<QString> mFamilies; // the font families the text's formats use
    qint64 mPixelBudget;
};
