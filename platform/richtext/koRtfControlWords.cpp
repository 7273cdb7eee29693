/*
 * Maps RTF control-word names to TkoRtfWord values through one hash built on first use. It also
 * sorts words for the reader: which starred destinations it handles, and which only add
 * characters. Lookup gives -1 for any name outside the table, so every control word not listed
 * here is ignored by the caller. Several names map to one word where the reader treats them alike.
 */
#include "koRtfControlWords.h"

#include <QByteArray>
#include <QHash>

namespace {

const QHash<QByteArray, int> &table()
{
    // The table is a function-local static, so the language builds it once, on the first call, and
    // makes that initialisation thread-safe.
    static const QHash<QByteArray, int> words = [] {
        // Several names share one word. pncard, pnord and pnordt give wPnDec; uldb, ulw and ulth
        // give wUl; ulhwave and ululdbwave give wUlWave; qd gives wQj; lin and rin give wLi and
        // wRi; shpgrp gives wShp.
        QHash<QByteArray, int> t{
            {"ansicpg", wAnsiCpg}, {"deff", wDeff}, {"mac", wMac}, {"pc", wPc}, {"pca", wPca},
            {"fonttbl", wFontTable}, {"colortbl", wColorTable}, {"pict", wPict}, {"object", wObject},
            {"objclass", wObjClass}, {"objdata", wObjData}, {"result", wResult}, {"field", wField},
            {"fldinst", wFldInst}, {"fldrslt", wFldRslt}, {"listtable", wListTable}, {"list", wList},
            {"listlevel", wListLevel}, {"leveltext", wLevelText}, {"listoverridetable", wListOverrideTable},
            {"listoverride", wListOverride}, {"pn", wPn}, {"pntxta", wPnTxtA}, {"pntxtb", wPnTxtB},
            {"shppict", wShpPict}, {"shp", wShp}, {"shpgrp", wShp}, {"shpinst", wShpInst}, {"shprslt", wShpRslt},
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
            {"page", wPage}, {"pagebb", wPageBb}, {"chftn", wChftn}, {"footnote", wFootnote},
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
            {"objh", wObjH}, {"shpleft", wShpLeft}, {"shptop", wShpTop}, {"shpright", wShpRight},
            {"shpbottom", wShpBottom},
            {"listid", wListId}, {"levelnfc", wLevelNfc}, {"levelstartat", wLevelStartAt}, {"pnlvlblt", wPnLvlBlt}, {"pnlvlbody", wPnLvlBody},
            {"pnlvlcont", wPnLvlCont}, {"pnlvl", wPnLvl}, {"pndec", wPnDec}, {"pnucrm", wPnUcrm},
            {"pnlcrm", wPnLcrm}, {"pnucltr", wPnUcltr}, {"pnlcltr", wPnLcltr}, {"pncard", wPnDec},
            {"pnord", wPnDec}, {"pnordt", wPnDec},
        };
        // Destinations whose text is not part of the document.
        for (const char *name : {"stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer",
                                 "footerl", "footerr", "footerf", "annotation", "pntext", "listtext",
                                 "listname", "nonshppict", "xe", "tc", "txe", "rxe", "revtbl", "filetbl",
                                 "atnauthor", "atndate", "atnid", "private", "template", "fldtype",
                                 // what readers that know no nested tables read instead of them
                                 "nonesttables"})
            t.insert(name, wSkippedDestination);
        // Every border style maps to the single word wBrdrStyle, so the reader cannot tell one
        // style from another.
        for (const char *name : {"brdrs", "brdrth", "brdrsh", "brdrdb", "brdrdot", "brdrdash", "brdrhair",
                                 "brdrdashsm", "brdrdashd", "brdrdashdd", "brdrtriple", "brdrinset",
                                 "brdroutset", "brdremboss", "brdrengrave", "brdrframe", "brdrwavy"})
            t.insert(name, wBrdrStyle);
        return t;
    }();
    return words;
}

// Destinations behind \* that this reader understands; every other one is skipped.

} // namespace

int TkoRtfControlWords::Lookup(QByteArrayView aName)
{
    // fromRawData wraps the view's bytes without copying them, just for the lookup. This holds
    // because the bytes live for the whole call.
    const auto found = table().constFind(QByteArray::fromRawData(aName.data(), aName.size()));
    return found == table().constEnd() ? -1 : found.value();
}

bool TkoRtfControlWords::IsKnownIgnorable(int aWord)
{
    // Only these words return true. Any other word, including -1 and words such as wObject or
    // wResult that are in the table, gives false, and its starred destination is skipped.
    switch (aWord) {
    case wFldInst: case wFldRslt: case wPn: case wListTable: case wListOverrideTable: case wObjClass:
    case wObjData: case wShpPict: case wPict: case wShpInst: case wFootnote:
        return true;
    default:
        return false;
    }
}

// Words that only add characters: the text before them needs no flushing.

bool TkoRtfControlWords::AddsCharacters(int aWord)
{
    // This test relies on the order of the enum. Every word from wU to wEnSpace is a special
    // character. wUc sits in that range but only sets how many fallback bytes follow a Unicode
    // character, so it is left out. Moving words in or out of the special-character block of
    // TkoRtfWord changes the result.
    return (aWord >= wU && aWord <= wEnSpace) && aWord != wUc;
}
