/*
 * Reads RTF into a QTextDocument through one cursor, one token at a time, under a stack of group
 * states that each group copies from the group around it. Bytes of text wait undecoded until a
 * group boundary or a control symbol flushes them. They are then decoded with the code page of the
 * current font, and Deliver routes them by the group's destination: into the document, into the
 * font or colour table, or into bounded side texts such as field instructions, list level texts
 * and footnotes. Paragraph ends apply the paragraph's format and its list. Pictures, objects,
 * shapes, fields and old-style numberings are settled when their group closes. Finish closes any
 * groups still open, removes the empty paragraph left after the last mark, closes tables and
 * appends the footnotes.
 */
#include "koRtfParser.h"

#include "koRtfFieldInstruction.h"

#include "koRichTextObjects.h"
#include "koRtfControlWords.h"

#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Only the body and a field's result are shown in the document; every other destination collects
// its text elsewhere.
bool isDocumentText(TkoRtfDestination aDestination)
{
    return aDestination == TkoRtfDestination::Body || aDestination == TkoRtfDestination::FieldResult;
}

// 64 * 1024 = 65,536 UTF-16 units for each side text.
constexpr qsizetype kMaxSideText = 64 * 1024; // field instructions, level texts
constexpr qsizetype kMaxFontName = 256;
// The text of one font table entry, its alternative names and end mark included.
constexpr qsizetype kMaxFontNameText = 4 * kMaxFontName;

// Takes only what fits under kMaxSideText: with a target of 65,530 units and a text of 10, six are
// added; a target at or past the cap takes nothing.
void appendBounded(QString &aTarget, const QString &aText)
{
    if (aTarget.size() < kMaxSideText)
        aTarget += aText.left(kMaxSideText - aTarget.size());
}

} // namespace

// The table builder works on the parser's own cursor, so cells it enters are where the next text
// is inserted.
TkoRtfParser::TkoRtfParser(QTextDocument &aDocument, qint64 aPixelBudget)
    : mDocument(aDocument)
    , mCursor(&aDocument)
    , mTables(mCursor)
    , mPixelBudget(aPixelBudget)
{
    // The stack is never emptied: GroupEnd stops at this entry, so State() and mStack.back()
    // always have an entry to return.
    mStack.emplace_back();
    mStack.back().destination = TkoRtfDestination::Skip; // outside the outermost group nothing is read
}

void TkoRtfParser::Parse(QByteArrayView aRtf)
{
    // One edit block for the whole text: Qt then updates its layout once, not after every run (which costs
    // time growing with the square of the runs in a paragraph).
    mCursor.beginEditBlock();
    ParseTokens(aRtf);
    mCursor.endEditBlock();
}

void TkoRtfParser::ParseTokens(QByteArrayView aRtf)
{
    // Tokens are handled until the input ends or the outermost group closes; anything after its
    // closing brace is not read.
    TkoRtfTokenizer tokenizer(aRtf);
    for (;;) {
        const TkoRtfTokenizer::Token token = tokenizer.Next();
        switch (token.kind) {
        case TkoRtfTokenizer::End:
            Finish();
            return;
        case TkoRtfTokenizer::GroupStart:
            GroupStart();
            break;
        case TkoRtfTokenizer::GroupEnd:
            GroupEnd();
            // Only the bottom entry is left, so the outermost group has just closed.
            if (mStack.size() == 1) {
                Finish();
                return;
            }
            break;
        case TkoRtfTokenizer::ControlWord:
            ControlWord(token);
            break;
        case TkoRtfTokenizer::ControlSymbol:
            ControlSymbol(token.symbol);
            break;
        case TkoRtfTokenizer::HexByte:
            HexByte(token.param);
            break;
        case TkoRtfTokenizer::Binary:
            Binary(token.word);
            break;
        case TkoRtfTokenizer::Text:
            Text(token.word);
            break;
        }
    }
}

bool TkoRtfParser::InDocumentText() const
{
    return isDocumentText(mStack.back().destination);
}

