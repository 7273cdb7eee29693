/*
 * Collects an RTF document's list definitions, list overrides and old-style paragraph numbering,
 * then joins each paragraph to a QTextList through Attach. A definition holds up to nine levels.
 * An override maps an ls number to a list id, and LevelFor follows that mapping from the ls number
 * to the definition's level. Join keeps the open list of each level, per override in mLists and
 * for old-style numbering in mOldLists. It also keeps mLastLists, the last list used at each
 * level, so a later list can carry on its numbering. Definitions, overrides, old styles and list
 * items are all capped.
 */
#include "koRtfListBuilder.h"

#include "koRichTextObjects.h"

namespace {

constexpr int kMaxLevels = 9;
// Past this cap, definitions, overrides and old-style entries are dropped silently.
constexpr int kMaxDefinitions = 10000;
// Qt touches every item of a list when one joins it, so a list's cost grows with the square of its items; a
// longer list goes on as a new list of the same format (whose numbering starts again), as long tables do.
constexpr int kMaxListItems = 1000;

QTextListFormat::Style bulletStyle(const QString &aText)
{
    for (const QChar c : aText) {
        const char16_t u = c.unicode();
        // The first recognised character decides the style; any other characters are passed over.
        // A text with none of them gives a disc.
        if (u == 'o' || u == 0x25CB || u == 0x25E6)
            return QTextListFormat::ListCircle;
        // Wingdings squares as Word writes them, and the Unicode squares.
        if (u == 0xF0A7 || u == 0xF06E || u == 0x25AA || u == 0x25A0 || u == 0xA7)
            return QTextListFormat::ListSquare;
    }
    return QTextListFormat::ListDisc;
}

// Numbers of other levels and control characters have no place in a number's prefix or suffix.
QString printable(const QString &aText)
{
    QString result;
    for (const QChar c : aText)
        if (c.unicode() >= 0x20)
            result += c;
    return result;
}

} // namespace

void TkoRtfListBuilder::BeginList()
{
    // Past the cap no new definition is made, so later SetListId and BeginLevel calls change the
    // last definition that was kept.
    if (mDefinitions.size() < kMaxDefinitions)
        mDefinitions.emplace_back();
}

void TkoRtfListBuilder::SetListId(int aId)
{
    if (!mDefinitions.empty())
        mDefinitions.back().id = aId;
}

void TkoRtfListBuilder::BeginLevel()
{
    if (!mDefinitions.empty() && mDefinitions.back().levels.size() < kMaxLevels)
        mDefinitions.back().levels.emplace_back();
}

TkoRtfListBuilder::Level *TkoRtfListBuilder::CurrentLevel()
{
    if (mDefinitions.empty() || mDefinitions.back().levels.empty())
        return nullptr;
    return &mDefinitions.back().levels.back();
}

void TkoRtfListBuilder::BeginOverride()
{
    // Within an override, SetOverrideListId must come before SetOverrideNumber. An ls number read
    // before any list id is mapped to 0.
    mPendingOverrideListId = 0;
}

void TkoRtfListBuilder::SetOverrideListId(int aId)
{
    mPendingOverrideListId = aId;
}

void TkoRtfListBuilder::SetOverrideNumber(int aLs)
{
    // A repeated ls number replaces its earlier mapping. Once the cap is reached, no mapping is
    // added or changed.
    if (mOverrides.size() < kMaxDefinitions)
        mOverrides[aLs] = mPendingOverrideListId;
}

int TkoRtfListBuilder::AddOldStyle(const OldStyle &aStyle)
{
    // Consecutive paragraphs repeat the same numbering; keep one copy of each.
    if (!mOldStyles.empty()) {
        const OldStyle &last = mOldStyles.back();
        if (last.numberFormat == aStyle.numberFormat && last.level == aStyle.level && last.before == aStyle.before
            && last.after == aStyle.after)
            return int(mOldStyles.size()) - 1;
    }
    // -1 tells Attach that the paragraph has no old-style numbering, so it stays outside any list.
    if (mOldStyles.size() >= kMaxDefinitions)
        return -1;
    mOldStyles.push_back(aStyle);
    return int(mOldStyles.size()) - 1;
}

void TkoRtfListBuilder::Attach(QTextCursor &aCursor, int aListOverride, int aLevel, int aOldStyle)
{
    // Levels outside 0..8 are clamped, so a level of 12 is treated as level 8.
    aLevel = std::clamp(aLevel, 0, kMaxLevels - 1);
    if (aListOverride > 0) {
        const Level *level = LevelFor(aListOverride, aLevel);
        // An override with no matching definition or level numbers as decimal from 1; its empty
        // text adds no affixes.
        const int numberFormat = level ? level->numberFormat : Decimal;
        if (numberFormat == NoNumber)
            return;
        const QString text = level ? level->text : QString();
        Join(aCursor, mLists[aListOverride], aLevel, FormatFor(numberFormat, text, aLevel), level ? level->startAt : 1);
        return;
    }
    if (aOldStyle >= 0 && aOldStyle < int(mOldStyles.size())) {
        const OldStyle &style = mOldStyles[aOldStyle];
        const int level = std::clamp(style.level - 1, 0, kMaxLevels - 1);
        // An old-style paragraph whose format, prefix or suffix differs from the last one closes
        // the open list at its level, so its numbering starts again.
        auto key = std::make_tuple(style.numberFormat, style.before, style.after);
        if (key != mOldKey && mOldLists.count(level))
            mOldLists.erase(level);
        mOldKey = key;
        // A length character is put in front so that bulletStyle, which reads the text from
        // position 1, sees the bullet characters.
        QTextListFormat format = FormatFor(style.numberFormat, QChar(char16_t(style.before.size())) + style.before, level);
        if (style.numberFormat != Bullet) {
            const QString before = printable(style.before);
            const QString after = printable(style.after);
            if (!before.isEmpty())
                format.setNumberPrefix(before);
            // A suffix of exactly "." keeps Qt's default suffix. Any other suffix, even an empty
            // one, replaces it.
            if (after != QLatin1String("."))
                format.setNumberSuffix(after);
        }
        Join(aCursor, mOldLists, level, format, 1);
        return;
    }
    // A paragraph outside lists ends the run of old-style numbering.
    mOldLists.clear();
}

