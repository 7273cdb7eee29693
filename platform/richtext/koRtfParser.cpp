#include "koRtfParser.h"

#include "koRichTextObjects.h"

#include <QHash>
#include <QLocale>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

enum Word {
    // document
    wAnsiCpg, wDeff, wMac, wPc, wPca,
    // destinations
    wFontTable, wColorTable, wPict, wObject, wObjClass, wObjData, wResult, wField, wFldInst, wFldRslt,
    wListTable, wList, wListLevel, wLevelText, wListOverrideTable, wListOverride, wPn, wPnTxtA, wPnTxtB,
    wShpPict, wSkippedDestination,
    // font and colour tables
    wF, wFCharset, wCpg, wRed, wGreen, wBlue,
    // characters
    wPlain, wFs, wB, wI, wStrike, wStriked, wV, wUl, wUlNone, wUlD, wUlDash, wUlDashD, wUlDashDD, wUlWave,
    wSuper, wSub, wNoSuperSub, wUp, wDn, wCf, wCb, wHighlight, wChcbpat,
    // paragraphs
    wPard, wQl, wQr, wQc, wQj, wLi, wRi, wFi, wSb, wSa, wSl, wSlMult, wTx, wTqr, wTqc, wTqDec, wIntbl, wItap,
    wLs, wIlvl, wPar, wSect, wPage,
    // tables
    wTrowd, wTrgaph, wTrql, wTrqr, wTrqc, wCellx, wClcbpat, wClVertAlC, wClVertAlB, wClVertAlT, wClBrdr,
    wBrdrStyle, wBrdrNone, wClMgf, wClMrg, wClVmgf, wClVmrg, wCell, wNestCell, wRow, wNestRow,
    // special characters
    wU, wUc, wTab, wLine, wEmDash, wEnDash, wBullet, wLQuote, wRQuote, wLdblQuote, wRdblQuote, wEmSpace,
    wEnSpace,
    // pictures and objects
    wPngBlip, wJpegBlip, wDibitmap, wWbitmap, wWmetafile, wEmfBlip, wMacPict, wPicW, wPicH, wPicWGoal,
    wPicHGoal, wPicScaleX, wPicScaleY, wPicBpp, wPicWbpl, wObjW, wObjH,
    // lists
    wListId, wLevelNfc, wPnLvlBlt, wPnLvlBody, wPnLvlCont, wPnLvl, wPnDec, wPnUcrm, wPnLcrm, wPnUcltr, wPnLcltr,
};

