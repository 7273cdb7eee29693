#pragma once

#include "koCompExport.h"
#include "koCallArgs.h"

#include <QString>

#include <cstdint>
#include <optional>

class QIODevice;
class QObject;
struct QMetaObject;

// Typed reading of a module call's argument list. Every extractor takes the list, a zero-based index and an
// output variable, and tells whether the item exists and has a usable tag; none of them raises, and none
// takes ownership of an object in the list.

KOCOMP_EXPORT int ParamCount(const TkoArgs &args);

// Char, short string, C string or string. The output is emptied first.
KOCOMP_EXPORT bool ExtractString(const TkoArgs &args, int index, QString &value);
// Integer, or a text item that converts like StrToInt. The output is left unchanged on failure.
KOCOMP_EXPORT bool ExtractInteger(const TkoArgs &args, int index, int32_t &value);
// Boolean, or a text item that reads "TRUE" or "FALSE" in any letter case. The output is false first.
KOCOMP_EXPORT bool ExtractBoolean(const TkoArgs &args, int index, bool &value);
// Extended (date-times travel as a floating-point day number). The output is -1.0 first.
KOCOMP_EXPORT bool ExtractDateTime(const TkoArgs &args, int index, double &value);
// Object. The output is null first.
KOCOMP_EXPORT bool ExtractObject(const TkoArgs &args, int index, QObject *&value);
// Object that is a stream. The output is null first.
KOCOMP_EXPORT bool ExtractStream(const TkoArgs &args, int index, QIODevice *&value);
// Class reference. The output is null first.
KOCOMP_EXPORT bool ExtractClass(const TkoArgs &args, int index, const QMetaObject *&value);

// The integer of a text by StrToInt's rules: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x"; nothing may follow. Decimal values must fit 32 bits; hexadecimal
// values of up to eight digits wrap ("$FFFFFFFF" is -1). No value when the text does not convert.
KOCOMP_EXPORT std::optional<int32_t> koStrToInt(const QString &text);