// Pending text is flushed first so it is delivered with the destination and formats of the group
// it was written in; a brace also cancels any characters still to be skipped and a pending \*.
void TkoRtfParser::GroupStart()
{
    Flush();
    mSkipCount = 0;
    mIgnorableNext = false;
    // Past kMaxGroupDepth groups are only counted, not pushed: their content is read in the
    // deepest pushed group's state, and GroupEnd uncounts them before popping anything.
    if (int(mStack.size()) > kMaxGroupDepth) {
        ++mIgnoredDepth;
        return;
    }
    // The new group starts as a copy of the enclosing one but does not own its destination, so
    // closing it does not settle the parent's picture, field or table; the first group turns the
    // outer Skip into Body.
    TkoRtfGroupState state = mStack.back();
    state.ownsDestination = false;
    if (mStack.size() == 1)
        state.destination = TkoRtfDestination::Body;
    mStack.push_back(std::move(state));
}

void TkoRtfParser::GroupEnd()
{
    // Flushing before the pop delivers the ended group's text under its own state.
    Flush();
    mSkipCount = 0;
    mIgnorableNext = false;
    if (mIgnoredDepth > 0) {
        --mIgnoredDepth;
        return;
    }
    // A closing brace with no open group is ignored.
    if (mStack.size() <= 1)
        return;
    TkoRtfGroupState ended = std::move(mStack.back());
    mStack.pop_back();
    // A group that set its own destination settles it; an entry group inside the font table (for
    // example {\f1 Arial;}) only inherits FontTable, and its end closes one font entry.
    if (ended.ownsDestination)
        EndDestination(ended);
    else if (ended.destination == TkoRtfDestination::FontTable)
        CompleteFont();
}

void TkoRtfParser::EndDestination(const TkoRtfGroupState &aEnded)
{
    switch (aEnded.destination) {
    case TkoRtfDestination::Picture:
        EndPicture();
        break;
    case TkoRtfDestination::Object:
        EndObject();
        break;
    case TkoRtfDestination::Field:
        // Fields nest like the groups: only the field opened last is settled, and it is taken off
        // the stack.
        if (!mFields.empty() && aEnded.field == int(mFields.size()) - 1) {
            // A button field saved without its result shows the text of its instruction, as word processors do.
            const TkoRtfField field = std::move(mFields.back());
            mFields.pop_back();
            // Deliver marks a field's result shown once it gets non-blank text, so the
            // instruction's text appears only for a field that showed nothing and was not hidden.
            if (!field.resultShown && !aEnded.chars.hidden) {
                const QString shown = TkoRtfFieldInstruction::MacroButtonText(field.instruction);
                if (!shown.isEmpty())
                    InsertText(shown);
            }
        }
        break;
    case TkoRtfDestination::Shape:
        // Only the shape opened last is taken off, the same way as fields.
        if (!mShapes.empty() && aEnded.shape == int(mShapes.size()) - 1)
            mShapes.pop_back();
        break;
    case TkoRtfDestination::FontTable:
        CompleteFont();
        // Resetting the entry index keeps text after the table from being read as a font name.
        mFontInTable = -1;
        break;
    // The ended group is already popped, so State() here is the enclosing group, and the numbering
    // applies to the paragraph that holds the {\*\pn} group.
    case TkoRtfDestination::OldListNumber:
        if (mOldStyle.numberFormat != TkoRtfListBuilder::NoNumber)
            State().para.oldList = mLists.AddOldStyle(mOldStyle);
        break;
    default:
        break;
    }
}

void TkoRtfParser::SetDestination(TkoRtfDestination aDestination)
{
    // A second destination in one group settles the first, so no half-read picture or object is left over.
    if (State().ownsDestination)
        EndDestination(State());
    State().destination = aDestination;
    // Owning the destination makes GroupEnd call EndDestination when this group closes.
    State().ownsDestination = true;
}

// mSkipCount holds the characters still to be skipped; returns true while any are, and reduces
// aCount by the part skipped. With mSkipCount 1 and a text of 4 bytes, 1 is skipped and aCount
// becomes 3.
bool TkoRtfParser::SkipFallback(qsizetype &aCount)
{
    if (mSkipCount <= 0)
        return false;
    const qsizetype skipped = std::min<qsizetype>(mSkipCount, aCount);
    mSkipCount -= int(skipped);
    aCount -= skipped;
    return true;
}
void TkoRtfParser::ControlSymbol(char aSymbol)
{
    // Inside skipped text nothing is read, but a pending \* must not reach the next control word.
    if (State().destination == TkoRtfDestination::Skip) {
        mIgnorableNext = false;
        return;
    }
    if (aSymbol == '*') {
        mIgnorableNext = true;
        return;
    }
    mIgnorableNext = false;
    // A control symbol counts as one character when skipping.
    qsizetype one = 1;
    if (SkipFallback(one))
        return;
    switch (aSymbol) {
    // Escaped bytes join the pending bytes so they decode together with the run around them.
    case '\\': case '{': case '}':
        AppendBytes(QByteArrayView(&aSymbol, 1));
        break;
    // \~ is a no-break space (U+00A0), \- a soft hyphen (U+00AD), \_ a non-breaking hyphen
    // (U+2011).
    case '~': AppendText(QString(QChar(0x00A0))); break;
    case '-': AppendText(QString(QChar(0x00AD))); break;
    case '_': AppendText(QString(QChar(0x2011))); break;
    // A backslash before a line end ends the paragraph, like \par, but only in document text.
    case '\n':
        Flush();
        if (InDocumentText())
            EndParagraph();
        break;
    default:
        break;
    }
}