const QHash<QByteArray, int> &words()
{
    static const QHash<QByteArray, int> table = [] {
        QHash<QByteArray, int> t{
            {"ansicpg", wAnsiCpg}, {"deff", wDeff}, {"mac", wMac}, {"pc", wPc}, {"pca", wPca},
            {"fonttbl", wFontTable}, {"colortbl", wColorTable}, {"pict", wPict}, {"object", wObject},
            {"objclass", wObjClass}, {"objdata", wObjData}, {"result", wResult}, {"field", wField},
            {"fldinst", wFldInst}, {"fldrslt", wFldRslt}, {"listtable", wListTable}, {"list", wList},
            {"listlevel", wListLevel}, {"leveltext", wLevelText}, {"listoverridetable", wListOverrideTable},
            {"listoverride", wListOverride}, {"pn", wPn}, {"pntxta", wPnTxtA}, {"pntxtb", wPnTxtB},
            {"shppict", wShpPict},
            {"f", wF}, {"fcharset", wFCharset}, {"cpg", wCpg}, {"red", wRed}, {"green", wGreen}, {"blue", wBlue},
            {"plain", wPlain}, {"fs", wFs}, {"b", wB}, {"i", wI}, {"strike", wStrike}, {"striked", wStriked},
            {"v", wV}, {"ul", wUl}, {"ulnone", wUlNone}, {"uld", wUlD}, {"uldash", wUlDash},
            {"uldashd", wUlDashD}, {"uldashdd", wUlDashDD}, {"ulwave", wUlWave}, {"uldb", wUl}, {"ulw", wUl},
            {"ulth", wUl}, {"ulhwave", wUlWave}, {"ululdbwave", wUlWave}, {"super", wSuper}, {"sub", wSub},
            {"nosupersub", wNoSuperSub}, {"up", wUp}, {"dn", wDn}, {"cf", wCf}, {"cb", wCb},
            {"highlight", wHighlight}, {"chcbpat", wChcbpat},
            {"pard", wPard}, {"ql", wQl}, {"qr", wQr}, {"qc", wQc}, {"qj", wQj}, {"qd", wQj}, {"li", wLi},
            {"lin", wLi}, {"ri", wRi}, {"rin", wRi}, {"fi", wFi}, {"sb", wSb}, {"sa", wSa}, {"sl", wSl},
            {"slmult", wSlMult}, {"tx", wTx}, {"tqr", wTqr}, {"tqc", wTqc}, {"tqdec", wTqDec},
            {"intbl", wIntbl}, {"itap", wItap}, {"ls", wLs}, {"ilvl", wIlvl}, {"par", wPar}, {"sect", wSect},
            {"page", wPage},
            {"trowd", wTrowd}, {"trgaph", wTrgaph}, {"trql", wTrql}, {"trqr", wTrqr}, {"trqc", wTrqc},
            {"cellx", wCellx}, {"clcbpat", wClcbpat}, {"clvertalc", wClVertAlC}, {"clvertalb", wClVertAlB},
            {"clvertalt", wClVertAlT}, {"clbrdrt", wClBrdr}, {"clbrdrb", wClBrdr}, {"clbrdrl", wClBrdr},
            {"clbrdrr", wClBrdr}, {"brdrnone", wBrdrNone}, {"clmgf", wClMgf}, {"clmrg", wClMrg},
            {"clvmgf", wClVmgf}, {"clvmrg", wClVmrg}, {"cell", wCell}, {"nestcell", wNestCell},
            {"row", wRow}, {"nestrow", wNestRow},
            {"u", wU}, {"uc", wUc}, {"tab", wTab}, {"line", wLine}, {"emdash", wEmDash}, {"endash", wEnDash},
            {"bullet", wBullet}, {"lquote", wLQuote}, {"rquote", wRQuote}, {"ldblquote", wLdblQuote},
            {"rdblquote", wRdblQuote}, {"emspace", wEmSpace}, {"enspace", wEnSpace},
            {"pngblip", wPngBlip}, {"jpegblip", wJpegBlip}, {"dibitmap", wDibitmap}, {"wbitmap", wWbitmap},
            {"wmetafile", wWmetafile}, {"emfblip", wEmfBlip}, {"macpict", wMacPict}, {"picw", wPicW},
            {"pich", wPicH}, {"picwgoal", wPicWGoal}, {"pichgoal", wPicHGoal}, {"picscalex", wPicScaleX},
            {"picscaley", wPicScaleY}, {"picbpp", wPicBpp}, {"picwbpl", wPicWbpl}, {"objw", wObjW},
            {"objh", wObjH},
            {"listid", wListId}, {"levelnfc", wLevelNfc}, {"pnlvlblt", wPnLvlBlt}, {"pnlvlbody", wPnLvlBody},
            {"pnlvlcont", wPnLvlCont}, {"pnlvl", wPnLvl}, {"pndec", wPnDec}, {"pnucrm", wPnUcrm},
            {"pnlcrm", wPnLcrm}, {"pnucltr", wPnUcltr}, {"pnlcltr", wPnLcltr}, {"pncard", wPnDec},
            {"pnord", wPnDec}, {"pnordt", wPnDec},
        };
        // Destinations whose text is not part of the document.
        for (const char *name : {"stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer",
                                 "footerl", "footerr", "footerf", "footnote", "annotation", "pntext", "listtext",
                                 "listname", "nonshppict", "xe", "tc", "txe", "rxe", "revtbl", "filetbl",
                                 "atnauthor", "atndate", "atnid", "private", "template", "fldtype"})
            t.insert(name, wSkippedDestination);
        for (const char *name : {"brdrs", "brdrth", "brdrsh", "brdrdb", "brdrdot", "brdrdash", "brdrhair",
                                 "brdrdashsm", "brdrdashd", "brdrdashdd", "brdrtriple", "brdrinset",
                                 "brdroutset", "brdremboss", "brdrengrave", "brdrframe", "brdrwavy"})
            t.insert(name, wBrdrStyle);
        return t;
    }();
    return table;
}

