#include "koRtfParser.h"

#include "koRtfControlWords.h"
#include "koRtfFieldInstruction.h"

#include <QLocale>

#include <algorithm>

// The handlers of control words; the rest of the parser is in koRtfParser.cpp.

namespace {

// Lengths are cut to the largest a page can have (22 inches, as word processors allow): Qt's layout of
// paragraphs with margins of kilometres inside table cells does not come back.
int length(int aTwips)
{
    // 22 inches at 1440 twips per inch: 22 × 1440 = 31680.
    constexpr int kMaxTwips = 31680;
    // For example, \li100000 becomes 31680 and \fi-50000 becomes -31680.
    return std::clamp(aTwips, -kMaxTwips, kMaxTwips);
}

} // namespace

void TkoRtfParser::ControlWord(const TkoRtfTokenizer::Token &aToken)
{
    // The \* flag is read and cleared before anything can return, so it applies only to the very
    // next word, even when that word is dropped.
    const bool ignorable = mIgnorableNext;
    mIgnorableNext = false;
    const TkoRtfDestination destination = State().destination;
    // In a skipped group every word is dropped, and only group ends matter.
    if (destination == TkoRtfDestination::Skip)
        return;
    qsizetype one = 1;
    if (SkipFallback(one))
        return;

    const int word = TkoRtfControlWords::Lookup(aToken.word);
    // After \*, a word that the table does not know as ignorable makes the whole group skipped,
    // with everything nested in it.
    if (ignorable && !TkoRtfControlWords::IsKnownIgnorable(word)) {
        SetDestination(TkoRtfDestination::Skip);
        return;
    }
    // An unknown word without \* is dropped, and the group is still read.
    if (word < 0)
        return;
    // Words that change state send the pending text out first, so the text before them keeps the
    // format it was written in; words that add characters keep accumulating.
    if (!TkoRtfControlWords::AddsCharacters(word))
        Flush();

    const int param = aToken.param;
    // Destination words come first, so that they win over handlers that know the same word; a word
    // taken by its destination goes no further.
    if (DestinationWord(word, param) || DestinationContentWord(word, param))
        return;
    // A word without a parameter is passed 0 here, whatever the tokenizer left in param.
    if (SpecialCharacterWord(word, aToken.hasParam ? param : 0))
        return;
    if (CharacterWord(word, param, aToken.hasParam))
        return;
    // Outside the document's text, paragraph and table words would shape nothing, so they are
    // dropped.
    if (!InDocumentText())
        return;
    if (ParagraphWord(word, param, aToken.hasParam))
        return;
    TableWord(word, param);
}

