#pragma once

#include "koCompExport.h"

#include <QChar>
#include <QList>
#include <QString>

// An edit mask of the class library ("999.999.999.999;1", "!90:00;1;_", ">LL-000;0") read into a Qt input
// mask. The mask has up to three fields separated by semicolons: the character mask, whether literals are
// stored with the value ("0": only the typed characters are stored; anything else or nothing: literals too),
// and the character shown for a position not yet typed (default "_").
//
// Mask characters (the class library's on the left, Qt's on the right):
//   L letter required -> A          l letter optional -> a
//   A letter or digit required -> N  a letter or digit optional -> n
//   C any character required -> X   c any character optional -> x
//   0 digit required -> 9            9 digit optional -> 0
//   # digit or sign optional -> #
//   > upper case from here -> >      < lower case from here -> <      <> case as typed -> !
//   \ the next character is a literal -> \ (the literal escaped where Qt would read it as a mask character)
//   : time separator -> :            / date separator -> . (Czech)     _ a blank literal -> space
//   ! blanks lead instead of trail -> nothing (Qt has no such switch)
//   any other character -> the same literal, escaped where Qt would read it as a mask character
struct KOCOMP_EXPORT TkoEditMask
{
    QString inputMask; // empty: no mask
    bool saveLiterals = true;
    QChar blank = QLatin1Char('_');
    // One entry per character shown: true where a person types, false for a literal.
    QList<bool> typedPositions;

    static TkoEditMask FromEditMask(const QString &aEditMask);

    // The value a field receives from the editor's shown text: with saveLiterals Qt's text (literals kept,
    // blanks left out), otherwise the typed characters only; empty when nothing was typed.
    QString StoredText(const QString &aDisplayText, const QString &aText) const;
};
