#pragma once

#include <QByteArrayView>

// The control words the RTF reader knows, by what they touch.
enum TkoRtfWord {
    // document
    wAnsiCpg, wDeff, wMac, wPc, wPca,
    // destinations
    wFontTable, wColorTable, wPict, wObject, wObjClass, wObjData, wResult, wField, wFldInst, wFldRslt,
    wListTable, wList, wListLevel, wLevelText, wListOverrideTable, wListOverride, wPn, wPnTxtA, wPnTxtB,
    wShpPict, wShp, wShpInst, wShpRslt, wFootnote, wSkippedDestination,
    // font and colour tables
    wF, wFCharset, wCpg, wRed, wGreen, wBlue,
    // characters
    wPlain, wFs, wB, wI, wStrike, wStriked, wV, wUl, wUlNone, wUlD, wUlDash, wUlDashD, wUlDashDD, wUlWave,
    wSuper, wSub, wNoSuperSub, wUp, wDn, wCf, wCb, wHighlight, wChcbpat,
    // paragraphs
    wPard, wQl, wQr, wQc, wQj, wLi, wRi, wFi, wSb, wSa, wSl, wSlMult, wTx, wTqr, wTqc, wTqDec, wIntbl, wItap,
    wLs, wIlvl, wPar, wSect, wPage, wPageBb, wChftn,
    // tables
    wTrowd, wTrgaph, wTrql, wTrqr, wTrqc, wCellx, wClcbpat, wClVertAlC, wClVertAlB, wClVertAlT, wClBrdr,
    wBrdrStyle, wBrdrNone, wClMgf, wClMrg, wClVmgf, wClVmrg, wCell, wNestCell, wRow, wNestRow,
    // special characters
    wU, wUc, wTab, wLine, wEmDash, wEnDash, wBullet, wLQuote, wRQuote, wLdblQuote, wRdblQuote, wEmSpace,
    wEnSpace,
    // pictures and objects
    wPngBlip, wJpegBlip, wDibitmap, wWbitmap, wWmetafile, wEmfBlip, wMacPict, wPicW, wPicH, wPicWGoal,
    wPicHGoal, wPicScaleX, wPicScaleY, wPicBpp, wPicWbpl, wObjW, wObjH, wShpLeft, wShpTop, wShpRight, wShpBottom,
    // lists
    wListId, wLevelNfc, wLevelStartAt, wPnLvlBlt, wPnLvlBody, wPnLvlCont, wPnLvl, wPnDec, wPnUcrm, wPnLcrm, wPnUcltr, wPnLcltr,
};

class TkoRtfControlWords
{
public:
    // The word of a name, or -1 for words the reader ignores.
    static int Lookup(QByteArrayView aName);
    // Destinations behind \* that the reader understands; every other one is skipped.
    static bool IsKnownIgnorable(int aWord);
    // Words that only add characters to the text.
    static bool AddsCharacters(int aWord);
};