void TkoRtfParser::Text(QByteArrayView aBytes)
{
    mIgnorableNext = false;
    const TkoRtfDestination destination = State().destination;
    if (destination == TkoRtfDestination::Skip || aBytes.isEmpty())
        return;
    qsizetype count = aBytes.size();
    // The skipped characters are cut from the front: with mSkipCount 1, "?abc" leaves "abc".
    if (SkipFallback(count))
        aBytes = aBytes.sliced(aBytes.size() - count);
    if (aBytes.isEmpty())
        return;
    // Picture and object data come as hex text, which goes to their sources instead of the text
    // stream.
    if (destination == TkoRtfDestination::Picture) {
        if (mPicture)
            mPicture->AppendHex(aBytes);
        return;
    }
    if (destination == TkoRtfDestination::ObjectData) {
        if (mObject)
            mObject->data.AppendHex(aBytes);
        return;
    }
    AppendBytes(aBytes);
}

// A hex byte is kept raw so that \'xx\'yy pairs of a multi-byte code page decode as one character.
void TkoRtfParser::HexByte(int aByte)
{
    mIgnorableNext = false;
    if (State().destination == TkoRtfDestination::Skip)
        return;
    qsizetype one = 1;
    if (SkipFallback(one))
        return;
    const char byte = char(aByte);
    AppendBytes(QByteArrayView(&byte, 1));
}

// A whole binary block counts as one skipped character; pending text is flushed so it is not mixed
// with the block, and only picture and object data keep the bytes.
void TkoRtfParser::Binary(QByteArrayView aBytes)
{
    mIgnorableNext = false;
    const TkoRtfDestination destination = State().destination;
    qsizetype one = 1;
    if (destination == TkoRtfDestination::Skip || SkipFallback(one))
        return;
    Flush();
    if (destination == TkoRtfDestination::Picture && mPicture)
        mPicture->AppendBinary(aBytes);
    else if (destination == TkoRtfDestination::ObjectData && mObject)
        mObject->data.AppendBinary(aBytes);
}

int TkoRtfParser::CodePage() const
{
    const TkoRtfGroupState &state = mStack.back();
    // In the font table the entry being defined chooses the code page; elsewhere the group's font,
    // or the default font when the group names none.
    const int font = state.destination == TkoRtfDestination::FontTable ? mFontInTable
                     : state.chars.font >= 0                          ? state.chars.font
                                                                      : mDefaultFont;
    const auto found = mFonts.find(font);
    // An unknown font or one with no code page above 0 falls back to the document's code page.
    if (found != mFonts.end() && found->second.codePage > 0)
        return found->second.codePage;
    return mDocumentCodePage;
}

// Bytes stay undecoded until needed so a character split over several tokens decodes whole; when
// the code page changes, the bytes of the old one are decoded first.
void TkoRtfParser::AppendBytes(QByteArrayView aBytes)
{
    const int codePage = CodePage();
    if (!mPendingBytes.isEmpty() && codePage != mPendingCodePage) {
        mPendingText += mCodePages.Decode(mPendingCodePage, mPendingBytes);
        mPendingBytes.clear();
    }
    mPendingCodePage = codePage;
    mPendingBytes.append(aBytes.data(), aBytes.size());
}

void TkoRtfParser::AppendText(const QString &aText)
{
    // Pending bytes are decoded before Unicode text is added, keeping the order of the input.
    if (!mPendingBytes.isEmpty()) {
        mPendingText += mCodePages.Decode(mPendingCodePage, mPendingBytes);
        mPendingBytes.clear();
    }
    mPendingText += aText;
}

