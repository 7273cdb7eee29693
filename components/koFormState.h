#pragma once

#include "koCompExport.h"

#include <QByteArray>
#include <QList>
#include <QRect>

#include <optional>

// The stored state of a form window: one of maximized, minimized or normal, and for a normal window its
// bounds (left and top of the frame, width and height of the window's inside). Stored as a 20-byte value:
// three flag bytes, a reserved zero byte, then left, top, width and height as 32-bit little-endian integers,
// which are zero unless the window is normal.
struct KOCOMP_EXPORT TkoFormState
{
    enum class Mode { Normal, Maximized, Minimized };

    Mode mode = Mode::Normal;
    QRect bounds;

    static constexpr int ByteSize = 20;

    QByteArray ToBytes() const;
    // Nothing for a value that is not 20 bytes or whose flags do not name exactly one mode.
    static std::optional<TkoFormState> FromBytes(const QByteArray &aBytes);
};

// Bounds that a person can reach: unchanged when the window shows enough of itself on one of the screens
// (aScreens: their available areas); otherwise moved, and shrunk when it is larger, onto the screen nearest to
// it. A form saved on a second monitor that is gone then opens on the remaining one.
KOCOMP_EXPORT QRect koFitToScreens(const QRect &aBounds, const QList<QRect> &aScreens);