bool TkoRtfParser::DestinationWord(int aWord, int aParam)
{
    const TkoRtfDestination destination = State().destination;
    switch (aWord) {
    case wAnsiCpg:
        // Only code pages 1 to 65001 are taken; the word still counts as known when its value is
        // refused.
        if (aParam > 0 && aParam <= 65001)
            mDocumentCodePage = aParam;
        return true;
    case wDeff: mDefaultFont = aParam; return true;
    case wMac: mDocumentCodePage = 10000; return true;
    case wPc: mDocumentCodePage = 437; return true;
    case wPca: mDocumentCodePage = 850; return true;
    case wSkippedDestination: SetDestination(TkoRtfDestination::Skip); return true;
    case wFontTable: SetDestination(TkoRtfDestination::FontTable); return true;
    case wColorTable: SetDestination(TkoRtfDestination::ColorTable); return true;
    case wListTable: SetDestination(TkoRtfDestination::ListTable); return true;
    case wListOverrideTable: SetDestination(TkoRtfDestination::ListOverrideTable); return true;
    // \shppict changes nothing, so the picture inside it lands in the destination that the group
    // already has.
    case wShpPict: return true; // its picture is read where the group stands
    case wShp:
        // A shape that BeginShape refuses is skipped with all its content.
        if (!BeginShape())
            SetDestination(TkoRtfDestination::Skip);
        return true;
    case wShpInst:
        SetDestination(destination == TkoRtfDestination::Shape ? TkoRtfDestination::ShapeInstruction
                                                               : TkoRtfDestination::Skip);
        return true;
    case wShpRslt: {
        // What older readers show instead of the shape: read only when the shape gave no picture.
        const int shape = State().shape;
        // The result is skipped when the group is not a shape, its shape index is out of range, or
        // the shape already gave a picture, so the shape is never shown twice.
        if (destination != TkoRtfDestination::Shape || shape < 0 || shape >= int(mShapes.size())
            || mShapes[shape].hasPicture) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        // The result's text goes where the shape itself stands.
        SetDestination(mShapes[shape].outer);
        return true;
    }
    case wPict:
        // A \pict nested in a picture keeps the source being collected instead of starting a new,
        // empty one.
        if (destination == TkoRtfDestination::Picture)
            return true;
        SetDestination(TkoRtfDestination::Picture);
        // A new, empty source replaces any earlier one.
        mPicture.emplace();
        return true;
    case wObject:
        // Only one object is read at a time: a nested \object, or one outside document text, is
        // skipped.
        if (!InDocumentText() || mObject) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        SetDestination(TkoRtfDestination::Object);
        mObject.emplace();
        return true;
    case wObjClass:
        SetDestination(destination == TkoRtfDestination::Object ? TkoRtfDestination::ObjectClass
                                                                : TkoRtfDestination::Skip);
        return true;
    case wObjData:
        SetDestination(destination == TkoRtfDestination::Object ? TkoRtfDestination::ObjectData
                                                                : TkoRtfDestination::Skip);
        return true;
    case wResult:
        // The result of an object is its picture; elsewhere it is shown text.
        if (destination == TkoRtfDestination::Object)
            SetDestination(TkoRtfDestination::ObjectResult);
        return true;
    case wFootnote:
        BeginFootnote();
        return true;
    case wChftn:
        // Inside a note its own number: the note shows that itself.
        if (InDocumentText())
            InsertFootnoteMark();
        return true;
    case wField:
        // Inside a note, \field changes nothing, and the field's shown text runs into the note.
        if (destination == TkoRtfDestination::Footnote)
            return true; // a note keeps the shown text of its fields
        if (!InDocumentText()) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        SetDestination(TkoRtfDestination::Field);
        mFields.emplace_back();
        // The group keeps the field's index so that \fldrslt and the group's end can find it.
        State().field = int(mFields.size()) - 1;
        return true;
    case wFldInst:
        SetDestination(destination == TkoRtfDestination::Field ? TkoRtfDestination::FieldInstruction
                                                               : TkoRtfDestination::Skip);
        return true;
    case wFldRslt:
        if (destination == TkoRtfDestination::Footnote)
            return true;
        if (destination != TkoRtfDestination::Field) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        // The link target is taken from the instruction once it is complete, before any of the
        // result's text arrives.
        if (State().field >= 0 && State().field < int(mFields.size())) {
            Field &field = mFields[State().field];
            field.href = TkoRtfFieldInstruction::HyperlinkTarget(field.instruction);
        }
        SetDestination(TkoRtfDestination::FieldResult);
        return true;
    case wPn:
        if (!InDocumentText()) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        SetDestination(TkoRtfDestination::OldListNumber);
        // Each \pn starts from default numbering.
        mOldStyle = {};
        return true;
    default:
        return false;
    }
}

