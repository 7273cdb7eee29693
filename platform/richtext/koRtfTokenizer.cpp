/*
 * Turns RTF bytes into tokens one at a time, each call of Next reading on from where the previous
 * one stopped. Next skips raw line ends and handles group braces itself. A backslash goes to
 * ReadControl, which branches to control words, \'hh escapes or one-character symbols; any other
 * byte starts a text run. The read position is the only state, and tokens hold views into the
 * input, so they are valid only while that input is.
 */
#include "koRtfTokenizer.h"

#include <climits>

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for any byte that is not a hex digit, which ReadHexByte takes as a broken escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

TkoRtfTokenizer::TkoRtfTokenizer(QByteArrayView aInput)
    : mInput(aInput)
{
}

TkoRtfTokenizer::Token TkoRtfTokenizer::Next()
{
    // Once the input is used up, every further call returns End.
    while (mPos < mInput.size()) {
        const char c = mInput[mPos];
        if (c == '\r' || c == '\n') {
            ++mPos;
            continue;
        }
        if (c == '{') {
            ++mPos;
            return Token(GroupStart);
        }
        if (c == '}') {
            ++mPos;
            return Token(GroupEnd);
        }
        if (c == '\\')
            return ReadControl();
        return ReadText();
    }
    return Token(End);
}

TkoRtfTokenizer::Token TkoRtfTokenizer::ReadControl()
{
    ++mPos; // the backslash
    // A backslash as the last byte ends the input.
    if (mPos >= mInput.size())
        return Token(End);
    const char c = mInput[mPos];
    if (isLetter(c))
        return ReadControlWord();
    if (c == '\'')
        return ReadHexByte();
    ++mPos;
    Token token(ControlSymbol);
    // A backslash before a line end is a paragraph mark.
    token.symbol = (c == '\r' || c == '\n') ? '\n' : c;
    return token;
}

TkoRtfTokenizer::Token TkoRtfTokenizer::ReadControlWord()
{
    const qsizetype start = mPos;
    while (mPos < mInput.size() && isLetter(mInput[mPos]))
        ++mPos;
    Token token(ControlWord);
    // The whole word is consumed, so a 40-letter word advances 40 bytes but reports only its first
    // 32.
    token.word = mInput.sliced(start, std::min<qsizetype>(mPos - start, kMaxWordLength));

    bool negative = false;
    // A minus counts only before a digit; in "\li-x" the '-' is left to be read as text.
    if (mPos + 1 < mInput.size() && mInput[mPos] == '-' && isDigit(mInput[mPos + 1])) {
        negative = true;
        ++mPos;
    }
    long long value = 0;
    while (mPos < mInput.size() && isDigit(mInput[mPos])) {
        token.hasParam = true;
        // Digits stop adding once the value passes INT_MAX but are still consumed;
        // "\fs99999999999" gives INT_MAX, and with a minus -INT_MAX.
        if (value <= INT_MAX)
            value = value * 10 + (mInput[mPos] - '0');
        ++mPos;
    }
    if (value > INT_MAX)
        value = INT_MAX;
    token.param = int(negative ? -value : value);
    // The single space that delimits a control word belongs to it and is dropped.
    if (mPos < mInput.size() && mInput[mPos] == ' ')
        ++mPos;

    if (token.word == QByteArrayView("bin")) {
        // A negative or missing count gives empty data; a count past the end takes only the bytes
        // that remain.
        const qsizetype length = std::clamp<qsizetype>(token.param, 0, mInput.size() - mPos);
        Token data(Binary);
        data.word = mInput.sliced(mPos, length);
        mPos += length;
        return data;
    }
    return token;
}

TkoRtfTokenizer::Token TkoRtfTokenizer::ReadHexByte()
{
    ++mPos; // the apostrophe
    // The bounds checks turn a \' near the end of the input into a broken escape instead of a read
    // past it.
    const int high = mPos < mInput.size() ? hexValue(mInput[mPos]) : -1;
    const int low = mPos + 1 < mInput.size() ? hexValue(mInput[mPos + 1]) : -1;
    if (high < 0 || low < 0) {
        // A broken escape yields nothing; what follows is read as ordinary input.
        return Token(Text);
    }
    mPos += 2;
    Token token(HexByte);
    // For example \'e9 gives 14 * 16 + 9 = 233.
    token.param = high * 16 + low;
    return token;
}

TkoRtfTokenizer::Token TkoRtfTokenizer::ReadText()
{
    const qsizetype start = mPos;
    // Next calls this only on a byte that is not special, so a run holds at least one byte.
    while (mPos < mInput.size()) {
        const char c = mInput[mPos];
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
            break;
        ++mPos;
    }
    Token token(Text);
    token.word = mInput.sliced(start, mPos - start);
    return token;
}