void TkoRtfParser::Flush()
{
    if (!mPendingBytes.isEmpty()) {
        mPendingText += mCodePages.Decode(mPendingCodePage, mPendingBytes);
        mPendingBytes.clear();
    }
    if (mPendingText.isEmpty())
        return;
    // The pending text is emptied before delivery, so whatever Deliver inserts starts a new
    // pending run.
    const QString text = std::exchange(mPendingText, QString());
    Deliver(text);
}

void TkoRtfParser::Deliver(const QString &aText)
{
    TkoRtfGroupState &state = State();
    switch (state.destination) {
    case TkoRtfDestination::Body:
    case TkoRtfDestination::FieldResult:
        // Hidden text is dropped.
        if (state.chars.hidden)
            break;
        // Only non-blank result text counts as a shown result.
        if (state.destination == TkoRtfDestination::FieldResult && state.field >= 0
            && state.field < int(mFields.size()) && !aText.trimmed().isEmpty())
            mFields[state.field].resultShown = true;
        InsertText(aText);
        break;
    case TkoRtfDestination::FontTable:
        DeliverFontName(aText);
        break;
    case TkoRtfDestination::ColorTable:
        DeliverColor(aText);
        break;
    case TkoRtfDestination::ObjectClass:
        if (mObject)
            appendBounded(mObject->className, aText);
        break;
    case TkoRtfDestination::FieldInstruction:
        if (state.field >= 0 && state.field < int(mFields.size()))
            appendBounded(mFields[state.field].instruction, aText);
        break;
    case TkoRtfDestination::ListLevelText:
        // CurrentLevel gives null when no level is open, and the text is then dropped.
        if (TkoRtfListBuilder::Level *level = mLists.CurrentLevel())
            appendBounded(level->text, aText);
        break;
    case TkoRtfDestination::OldListBefore:
        appendBounded(mOldStyle.before, aText);
        break;
    case TkoRtfDestination::OldListAfter:
        appendBounded(mOldStyle.after, aText);
        break;
    case TkoRtfDestination::Footnote:
        // mFootnotes holds each note as a list of paragraph texts; text goes to the last paragraph
        // of the last note.
        if (!mFootnotes.empty() && !state.chars.hidden)
            appendBounded(mFootnotes.back().back(), aText);
        break;
    default:
        break;
    }
}

// Characters below U+0020 are dropped and the name is capped at kMaxFontNameText, 4 * 256 = 1,024
// units; a completed entry takes no more text.
void TkoRtfParser::DeliverFontName(const QString &aText)
{
    if (mFontInTable < 0)
        return;
    Font &font = mFonts[mFontInTable];
    if (font.complete)
        return;
    // A name may hold ";" itself: only the last one, seen when the entry ends, closes the name.
    for (const QChar c : aText) {
        if (font.name.size() < kMaxFontNameText && c.unicode() >= 0x20)
            font.name += c;
    }
}

// Each ";" closes one colour from the components read since the last one: \red255; gives (255, 0,
// 0), a bare ";" gives an invalid colour for automatic, and a missing component counts as 0. Other
// text is ignored, and entries past 4096 are dropped.
void TkoRtfParser::DeliverColor(const QString &aText)
{
    for (const QChar c : aText) {
        if (c != QLatin1Char(';'))
            continue;
        if (mColors.size() >= 4096)
            return;
        const bool automatic = mRed < 0 && mGreen < 0 && mBlue < 0;
        mColors.push_back(automatic ? QColor() : QColor(std::max(mRed, 0), std::max(mGreen, 0), std::max(mBlue, 0)));
        mRed = mGreen = mBlue = -1;
    }
}

// The name is cut at its last ";", trimmed and capped at 256 units: "Times New Roman;" gives
// "Times New Roman". Marking it complete makes a second call and later text do nothing.
void TkoRtfParser::CompleteFont()
{
    const auto found = mFonts.find(mFontInTable);
    if (found == mFonts.end() || found->second.complete)
        return;
    QString &name = found->second.name;
    const qsizetype end = name.lastIndexOf(QLatin1Char(';'));
    if (end >= 0)
        name.truncate(end);
    name = name.trimmed().left(kMaxFontName);
    found->second.complete = true;
}