bool TkoRtfParser::DestinationContentWord(int aWord, int aParam)
{
    // Words that mean something only inside the font, colour, list, picture and object destinations.
    TkoRtfGroupState &state = State();
    switch (state.destination) {
    case TkoRtfDestination::FontTable:
        // A word that adds characters goes on to SpecialCharacterWord and lands in the font's
        // name.
        if (TkoRtfControlWords::AddsCharacters(aWord))
            return false; // a font name may hold \uN
        if (aWord == wF) {
            // A new \f completes the previous font first; a repeated number replaces the earlier
            // entry with an empty one.
            CompleteFont();
            mFontInTable = aParam;
            mFonts[aParam] = Font{};
            return true;
        }
        // \fcharsetN is turned into a code page and \cpgN is taken directly; a result that is not
        // positive leaves 0, the document's code page. Either word before any \f is dropped.
        if ((aWord == wFCharset || aWord == wCpg) && mFontInTable >= 0) {
            const int codePage = aWord == wCpg ? aParam : TkoRtfCodePage::ForCharset(aParam);
            if (codePage > 0)
                mFonts[mFontInTable].codePage = codePage;
            return true;
        }
        // Every other word in the font table is swallowed.
        return true;
    case TkoRtfDestination::ColorTable:
        // Components are clamped, so \red300 is kept as 255 and \green-5 as 0.
        if (aWord == wRed)
            mRed = std::clamp(aParam, 0, 255);
        else if (aWord == wGreen)
            mGreen = std::clamp(aParam, 0, 255);
        else if (aWord == wBlue)
            mBlue = std::clamp(aParam, 0, 255);
        return true;
    case TkoRtfDestination::ListTable:
        // The list's own group becomes the List destination, so its level words are read until
        // that group ends.
        if (aWord == wList) {
            mLists.BeginList();
            SetDestination(TkoRtfDestination::List);
        }
        return true;
    case TkoRtfDestination::List:
        if (aWord == wListId)
            mLists.SetListId(aParam);
        else if (aWord == wListLevel) {
            mLists.BeginLevel();
            SetDestination(TkoRtfDestination::ListLevel);
        }
        return true;
    case TkoRtfDestination::ListLevel:
        if (aWord == wLevelNfc) {
            if (TkoRtfListBuilder::Level *level = mLists.CurrentLevel())
                level->numberFormat = aParam;
        } else if (aWord == wLevelStartAt) {
            if (TkoRtfListBuilder::Level *level = mLists.CurrentLevel())
                level->startAt = std::clamp(aParam, 0, 1000000);
        } else if (aWord == wLevelText) {
            SetDestination(TkoRtfDestination::ListLevelText);
        }
        return true;
    case TkoRtfDestination::ListOverrideTable:
        if (aWord == wListOverride) {
            mLists.BeginOverride();
            SetDestination(TkoRtfDestination::ListOverride);
        }
        return true;
    case TkoRtfDestination::ListOverride:
        if (aWord == wListId)
            mLists.SetOverrideListId(aParam);
        else if (aWord == wLs)
            mLists.SetOverrideNumber(aParam);
        return true;
    case TkoRtfDestination::OldListNumber:
        switch (aWord) {
        case wPnLvlBlt: mOldStyle.numberFormat = TkoRtfListBuilder::Bullet; mOldStyle.level = 1; break;
        case wPnLvlBody: mOldStyle.level = 1; break;
        case wPnLvlCont: mOldStyle.numberFormat = TkoRtfListBuilder::NoNumber; break;
        // For example, \pnlvl0 becomes level 1 and \pnlvl20 becomes level 9.
        case wPnLvl: mOldStyle.level = std::clamp(aParam, 1, 9); break;
        case wPnDec: mOldStyle.numberFormat = TkoRtfListBuilder::Decimal; break;
        case wPnUcrm: mOldStyle.numberFormat = TkoRtfListBuilder::UpperRoman; break;
        case wPnLcrm: mOldStyle.numberFormat = TkoRtfListBuilder::LowerRoman; break;
        case wPnUcltr: mOldStyle.numberFormat = TkoRtfListBuilder::UpperLetter; break;
        case wPnLcltr: mOldStyle.numberFormat = TkoRtfListBuilder::LowerLetter; break;
        case wPnTxtA: SetDestination(TkoRtfDestination::OldListAfter); break;
        case wPnTxtB: SetDestination(TkoRtfDestination::OldListBefore); break;
        default: break;
        }
        return true;
    case TkoRtfDestination::Picture:
        // Without a source being collected, picture words are swallowed and nothing is recorded.
        if (!mPicture)
            return true;
        switch (aWord) {
        case wPngBlip: mPicture->tag = TkoRtfPictureSource::Tag::Png; break;
        case wJpegBlip: mPicture->tag = TkoRtfPictureSource::Tag::Jpeg; break;
        case wDibitmap: mPicture->tag = TkoRtfPictureSource::Tag::Dib; break;
        case wWbitmap: mPicture->tag = TkoRtfPictureSource::Tag::WindowsBitmap; break;
        case wWmetafile: mPicture->tag = TkoRtfPictureSource::Tag::WindowsMetafile; break;
        case wEmfBlip: mPicture->tag = TkoRtfPictureSource::Tag::Emf; break;
        case wMacPict: mPicture->tag = TkoRtfPictureSource::Tag::MacPict; break;
        case wPicW: mPicture->width = aParam; break;
        case wPicH: mPicture->height = aParam; break;
        case wPicWGoal: mPicture->goalWidthTwips = aParam; break;
        case wPicHGoal: mPicture->goalHeightTwips = aParam; break;
        case wPicScaleX: mPicture->scaleX = aParam; break;
        case wPicScaleY: mPicture->scaleY = aParam; break;
        case wPicBpp: mPicture->bitsPerPixel = aParam; break;
        case wPicWbpl: mPicture->bytesPerLine = aParam; break;
        default: break;
        }
        return true;
    case TkoRtfDestination::ShapeInstruction:
        // The shape's bounds are recorded only when the group's shape index is valid.
        if (state.shape >= 0 && state.shape < int(mShapes.size())) {
            Shape &shape = mShapes[state.shape];
            switch (aWord) {
            case wShpLeft: shape.left = aParam; break;
            case wShpTop: shape.top = aParam; break;
            case wShpRight: shape.right = aParam; break;
            case wShpBottom: shape.bottom = aParam; break;
            default: break;
            }
        }
        // Shape instruction words are never taken here, so they go on to the other handlers.
        return false;
    case TkoRtfDestination::Object:
        if (aWord == wObjW)
            mObject->widthTwips = aParam;
        else if (aWord == wObjH)
            mObject->heightTwips = aParam;
        return true;
    case TkoRtfDestination::Footnote:
        // A note is kept as its paragraphs of text.
        if ((aWord == wPar || aWord == wCell || aWord == wRow) && !mFootnotes.empty()
            && int(mFootnotes.back().size()) < kMaxFootnoteParagraphs && !mFootnotes.back().back().isEmpty())
            mFootnotes.back().emplace_back();
        // These words are swallowed inside a note, so they never reach ParagraphWord or TableWord
        // and never end the body's paragraph or cell.
        return aWord == wPar || aWord == wSect || aWord == wPage || aWord == wCell || aWord == wRow;
    case TkoRtfDestination::ObjectClass:
    case TkoRtfDestination::ObjectData:
    case TkoRtfDestination::ObjectResult:
    case TkoRtfDestination::Field:
    case TkoRtfDestination::FieldInstruction:
    case TkoRtfDestination::ListLevelText:
    case TkoRtfDestination::OldListBefore:
    case TkoRtfDestination::OldListAfter:
        // Only characters count here.
        return !TkoRtfControlWords::AddsCharacters(aWord) || aWord == wTab || aWord == wLine;
    default:
        return false;
    }
}

