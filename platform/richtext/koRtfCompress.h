#pragma once

#include "koRichTextExport.h"

#include <QByteArray>

// Stored form of rich text: either the RTF itself (it always begins with "{") or its zlib stream
// (RFC 1950: two-byte header, deflate data, Adler-32 of the text), compressed at level 9. A zlib stream
// never begins with "{", so the first byte tells the two apart. Both directions fall back to their input
// on any error, so a value that is neither form reaches the reader as it was stored.

// Inflating stops with an error once the output passes this size: a stream of a few kilobytes from an
// imported archive could otherwise expand to gigabytes. Real texts with pictures stay far below it.
inline constexpr qsizetype RTFInflateLimit = 64 * 1024 * 1024;

// A value beginning with "{" as its zlib stream at level 9; anything else (empty, already compressed)
// unchanged.
KORICHTEXT_EXPORT QByteArray RTFCompress(const QByteArray &value);

// An empty value or one beginning with "{" unchanged; anything else inflated as a zlib stream. A damaged or
// truncated stream, or one whose output would pass maxSize bytes, gives the value unchanged. Bytes after the
// end of a complete stream are ignored, as zlib's own uncompress does.
KORICHTEXT_EXPORT QByteArray RTFDecompress(const QByteArray &value, qsizetype maxSize = RTFInflateLimit);