// Destinations behind \* that this reader understands; every other one is skipped.
bool isKnownIgnorable(int aWord)
{
    switch (aWord) {
    case wFldInst: case wPn: case wListTable: case wListOverrideTable: case wObjClass: case wObjData:
    case wShpPict: case wPict:
        return true;
    default:
        return false;
    }
}

// Words that only add characters: the text before them needs no flushing.
bool addsCharacters(int aWord)
{
    return (aWord >= wU && aWord <= wEnSpace) && aWord != wUc;
}

bool isDocumentText(TkoRtfDestination aDestination)
{
    return aDestination == TkoRtfDestination::Body || aDestination == TkoRtfDestination::FieldResult;
}

constexpr int kMaxUnicodeSkip = 16;
constexpr int kMaxFontSizeHalfPoints = 3276;
constexpr int kMaxTabs = 64;
constexpr qsizetype kMaxSideText = 64 * 1024; // font names, field instructions, level texts

double points(int aTwips)
{
    return aTwips / 20.0;
}

void appendBounded(QString &aTarget, const QString &aText)
{
    if (aTarget.size() < kMaxSideText)
        aTarget += aText.left(kMaxSideText - aTarget.size());
}

} // namespace

TkoRtfParser::TkoRtfParser(QTextDocument &aDocument)
    : mDocument(aDocument)
    , mCursor(&aDocument)
    , mTables(mCursor)
{
    mStack.emplace_back();
    mStack.back().destination = TkoRtfDestination::Skip; // outside the outermost group nothing is read
}