bool TkoRtfParser::SpecialCharacterWord(int aWord, int aParam)
{
    switch (aWord) {
    case wU: {
        int unit = aParam < 0 ? aParam + 65536 : aParam;
        if (unit < 0 || unit > 0xFFFF)
            unit = 0xFFFD;
        if (unit != 0)
            AppendText(QString(QChar(char16_t(unit))));
        mSkipCount = State().unicodeSkip;
        return true;
    }
    case wUc: State().unicodeSkip = std::clamp(aParam, 0, kMaxUnicodeSkip); return true;
    case wTab: AppendText(QStringLiteral("\t")); return true;
    case wLine:
        // The 1000th \line of a paragraph, or any \line once the block and the pending text
        // together pass 16384 characters, ends the paragraph instead of breaking the line.
        if (InDocumentText()
            && (++mLineBreaks >= kMaxParagraphLines
                || mCursor.block().length() + mPendingText.size() > kMaxParagraphLength)) {
            Flush();
            EndParagraph();
            return true;
        }
        AppendText(QString(QChar::LineSeparator));
        return true;
    case wEmDash: AppendText(QString(QChar(0x2014))); return true;
    case wEnDash: AppendText(QString(QChar(0x2013))); return true;
    case wBullet: AppendText(QString(QChar(0x2022))); return true;
    case wLQuote: AppendText(QString(QChar(0x2018))); return true;
    case wRQuote: AppendText(QString(QChar(0x2019))); return true;
    case wLdblQuote: AppendText(QString(QChar(0x201C))); return true;
    case wRdblQuote: AppendText(QString(QChar(0x201D))); return true;
    case wEmSpace: AppendText(QString(QChar(0x2003))); return true;
    case wEnSpace: AppendText(QString(QChar(0x2002))); return true;
    default: return false;
    }
}

