/*
 * Translates an edit mask of the class library into a Qt input mask in one pass over its
 * characters, recording for each shown position whether it is typed. The option fields set
 * saveLiterals and the blank character. StoredText later uses typedPositions and the blank to pick
 * the typed characters out of the editor's display text.
 */
#include "koEditMask.h"

namespace {

struct MaskCharacter
{
    char16_t classLibrary;
    char16_t qt;
};

// Characters that stand for a typed position.
constexpr MaskCharacter typedCharacters[] = {
    {u'L', u'A'}, {u'l', u'a'}, {u'A', u'N'}, {u'a', u'n'}, {u'C', u'X'},
    {u'c', u'x'}, {u'0', u'9'}, {u'9', u'0'}, {u'#', u'#'},
};

// Literals that the class library writes as placeholders.
constexpr MaskCharacter literalCharacters[] = {
    {u':', u':'},
    {u'/', u'.'},
    {u'_', u' '},
};

const QString qtMaskCharacters = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");

QString qtLiteral(QChar aCharacter)
{
    // Escapes a character only where Qt would read it as a mask character: 9 becomes \9, but -
    // stays as it is.
    return qtMaskCharacters.contains(aCharacter) ? QStringLiteral("\\") + aCharacter : QString(aCharacter);
}

// The character mask ends at the first semicolon that is not escaped.
int fieldEnd(const QString &aMask)
{
    for (int i = 0; i < aMask.size(); ++i) {
        // A backslash hides the next character, so an escaped semicolon stays part of the
        // character mask.
        if (aMask[i] == u'\\')
            ++i;
        else if (aMask[i] == u';')
            return i;
    }
    return aMask.size();
}

} // namespace

TkoEditMask TkoEditMask::FromEditMask(const QString &aEditMask)
{
    TkoEditMask result;
    const int end = fieldEnd(aEditMask);
    const QString characters = aEditMask.left(end);
    const QStringList options = aEditMask.mid(end + 1).split(u';');
    if (end < aEditMask.size()) {
        if (!options.value(0).isEmpty())
            result.saveLiterals = options.value(0) != QStringLiteral("0");
        if (!options.value(1).isEmpty())
            result.blank = options.value(1).at(0);
    }
    if (characters.isEmpty())
        return result;

    QString mask;
    for (int i = 0; i < characters.size(); ++i) {
        const QChar c = characters[i];
        if (c == u'\\') {
            // A backslash at the very end is dropped.
            if (i + 1 < characters.size()) {
                mask += qtLiteral(characters[++i]);
                result.typedPositions.append(false);
            }
            continue;
        }
        if (c == u'<' && i + 1 < characters.size() && characters[i + 1] == u'>') {
            mask += u'!';
            ++i;
            continue;
        }
        // Case switches and ! take no shown position, so typedPositions gets no entry for them.
        if (c == u'>' || c == u'<') {
            mask += c;
            continue;
        }
        if (c == u'!')
            continue;
        bool done = false;
        for (const MaskCharacter &typed : typedCharacters) {
            if (c == QChar(typed.classLibrary)) {
                mask += QChar(typed.qt);
                result.typedPositions.append(true);
                done = true;
                break;
            }
        }
        if (done)
            continue;
        QChar literal = c;
        for (const MaskCharacter &placeholder : literalCharacters) {
            if (c == QChar(placeholder.classLibrary))
                literal = QChar(placeholder.qt);
        }
        mask += qtLiteral(literal);
        result.typedPositions.append(false);
    }
    // A blank that Qt would read as a mask character is shown as a space.
    if (qtMaskCharacters.contains(result.blank))
        result.blank = QLatin1Char(' ');
    // Example: ">LL-000;0" gives ">AA-999;_", with saveLiterals false and typed positions true,
    // true, false, true, true, true.
    result.inputMask = mask + u';' + result.blank;
    return result;
}

QString TkoEditMask::StoredText(const QString &aDisplayText, const QString &aText) const
{
    if (inputMask.isEmpty())
        return aText;
    QString typed;
    for (int i = 0; i < aDisplayText.size() && i < typedPositions.size(); ++i) {
        // Example: display "AB-12_" with those positions and blank _ gives typed "AB12".
        if (typedPositions[i] && aDisplayText[i] != blank)
            typed += aDisplayText[i];
    }
    // If only blanks or spaces were typed, the value is empty.
    if (typed.trimmed().isEmpty())
        return QString();
    return saveLiterals ? aText : typed;
}