void TkoRtfParser::Parse(QByteArrayView aRtf)
{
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

void TkoRtfParser::GroupStart()
{
    Flush();
    mSkipCount = 0;
    mIgnorableNext = false;
    if (int(mStack.size()) > kMaxGroupDepth) {
        ++mIgnoredDepth;
        return;
    }
    TkoRtfGroupState state = mStack.back();
    state.ownsDestination = false;
    if (mStack.size() == 1)
        state.destination = TkoRtfDestination::Body;
    mStack.push_back(std::move(state));
}

void TkoRtfParser::GroupEnd()
{
    Flush();
    mSkipCount = 0;
    mIgnorableNext = false;
    if (mIgnoredDepth > 0) {
        --mIgnoredDepth;
        return;
    }
    if (mStack.size() <= 1)
        return;
    TkoRtfGroupState ended = std::move(mStack.back());
    mStack.pop_back();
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
        if (!mFields.empty() && aEnded.field == int(mFields.size()) - 1)
            mFields.pop_back();
        break;
    case TkoRtfDestination::FontTable:
        CompleteFont();
        mFontInTable = -1;
        break;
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
    State().destination = aDestination;
    State().ownsDestination = true;
}

bool TkoRtfParser::SkipFallback(qsizetype &aCount)
{
    if (mSkipCount <= 0)
        return false;
    const qsizetype skipped = std::min<qsizetype>(mSkipCount, aCount);
    mSkipCount -= int(skipped);
    aCount -= skipped;
    return true;
}

void TkoRtfParser::ControlWord(const TkoRtfTokenizer::Token &aToken)
{
    const bool ignorable = mIgnorableNext;
    mIgnorableNext = false;
    const TkoRtfDestination destination = State().destination;
    if (destination == TkoRtfDestination::Skip)
        return;
    qsizetype one = 1;
    if (SkipFallback(one))
        return;

    const auto found = words().constFind(QByteArray::fromRawData(aToken.word.data(), aToken.word.size()));
    const int word = found == words().constEnd() ? -1 : found.value();
    if (ignorable && !isKnownIgnorable(word)) {
        SetDestination(TkoRtfDestination::Skip);
        return;
    }
    if (word < 0)
        return;
    if (!addsCharacters(word))
        Flush();

    const int param = aToken.param;
    if (DestinationWord(word, param) || TableOfDestinationWord(word, param))
        return;
    if (SpecialCharacterWord(word, aToken.hasParam ? param : 0))
        return;
    if (CharacterWord(word, param, aToken.hasParam))
        return;
    if (!InDocumentText())
        return;
    if (ParagraphWord(word, param))
        return;
    TableWord(word, param);
}

bool TkoRtfParser::DestinationWord(int aWord, int aParam)
{
    const TkoRtfDestination destination = State().destination;
    switch (aWord) {
    case wAnsiCpg:
        if (aParam > 0 && aParam < 65000)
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
    case wShpPict: return true; // its picture is read where the group stands
    case wPict:
        if (destination == TkoRtfDestination::Picture)
            return true;
        mPicture.emplace();
        SetDestination(TkoRtfDestination::Picture);
        return true;
    case wObject:
        if (!InDocumentText() || mObject) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        mObject.emplace();
        SetDestination(TkoRtfDestination::Object);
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
    case wField:
        if (!InDocumentText()) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        mFields.emplace_back();
        State().field = int(mFields.size()) - 1;
        SetDestination(TkoRtfDestination::Field);
        return true;
    case wFldInst:
        SetDestination(destination == TkoRtfDestination::Field ? TkoRtfDestination::FieldInstruction
                                                               : TkoRtfDestination::Skip);
        return true;
    case wFldRslt:
        if (destination != TkoRtfDestination::Field) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        if (State().field >= 0 && State().field < int(mFields.size())) {
            Field &field = mFields[State().field];
            field.href = HyperlinkTarget(field.instruction);
        }
        SetDestination(TkoRtfDestination::FieldResult);
        return true;
    case wPn:
        if (!InDocumentText()) {
            SetDestination(TkoRtfDestination::Skip);
            return true;
        }
        mOldStyle = {};
        SetDestination(TkoRtfDestination::OldListNumber);
        return true;
    default:
        return false;
    }
}

bool TkoRtfParser::TableOfDestinationWord(int aWord, int aParam)
{
    // Words that mean something only inside the font, colour, list, picture and object destinations.
    TkoRtfGroupState &state = State();
    switch (state.destination) {
    case TkoRtfDestination::FontTable:
        if (addsCharacters(aWord))
            return false; // a font name may hold \uN
        if (aWord == wF) {
            CompleteFont();
            mFontInTable = aParam;
            mFonts[aParam] = Font{};
            return true;
        }
        if ((aWord == wFCharset || aWord == wCpg) && mFontInTable >= 0) {
            const int codePage = aWord == wCpg ? aParam : TkoRtfCodePage::ForCharset(aParam);
            if (codePage > 0)
                mFonts[mFontInTable].codePage = codePage;
            return true;
        }
        return true;
    case TkoRtfDestination::ColorTable:
        if (aWord == wRed)
            mRed = std::clamp(aParam, 0, 255);
        else if (aWord == wGreen)
            mGreen = std::clamp(aParam, 0, 255);
        else if (aWord == wBlue)
            mBlue = std::clamp(aParam, 0, 255);
        return true;
    case TkoRtfDestination::ListTable:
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
    case TkoRtfDestination::Object:
        if (aWord == wObjW)
            mObject->widthTwips = aParam;
        else if (aWord == wObjH)
            mObject->heightTwips = aParam;
        return true;
    case TkoRtfDestination::ObjectClass:
    case TkoRtfDestination::ObjectData:
    case TkoRtfDestination::ObjectResult:
    case TkoRtfDestination::Field:
    case TkoRtfDestination::FieldInstruction:
    case TkoRtfDestination::ListLevelText:
    case TkoRtfDestination::OldListBefore:
    case TkoRtfDestination::OldListAfter:
        // Only characters count here.
        return !addsCharacters(aWord) || aWord == wTab || aWord == wLine;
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
    case wLine: AppendText(QString(QChar::LineSeparator)); return true;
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
    case wCb: case wHighlight: case wChcbpat: chars.background = aParam; return true;
    default: return false;
    }
}

bool TkoRtfParser::ParagraphWord(int aWord, int aParam)
{
    TkoRtfParaState &para = State().para;
    switch (aWord) {
    case wPard: para = TkoRtfParaState{}; return true;
    case wQl: para.alignment = Qt::AlignLeft; return true;
    case wQr: para.alignment = Qt::AlignRight; return true;
    case wQc: para.alignment = Qt::AlignHCenter; return true;
    case wQj: para.alignment = Qt::AlignJustify; return true;
    case wLi: para.leftTwips = aParam; return true;
    case wRi: para.rightTwips = aParam; return true;
    case wFi: para.firstLineTwips = aParam; return true;
    case wSb: para.spaceBeforeTwips = aParam; return true;
    case wSa: para.spaceAfterTwips = aParam; return true;
    case wSl: para.lineSpacing = aParam; return true;
    case wSlMult: para.lineMultiple = aParam != 0; return true;
    case wTqr: para.nextTabType = QTextOption::RightTab; return true;
    case wTqc: para.nextTabType = QTextOption::CenterTab; return true;
    case wTqDec: para.nextTabType = QTextOption::DelimiterTab; return true;
    case wTx:
        if (para.tabs.size() < kMaxTabs) {
            QTextOption::Tab tab(points(aParam), para.nextTabType);
            if (para.nextTabType == QTextOption::DelimiterTab)
                tab.delimiter = QLocale(QLocale::Czech).decimalPoint().at(0);
            para.tabs.append(tab);
        }
        para.nextTabType = QTextOption::LeftTab;
        return true;
    case wIntbl: para.inTable = true; return true;
    case wItap: para.inTable = aParam > 0; return true;
    case wLs: para.listOverride = aParam; return true;
    case wIlvl: para.listLevel = aParam; return true;
    case wPar: case wSect: EndParagraph(); return true;
    case wPage:
        EndParagraph();
        mPageBreakBefore = true;
        return true;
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
        mBlockFromParagraphMark = false;
        return true;
    case wNestCell: case wNestRow:
        // Nested tables are flattened: each of their cells becomes a paragraph of the outer cell.
        EndParagraph();
        return true;
    default: return false;
    }
}

void TkoRtfParser::ControlSymbol(char aSymbol)
{
    if (State().destination == TkoRtfDestination::Skip) {
        mIgnorableNext = false;
        return;
    }
    if (aSymbol == '*') {
        mIgnorableNext = true;
        return;
    }
    mIgnorableNext = false;
    qsizetype one = 1;
    if (SkipFallback(one))
        return;
    switch (aSymbol) {
    case '\\': case '{': case '}':
        AppendBytes(QByteArrayView(&aSymbol, 1));
        break;
    case '~': AppendText(QString(QChar(0x00A0))); break;
    case '-': AppendText(QString(QChar(0x00AD))); break;
    case '_': AppendText(QString(QChar(0x2011))); break;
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
    if (SkipFallback(count))
        aBytes = aBytes.sliced(aBytes.size() - count);
    if (aBytes.isEmpty())
        return;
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
    const int font = state.destination == TkoRtfDestination::FontTable ? mFontInTable
                     : state.chars.font >= 0                          ? state.chars.font
                                                                      : mDefaultFont;
    const auto found = mFonts.find(font);
    if (found != mFonts.end() && found->second.codePage > 0)
        return found->second.codePage;
    return mDocumentCodePage;
}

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
    const QString text = std::exchange(mPendingText, QString());
    Deliver(text);
}

void TkoRtfParser::Deliver(const QString &aText)
{
    TkoRtfGroupState &state = State();
    switch (state.destination) {
    case TkoRtfDestination::Body:
    case TkoRtfDestination::FieldResult:
        if (!state.chars.hidden)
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
        if (TkoRtfListBuilder::Level *level = mLists.CurrentLevel())
            appendBounded(level->text, aText);
        break;
    case TkoRtfDestination::OldListBefore:
        appendBounded(mOldStyle.before, aText);
        break;
    case TkoRtfDestination::OldListAfter:
        appendBounded(mOldStyle.after, aText);
        break;
    default:
        break;
    }
}

void TkoRtfParser::DeliverFontName(const QString &aText)
{
    if (mFontInTable < 0)
        return;
    Font &font = mFonts[mFontInTable];
    for (const QChar c : aText) {
        if (font.complete)
            return;
        if (c == QLatin1Char(';')) {
            CompleteFont();
            continue;
        }
        if (font.name.size() < 256)
            font.name += c;
    }
}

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

void TkoRtfParser::CompleteFont()
{
    const auto found = mFonts.find(mFontInTable);
    if (found == mFonts.end() || found->second.complete)
        return;
    found->second.name = found->second.name.trimmed();
    found->second.complete = true;
}

QColor TkoRtfParser::Color(int aIndex) const
{
    if (aIndex < 0 || aIndex >= int(mColors.size()))
        return {};
    return mColors[aIndex];
}

QTextCharFormat TkoRtfParser::CharFormat() const
{
    const TkoRtfGroupState &state = mStack.back();
    const TkoRtfCharState &chars = state.chars;
    QTextCharFormat format;
    const auto font = mFonts.find(chars.font >= 0 ? chars.font : mDefaultFont);
    if (font != mFonts.end() && !font->second.name.isEmpty())
        format.setFontFamilies(QStringList{font->second.name});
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
    for (const QChar c : aText) {
        // Control characters have no place in a paragraph; the paragraph and line marks come from words.
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            continue;
        if (c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1
            || c == QChar::ObjectReplacementCharacter)
            continue;
        text += c;
    }
    if (text.isEmpty())
        return;
    EnterParagraph();
    mCursor.insertText(text, CharFormat());
    mBlockFromParagraphMark = false;
}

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
    const bool listed = para.listOverride > 0 || para.oldList >= 0;
    // The indentation of a list item is the list's; the paragraph's own indents would add to it.
    if (!listed) {
        if (para.leftTwips)
            format.setLeftMargin(points(para.leftTwips));
        if (para.firstLineTwips)
            format.setTextIndent(points(para.firstLineTwips));
    }
    if (para.rightTwips)
        format.setRightMargin(points(para.rightTwips));
    if (para.spaceBeforeTwips)
        format.setTopMargin(points(para.spaceBeforeTwips));
    if (para.spaceAfterTwips)
        format.setBottomMargin(points(para.spaceAfterTwips));
    if (para.lineSpacing > 0 && para.lineMultiple)
        format.setLineHeight(para.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (para.lineSpacing > 0)
        format.setLineHeight(points(para.lineSpacing), QTextBlockFormat::MinimumHeight);
    else if (para.lineSpacing < 0)
        format.setLineHeight(points(-para.lineSpacing), QTextBlockFormat::FixedHeight);
    if (!para.tabs.isEmpty())
        format.setTabPositions(para.tabs);
    if (mPageBreakBefore)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    mPageBreakBefore = false;
    mCursor.setBlockFormat(format);
    mLists.Attach(mCursor, para.listOverride, para.listLevel, para.oldList);
}

void TkoRtfParser::EndParagraph()
{
    EnterParagraph();
    ApplyParagraphFormat();
    mCursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    mBlockFromParagraphMark = true;
}

void TkoRtfParser::EndCell()
{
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
    const QTextBlock block = mCursor.block();
    if (mBlockFromParagraphMark && block.length() == 1 && !mCursor.currentTable() && block.previous().isValid()) {
        // The last paragraph mark closes the last paragraph; it opens no empty one.
        QTextCursor previous(block.previous());
        if (previous.currentFrame() == mCursor.currentFrame() && !previous.currentTable()) {
            mCursor.deletePreviousChar();
            return;
        }
    }
    if (!mBlockFromParagraphMark && block.length() > 1 && !mCursor.currentTable())
        ApplyParagraphFormat();
}

void TkoRtfParser::EndPicture()
{
    if (!mPicture)
        return;
    const TkoRtfPictureSource source = std::move(*mPicture);
    mPicture.reset();
    const TkoRtfDestination destination = State().destination;
    if (mObject && destination == TkoRtfDestination::ObjectResult) {
        if (!mObject->picture)
            mObject->picture = TkoRtfPicture::Decode(source);
        return;
    }
    if (isDocumentText(destination))
        InsertPicture(TkoRtfPicture::Decode(source), nullptr);
}

void TkoRtfParser::EndObject()
{
    if (!mObject)
        return;
    const Object object = std::move(*mObject);
    mObject.reset();
    if (!InDocumentText())
        return;
    TkoRtfPicture picture;
    if (object.picture) {
        picture = *object.picture;
    } else {
        picture.image = TkoRtfPicture::Placeholder();
        picture.widthPoints = object.widthTwips > 0 ? std::min(points(object.widthTwips), 20000.0) : 24;
        picture.heightPoints = object.heightTwips > 0 ? std::min(points(object.heightTwips), 20000.0) : 24;
    }
    InsertPicture(picture, &object);
}

void TkoRtfParser::InsertPicture(const TkoRtfPicture &aPicture, const Object *aObject)
{
    EnterParagraph();
    const QString name = QStringLiteral("korichtext:image/%1").arg(++mImageCount);
    mDocument.addResource(QTextDocument::ImageResource, QUrl(name), aPicture.image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(aPicture.widthPoints);
    format.setHeight(aPicture.heightPoints);
    if (!aPicture.keptData.isEmpty()) {
        format.setProperty(koRichText::PictureData, aPicture.keptData);
        format.setProperty(koRichText::PictureKind, aPicture.kind);
    }
    if (aPicture.goalWidthTwips > 0)
        format.setProperty(koRichText::GoalWidthTwips, aPicture.goalWidthTwips);
    if (aPicture.goalHeightTwips > 0)
        format.setProperty(koRichText::GoalHeightTwips, aPicture.goalHeightTwips);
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

QString TkoRtfParser::HyperlinkTarget(const QString &aInstruction)
{
    // HYPERLINK "target" [\l "bookmark"] [\o "tip"] [\t "frame"] ...
    const QString text = aInstruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool inArgument = false;
    for (qsizetype i = 9; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\\')) {
                current += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
            continue;
        }
        if (c.isSpace()) {
            if (inArgument)
                arguments.append(std::exchange(current, QString()));
            inArgument = false;
            continue;
        }
        current += c;
        inArgument = true;
    }
    if (inArgument)
        arguments.append(current);

    QString target;
    QString bookmark;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(QLatin1Char('\\')) && argument.size() == 2) {
            if (argument.at(1) == QLatin1Char('l') && i + 1 < arguments.size())
                bookmark = arguments.at(i + 1);
            if (argument.at(1) != QLatin1Char('m') && argument.at(1) != QLatin1Char('n'))
                ++i; // the switch's own argument
            continue;
        }
        if (target.isEmpty())
            target = argument;
    }
    if (!bookmark.isEmpty())
        target += QLatin1Char('#') + bookmark;
    return target;
}