bool TkoRtfParser::CharacterWord(int aWord, int aParam, bool aHasParam)
{
    TkoRtfCharState &chars = State().chars;
    // A word with no parameter, or with a nonzero one, switches on: \b and \b1 turn bold on, and
    // \b0 turns it off.
    const bool on = !aHasParam || aParam != 0;
    switch (aWord) {
    case wPlain: chars = TkoRtfCharState{}; return true;
    case wF: chars.font = aParam; return true;
    case wFs:
        // \fs0 is taken as the default; below 2 pt the smaller superscript font can't be made.
        chars.sizeHalfPoints = aParam <= 0 ? 24 : std::clamp(aParam, 4, kMaxFontSizeHalfPoints);
        return true;
    case wB: chars.bold = on; return true;
    case wI: chars.italic = on; return true;
    case wStrike: case wStriked: chars.strike = on; return true;
    case wV: chars.hidden = on; return true;
    case wUl: chars.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline; return true;
    case wUlNone: chars.underline = QTextCharFormat::NoUnderline; return true;
    case wUlD: chars.underline = on ? QTextCharFormat::DotLine : QTextCharFormat::NoUnderline; return true;
    case wUlDash: chars.underline = on ? QTextCharFormat::DashUnderline : QTextCharFormat::NoUnderline; return true;
    case wUlDashD: chars.underline = on ? QTextCharFormat::DashDotLine : QTextCharFormat::NoUnderline; return true;
    case wUlDashDD:
        chars.underline = on ? QTextCharFormat::DashDotDotLine : QTextCharFormat::NoUnderline;
        return true;
    case wUlWave: chars.underline = on ? QTextCharFormat::WaveUnderline : QTextCharFormat::NoUnderline; return true;
    case wSuper:
        chars.verticalAlignment = on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal;
        return true;
    case wSub:
        chars.verticalAlignment = on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal;
        return true;
    case wNoSuperSub: chars.verticalAlignment = QTextCharFormat::AlignNormal; return true;
    case wUp:
        chars.verticalAlignment = aParam != 0 || !aHasParam ? QTextCharFormat::AlignSuperScript
                                                            : QTextCharFormat::AlignNormal;
        return true;
    case wDn:
        chars.verticalAlignment = aParam != 0 || !aHasParam ? QTextCharFormat::AlignSubScript
                                                            : QTextCharFormat::AlignNormal;
        return true;
    case wCf: chars.foreground = aParam; return true;
    // Index 0 and negative indexes mean no background (-1).
    case wCb: case wHighlight: case wChcbpat: chars.background = aParam > 0 ? aParam : -1; return true;
    default: return false;
    }
}