QColor TkoRtfParser::Color(int aIndex) const
{
    // An index out of range gives an invalid colour, which CharFormat leaves unset.
    if (aIndex < 0 || aIndex >= int(mColors.size()))
        return {};
    return mColors[aIndex];
}

// Built afresh from the current group's state for each insertion.
QTextCharFormat TkoRtfParser::CharFormat() const
{
    const TkoRtfGroupState &state = mStack.back();
    const TkoRtfCharState &chars = state.chars;
    QTextCharFormat format;
    const auto font = mFonts.find(chars.font >= 0 ? chars.font : mDefaultFont);
    if (font != mFonts.end() && !font->second.name.isEmpty()) {
        const QString &family = font->second.name;
        // Distinct families are capped at kMaxFontFamilies; once the set is full a new family is
        // not set and its text keeps the default, while families already seen still apply.
        if (mFamilies.contains(family) || mFamilies.size() < kMaxFontFamilies) {
            mFamilies.insert(family);
            format.setFontFamilies(QStringList{family});
            format.setProperty(koRichText::FontFamilyKey, family);
        }
    }
    // Sizes are in half points: \fs24 gives 12 pt.
    format.setFontPointSize(chars.sizeHalfPoints / 2.0);
    if (chars.bold)
        format.setFontWeight(QFont::Bold);
    if (chars.italic)
        format.setFontItalic(true);
    if (chars.strike)
        format.setFontStrikeOut(true);
    if (chars.underline != QTextCharFormat::NoUnderline)
        format.setUnderlineStyle(chars.underline);
    if (chars.verticalAlignment != QTextCharFormat::AlignNormal)
        format.setVerticalAlignment(chars.verticalAlignment);
    if (const QColor color = Color(chars.foreground); color.isValid())
        format.setForeground(color);
    if (const QColor color = Color(chars.background); color.isValid())
        format.setBackground(color);
    // Text of a field's result with a link target becomes a link to it.
    if (state.destination == TkoRtfDestination::FieldResult && state.field >= 0 && state.field < int(mFields.size())
        && !mFields[state.field].href.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(mFields[state.field].href);
    }
    return format;
}

void TkoRtfParser::InsertText(const QString &aText)
{
    QString text;
    text.reserve(aText.size());
    // mUnbrokenRun persists across calls, so a run without break chances is counted over every
    // piece of text until a space, hyphen or paragraph end resets it.
    for (const QChar c : aText) {
        // Control characters have no place in a paragraph; the paragraph and line marks come from words.
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            continue;
        // The paragraph separator, U+FDD0, U+FDD1 and the object replacement character mark
        // blocks, frames and objects in a QTextDocument, so as text they would change its
        // structure.
        if (c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1
            || c == QChar::ObjectReplacementCharacter)
            continue;
        if (c.isSpace() || c == QLatin1Char('-') || c == QChar(0x00AD) || c == QChar(0x200B))
            mUnbrokenRun = 0;
        else if (++mUnbrokenRun > kMaxUnbrokenRun) {
            BreakUnbrokenRun(text);
            mUnbrokenRun = 1;
        }
        text += c;
    }
    if (text.isEmpty())
        return;
    EnterParagraph();
    mCursor.insertText(text, CharFormat());
    // The cursor's block now has text, so EndText must not remove it.
    mBlockFromParagraphMark = false;
}

// A line break inside the run, as a \line would make: it ends the paragraph instead when the paragraph has
// grown past its length or its lines, so that a run of megabytes becomes paragraphs of bounded layout.
void TkoRtfParser::BreakUnbrokenRun(QString &aText)
{
    // Only document text is split into paragraphs; elsewhere a line separator is all that is
    // added. The text gathered so far is inserted first so that the paragraph ends after it.
    if (InDocumentText()
        && (++mLineBreaks >= kMaxParagraphLines || mCursor.block().length() + aText.size() > kMaxParagraphLength)) {
        if (!aText.isEmpty()) {
            EnterParagraph();
            mCursor.insertText(std::exchange(aText, QString()), CharFormat());
        }
        EndParagraph();
        return;
    }
    aText += QChar::LineSeparator;
}

// Called before every insertion: a table paragraph moves the cursor into its cell, and the first
// paragraph after a table leaves the table.
void TkoRtfParser::EnterParagraph()
{
    if (State().para.inTable)
        mTables.EnterCell();
    else if (mTables.InTable())
        mTables.Leave();
}

