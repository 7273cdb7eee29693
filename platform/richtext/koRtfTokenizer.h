#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Splits RTF bytes into groups, control words, control symbols, \'hh bytes, \binN data and text runs.
// Never reads past the input; numbers saturate instead of overflowing.
class TkoRtfTokenizer
{
public:
    enum Kind { End, GroupStart, GroupEnd, ControlWord, ControlSymbol, HexByte, Binary, Text };

    struct Token
    {
        Token() = default;
        explicit Token(Kind aKind) : kind(aKind) {}

        Kind kind = End;
        QByteArrayView word;   // ControlWord: the letters; Binary and Text: the bytes
        int param = 0;         // ControlWord: the number, HexByte: the byte
        bool hasParam = false; // ControlWord: a number followed the letters
        char symbol = 0;       // ControlSymbol
    };

    // Control words longer than this are still consumed but reported cut to this length.
    static constexpr int kMaxWordLength = 32;

    explicit TkoRtfTokenizer(QByteArrayView aInput);

    Token Next();
    qsizetype Position() const { return mPos; }

private:
    Token ReadControl();
    Token ReadControlWord();
    Token ReadHexByte();
    Token ReadText();

    QByteArrayView mInput;
    qsizetype mPos = 0;
};