bool TkoRtfParser::ParagraphWord(int aWord, int aParam, bool aHasParam)
{
    TkoRtfParaState &para = State().para;
    switch (aWord) {
    case wPard: para = TkoRtfParaState{}; return true;
    case wQl: para.alignment = Qt::AlignLeft; return true;
    case wQr: para.alignment = Qt::AlignRight; return true;
    case wQc: para.alignment = Qt::AlignHCenter; return true;
    case wQj: para.alignment = Qt::AlignJustify; return true;
    case wLi: para.leftTwips = length(aParam); return true;
    case wRi: para.rightTwips = length(aParam); return true;
    case wFi: para.firstLineTwips = length(aParam); return true;
    // Space before and after a paragraph is never negative.
    case wSb: para.spaceBeforeTwips = std::max(0, length(aParam)); return true;
    case wSa: para.spaceAfterTwips = std::max(0, length(aParam)); return true;
    case wSl: para.lineSpacing = length(aParam); return true;
    case wSlMult: para.lineMultiple = aParam != 0; return true;
    case wTqr: para.nextTabType = QTextOption::RightTab; return true;
    case wTqc: para.nextTabType = QTextOption::CenterTab; return true;
    case wTqDec: para.nextTabType = QTextOption::DelimiterTab; return true;
    // At most 64 tabs are kept. The position is in points, so \tx1440 gives a tab at 72 pt. The
    // type chosen by \tqr, \tqc or \tqdec applies only to this tab, even when the tab is dropped.
    case wTx:
        if (para.tabs.size() < kMaxTabs) {
            QTextOption::Tab tab(Points(std::max(0, length(aParam))), para.nextTabType);
            if (para.nextTabType == QTextOption::DelimiterTab)
                tab.delimiter = QLocale(QLocale::Czech).decimalPoint().at(0);
            para.tabs.append(tab);
        }
        para.nextTabType = QTextOption::LeftTab;
        return true;
    case wIntbl: para.inTable = true; return true;
    // \itap0 takes the paragraph out of the table.
    case wItap: para.inTable = aParam > 0; return true;
    case wLs: para.listOverride = aParam; return true;
    case wIlvl: para.listLevel = aParam; return true;
    case wPar: EndParagraph(); return true;
    case wSect:
        // The end of a section ends its last paragraph, unless a paragraph mark just did.
        if (!mBlockFromParagraphMark || mCursor.block().length() > 1 || !mPendingText.isEmpty())
            EndParagraph();
        return true;
    case wPage:
        EndParagraph();
        // The page break is kept for the paragraph that comes next.
        mPageBreakBefore = true;
        return true;
    case wPageBb: para.pageBreakBefore = aParam != 0 || !aHasParam; return true;
    default: return false;
    }
}

bool TkoRtfParser::TableWord(int aWord, int aParam)
{
    switch (aWord) {
    case wTrowd: mTables.BeginRowDefinition(); return true;
    case wTrgaph: mTables.SetGap(aParam); return true;
    case wTrql: mTables.SetRowAlignment(Qt::AlignLeft); return true;
    case wTrqr: mTables.SetRowAlignment(Qt::AlignRight); return true;
    case wTrqc: mTables.SetRowAlignment(Qt::AlignHCenter); return true;
    case wCellx: mTables.EndCellDefinition(aParam); return true;
    case wClcbpat: mTables.SetCellBackground(Color(aParam)); return true;
    case wClVertAlT: mTables.SetCellVerticalAlignment(QTextCharFormat::AlignTop); return true;
    case wClVertAlC: mTables.SetCellVerticalAlignment(QTextCharFormat::AlignMiddle); return true;
    case wClVertAlB: mTables.SetCellVerticalAlignment(QTextCharFormat::AlignBottom); return true;
    // A cell border is set only when a side word comes before a border style word; \brdrnone
    // clears the pending side, so that side gets no border.
    case wClBrdr: mBorderPending = true; return true;
    case wBrdrStyle:
        if (mBorderPending)
            mTables.SetCellBorder();
        mBorderPending = false;
        return true;
    case wBrdrNone: mBorderPending = false; return true;
    case wClMgf: mTables.SetCellHorizontalMerge(TkoRtfTableBuilder::Merge::First); return true;
    case wClMrg: mTables.SetCellHorizontalMerge(TkoRtfTableBuilder::Merge::Next); return true;
    case wClVmgf: mTables.SetCellVerticalMerge(TkoRtfTableBuilder::Merge::First); return true;
    case wClVmrg: mTables.SetCellVerticalMerge(TkoRtfTableBuilder::Merge::Next); return true;
    case wCell: EndCell(); return true;
    case wRow:
        mTables.EndRow();
        // Once a row ends, a following \sect always ends the paragraph.
        mBlockFromParagraphMark = false;
        return true;
    case wNestCell: case wNestRow:
        // Nested tables are flattened: each of their cells becomes a paragraph of the outer cell.
        EndParagraph();
        return true;
    default: return false;
    }
}