void TkoRtfParser::ApplyParagraphFormat()
{
    const TkoRtfParaState &para = State().para;
    QTextBlockFormat format;
    format.setAlignment(para.alignment);
    // A paragraph belongs to a list when it names a list override above 0 or an old-style
    // numbering.
    const bool listed = para.listOverride > 0 || para.oldList >= 0;
    // The indentation of a list item is the list's; the paragraph's own indents would add to it.
    if (!listed) {
        if (para.leftTwips)
            format.setLeftMargin(Points(para.leftTwips));
        if (para.firstLineTwips)
            format.setTextIndent(Points(para.firstLineTwips));
    }
    if (para.rightTwips)
        format.setRightMargin(Points(para.rightTwips));
    if (para.spaceBeforeTwips)
        format.setTopMargin(Points(para.spaceBeforeTwips));
    if (para.spaceAfterTwips)
        format.setBottomMargin(Points(para.spaceAfterTwips));
    // With \slmult the spacing is in 240ths of a line: 360 gives 150 percent. A positive value
    // without it is a minimum height in twips, a negative one an exact height.
    if (para.lineSpacing > 0 && para.lineMultiple)
        format.setLineHeight(para.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (para.lineSpacing > 0)
        format.setLineHeight(Points(para.lineSpacing), QTextBlockFormat::MinimumHeight);
    else if (para.lineSpacing < 0)
        format.setLineHeight(Points(-para.lineSpacing), QTextBlockFormat::FixedHeight);
    if (!para.tabs.isEmpty())
        format.setTabPositions(para.tabs);
    // The pending page break applies only to the next paragraph formatted and is cleared here.
    if (mPageBreakBefore || para.pageBreakBefore)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    mPageBreakBefore = false;
    // setBlockFormat replaces the whole block format, which in Qt also holds the block's list, so
    // Attach has to follow it.
    mCursor.setBlockFormat(format);
    mLists.Attach(mCursor, para.listOverride, para.listLevel, para.oldList);
}

// The format goes to the block being closed; the new block starts with empty formats and gets its
// own when it ends.
void TkoRtfParser::EndParagraph()
{
    mLineBreaks = 0;
    mUnbrokenRun = 0;
    EnterParagraph();
    ApplyParagraphFormat();
    mCursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    // The new block is empty and was made only by a paragraph mark, which EndText checks.
    mBlockFromParagraphMark = true;
}

// A cell's last paragraph is formatted inside the cell before the table builder ends the cell.
void TkoRtfParser::EndCell()
{
    mLineBreaks = 0;
    mUnbrokenRun = 0;
    mTables.EnterCell();
    ApplyParagraphFormat();
    mTables.EndCell();
    mBlockFromParagraphMark = false;
}

void TkoRtfParser::Finish()
{
    Flush();
    // Groups left open by a cut input are closed, so their pictures and objects still arrive.
    mIgnoredDepth = 0;
    while (mStack.size() > 1)
        GroupEnd();
    EndText();
    mTables.Close();
    // Footnotes are appended last, after every table has been closed.
    AppendFootnotes();
}

void TkoRtfParser::EndText()
{
    const QTextBlock block = mCursor.block();
    // A block of length 1 holds only its separator, so it is empty; it is removed only when a
    // block precedes it in the same frame and neither is in a table.
    if (mBlockFromParagraphMark && block.length() == 1 && !mCursor.currentTable() && block.previous().isValid()) {
        // The last paragraph mark closes the last paragraph; it opens no empty one.
        QTextCursor previous(block.previous());
        if (previous.currentFrame() == mCursor.currentFrame() && !previous.currentTable()) {
            mCursor.deletePreviousChar();
            return;
        }
    }
    // A text that ends with a table has had the format of its last cell's paragraph applied at that cell's end;
    // the cursor then stands at the table's end, where it no longer reports the table, and the state of the
    // outermost group would wipe that format out.
    if (!mBlockFromParagraphMark && block.length() > 1 && !mCursor.currentTable() && !mTables.InTable())
        ApplyParagraphFormat();
}

// A footnote's mark in the text: its number raised, as word processors show it.
void TkoRtfParser::InsertFootnoteMark()
{
    // Past kMaxFootnotes no mark is inserted; the number is that of the note not yet begun.
    if (int(mFootnotes.size()) >= kMaxFootnotes)
        return;
    const int number = int(mFootnotes.size()) + 1;
    QTextCharFormat format = CharFormat();
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    format.setProperty(koRichText::FootnoteNumber, number);
    EnterParagraph();
    mCursor.insertText(QString::number(number), format);
    mBlockFromParagraphMark = false;
    // Tells BeginFootnote that the coming note already has its mark in the text.
    mPendingMark = number;
}

void TkoRtfParser::BeginFootnote()
{
    // A note outside document text or past the cap is skipped as a whole.
    if (!InDocumentText() || int(mFootnotes.size()) >= kMaxFootnotes) {
        SetDestination(TkoRtfDestination::Skip);
        return;
    }
    // A note with a mark of its own (a character instead of the automatic number) gets a number as well, so
    // that its place in the text is known.
    if (mPendingMark != int(mFootnotes.size()) + 1)
        InsertFootnoteMark();
    mPendingMark = 0;
    // Each note starts with one empty paragraph, which Deliver then fills.
    mFootnotes.push_back({QString()});
    SetDestination(TkoRtfDestination::Footnote);
}

// The notes as paragraphs at the end of the text, each opened by its number.
void TkoRtfParser::AppendFootnotes()
{
    if (mFootnotes.empty())
        return;
    QTextCursor cursor(&mDocument);
    cursor.movePosition(QTextCursor::End);
    // An empty last block outside a table takes the first note instead of a new block.
    bool reuse = cursor.block().length() == 1 && !cursor.currentTable();
    QTextCharFormat text;
    const auto font = mFonts.find(mDefaultFont);
    // The family is used only if the text already uses it, so the family cap is not passed.
    if (font != mFonts.end() && !font->second.name.isEmpty() && mFamilies.contains(font->second.name)) {
        text.setFontFamilies(QStringList{font->second.name});
        text.setProperty(koRichText::FontFamilyKey, font->second.name);
    }
    text.setFontPointSize(10);
    QTextCharFormat mark = text;
    mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    for (size_t note = 0; note < mFootnotes.size(); ++note) {
        const int number = int(note) + 1;
        QTextBlockFormat format;
        format.setProperty(koRichText::FootnoteText, number);
        for (size_t paragraph = 0; paragraph < mFootnotes[note].size(); ++paragraph) {
            if (reuse)
                cursor.setBlockFormat(format);
            else
                cursor.insertBlock(format, text);
            reuse = false;
            QString content = mFootnotes[note][paragraph];
            if (paragraph == 0) {
                mark.setProperty(koRichText::FootnoteNumber, number);
                cursor.insertText(QString::number(number), mark);
                // The first paragraph of each note opens with its raised number and a space before
                // the trimmed text.
                content = QLatin1Char(' ') + content.trimmed();
            }
            cursor.insertText(content, text);
        }
    }
}

void TkoRtfParser::EndPicture()
{
    if (!mPicture)
        return;
    TkoRtfPictureSource source = std::move(*mPicture);
    mPicture.reset();
    // The picture's group is already popped, so this is the destination around it.
    const TkoRtfDestination destination = State().destination;
    // Inside an object's result only the first picture becomes the object's picture; later ones
    // are dropped.
    if (mObject && destination == TkoRtfDestination::ObjectResult) {
        if (!mObject->picture)
            mObject->picture = TkoRtfPicture::Decode(source, mPixelBudget);
        return;
    }
    if (isDocumentText(destination)) {
        InsertPicture(TkoRtfPicture::Decode(source, mPixelBudget), nullptr);
        return;
    }
    // A shape shows one picture, in line where the shape stands; its group and the shapes holding it are
    // then settled, so their results (the same picture for older readers) are not read as well.
    const int shape = ShapeTakingPicture();
    if (shape < 0)
        return;
    // The shape's extent is the size it shows its picture at; the picture's own sizes are often in other
    // units there (LibreOffice gives \picw in hundredths of a millimetre).
    const qint64 width = qint64(mShapes[shape].right) - mShapes[shape].left;
    const qint64 height = qint64(mShapes[shape].bottom) - mShapes[shape].top;
    // The extent is in twips: from left 0 to right 2880 gives 2880 twips; the scales are reset to
    // 100 so the picture's own scaling does not change that size.
    if (width > 0 && height > 0 && width <= std::numeric_limits<int>::max()
        && height <= std::numeric_limits<int>::max()) {
        source.goalWidthTwips = int(width);
        source.goalHeightTwips = int(height);
        source.scaleX = 100;
        source.scaleY = 100;
    }
    InsertPicture(TkoRtfPicture::Decode(source, mPixelBudget), nullptr);
    // The walk marks the shape and every shape holding it, following parent indices until one
    // falls outside the list.
    for (int s = shape; s >= 0 && s < int(mShapes.size()); s = mShapes[s].parent)
        mShapes[s].hasPicture = true;
}

// The shape whose instruction the current group is in, while it has no picture yet; -1 otherwise.
int TkoRtfParser::ShapeTakingPicture() const
{
    const TkoRtfGroupState &state = mStack.back();
    if (state.destination != TkoRtfDestination::ShapeInstruction && state.destination != TkoRtfDestination::Shape)
        return -1;
    if (state.shape < 0 || state.shape >= int(mShapes.size()) || mShapes[state.shape].hasPicture)
        return -1;
    return state.shape;
}

// A shape may start in document text or inside another shape's instruction, where it inherits the
// outer shape's destination and records that shape as its parent; anywhere else it is refused.
bool TkoRtfParser::BeginShape()
{
    TkoRtfGroupState &state = State();
    Shape shape;
    if (isDocumentText(state.destination)) {
        shape.outer = state.destination;
    } else if (state.destination == TkoRtfDestination::ShapeInstruction && state.shape >= 0
               && state.shape < int(mShapes.size())) {
        shape.outer = mShapes[state.shape].outer;
        shape.parent = state.shape;
    } else {
        return false;
    }
    SetDestination(TkoRtfDestination::Shape);
    mShapes.push_back(shape);
    State().shape = int(mShapes.size()) - 1;
    return true;
}

void TkoRtfParser::EndObject()
{
    if (!mObject)
        return;
    const Object object = std::move(*mObject);
    mObject.reset();
    // An object that ends outside document text is dropped.
    if (!InDocumentText())
        return;
    TkoRtfPicture picture;
    if (object.picture && !object.picture->image.isNull()) {
        picture = *object.picture;
    } else {
        picture.image = TkoRtfPicture::Placeholder();
        // Without a usable picture a placeholder stands in, sized from the object's twips and
        // capped at 22 inches (1,584 pt): 1440 twips gives 72 pt; an unknown size gives 24 pt.
        picture.widthPoints = object.widthTwips > 0 ? std::min(Points(object.widthTwips), 22 * 72.0) : 24;
        picture.heightPoints = object.heightTwips > 0 ? std::min(Points(object.heightTwips), 22 * 72.0) : 24;
    }
    InsertPicture(picture, &object);
}

void TkoRtfParser::InsertPicture(const TkoRtfPicture &aPicture, const Object *aObject)
{
    if (aPicture.image.isNull())
        return; // it shows nothing
    EnterParagraph();
    // The counter gives each image its own resource name, so a later image never replaces an
    // earlier one.
    const QString name = QStringLiteral("korichtext:image/%1").arg(++mImageCount);
    mDocument.addResource(QTextDocument::ImageResource, QUrl(name), aPicture.image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(aPicture.widthPoints);
    format.setHeight(aPicture.heightPoints);
    // The kept data and kind travel with the image only when the picture kept its data.
    if (!aPicture.keptData.isEmpty()) {
        format.setProperty(koRichText::PictureData, aPicture.keptData);
        format.setProperty(koRichText::PictureKind, aPicture.kind);
    }
    if (!aPicture.keptData.isEmpty())
        format.setProperty(koRichText::PictureImageKey, aPicture.image.cacheKey());
    if (aPicture.goalWidthTwips > 0)
        format.setProperty(koRichText::GoalWidthTwips, aPicture.goalWidthTwips);
    if (aPicture.goalHeightTwips > 0)
        format.setProperty(koRichText::GoalHeightTwips, aPicture.goalHeightTwips);
    // An object's image also carries the object's class name and its data.
    if (aObject) {
        format.setProperty(koRichText::ObjectClass, QString::fromLatin1(koRichText::kOleImageClass));
        format.setProperty(koRichText::OleClassName, aObject->className.trimmed());
        format.setProperty(koRichText::OleData, aObject->data.bytes);
    } else {
        format.setProperty(koRichText::ObjectClass, QString::fromLatin1(koRichText::kWPImageClass));
    }
    mCursor.insertImage(format);
    mBlockFromParagraphMark = false;
}