const TkoRtfListBuilder::Level *TkoRtfListBuilder::LevelFor(int aListOverride, int aLevel) const
{
    const auto override = mOverrides.find(aListOverride);
    if (override == mOverrides.end())
        return nullptr;
    // The first definition with the override's id decides. If it lacks the level, the result is
    // null even when a later definition with the same id has that level.
    for (const Definition &definition : mDefinitions) {
        if (definition.id != override->second)
            continue;
        if (aLevel < int(definition.levels.size()))
            return &definition.levels[aLevel];
        return nullptr;
    }
    return nullptr;
}

namespace {

int startOf(const QTextList &aList)
{
    const QVariant start = aList.format().property(koRichText::ListStart);
    return start.isValid() ? start.toInt() : 1;
}

bool sameNumbering(const QTextListFormat &aOne, const QTextListFormat &aOther)
{
    return aOne.style() == aOther.style() && aOne.numberPrefix() == aOther.numberPrefix()
           && aOne.numberSuffix() == aOther.numberSuffix();
}

} // namespace

void TkoRtfListBuilder::Join(QTextCursor &aCursor, std::map<int, QPointer<QTextList>> &aLevels, int aLevel,
                             QTextListFormat aFormat, int aStart)
{
    // A deeper level starts its numbering afresh after an item of a higher level.
    aLevels.erase(aLevels.upper_bound(aLevel), aLevels.end());
    QPointer<QTextList> &list = aLevels[aLevel];
    QPointer<QTextList> &last = mLastLists[aLevel];
    if (list && list->format().style() == aFormat.style()) {
        // With the same style, the item continues this list. The start a new list would need is
        // the list's start plus its item count, e.g. start 1 with 3 items gives 4; it is used when
        // the list is full.
        aStart = startOf(*list) + list->count();
        aFormat = list->format();
    } else if (last && aStart > 1 && sameNumbering(last->format(), aFormat)
               && startOf(*last) + last->count() == aStart) {
        list = last;
        aFormat = last->format();
    }
    // When the style differs (e.g. bullets after numbers at this level) or the list already holds
    // 1000 items, a new list is made instead.
    if (list && list->format().style() == aFormat.style() && list->count() < kMaxListItems) {
        list->add(aCursor.block());
        last = list;
        return;
    }
    // ListStart is stored only when it is not 1, which matches its reading of 1 when the property
    // is missing.
    if (aStart != 1)
        aFormat.setProperty(koRichText::ListStart, aStart);
    else
        aFormat.clearProperty(koRichText::ListStart);
    // createList makes the cursor's block the first item of the new list.
    list = aCursor.createList(aFormat);
    last = list;
}

QTextListFormat TkoRtfListBuilder::FormatFor(int aNumberFormat, const QString &aText, int aLevel)
{
    QTextListFormat format;
    // Level 0 gets indent 1, and each deeper level one more.
    format.setIndent(aLevel + 1);
    switch (aNumberFormat) {
    // Bullets take no prefix or suffix. The first character of the text is its length, so it is
    // skipped.
    case Bullet: format.setStyle(bulletStyle(aText.mid(1))); return format;
    case UpperRoman: format.setStyle(QTextListFormat::ListUpperRoman); break;
    case LowerRoman: format.setStyle(QTextListFormat::ListLowerRoman); break;
    case UpperLetter: format.setStyle(QTextListFormat::ListUpperAlpha); break;
    case LowerLetter: format.setStyle(QTextListFormat::ListLowerAlpha); break;
    default: format.setStyle(QTextListFormat::ListDecimal); break;
    }
    SetAffixes(format, aText, aLevel);
    return format;
}

void TkoRtfListBuilder::SetAffixes(QTextListFormat &aFormat, const QString &aText, int aLevel)
{
    // \leveltext is a length character followed by the text; characters 0..8 stand for the numbers of levels.
    QString body = aText;
    if (body.endsWith(QLatin1Char(';')))
        body.chop(1); // the end of the level text, not a part of it
    if (body.isEmpty())
        return;
    // Example: level text of length 3 holding the level-0 number, "." and ")" for level 0. own is
    // 0, the prefix is empty and the suffix is ".)".
    const QString text = body.mid(1, body.at(0).unicode());
    const qsizetype own = text.indexOf(QChar(char16_t(aLevel)));
    // A level text that lacks this level's own number sets nothing, so Qt's default affixes stay.
    if (own < 0)
        return;
    qsizetype first = own;
    qsizetype last = own;
    // The span from the first to the last level number holds the numbers of other levels and the
    // text between them. Only what lies outside that span becomes prefix and suffix.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() >= kMaxLevels)
            continue;
        first = std::min(first, i);
        last = std::max(last, i);
    }
    const QString prefix = printable(text.left(first));
    const QString suffix = printable(text.mid(last + 1));
    if (!prefix.isEmpty())
        aFormat.setNumberPrefix(prefix);
    if (suffix != QLatin1String("."))
        aFormat.setNumberSuffix(suffix);
}
