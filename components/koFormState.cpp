/*
 * Stores a form window's state as a fixed-size byte value and reads it back, rejecting any value
 * whose size, mode flags or size fields do not check out. It also brings saved bounds back within
 * reach of the current screens. koFitToScreens leaves bounds alone when the reachable test passes
 * on some screen. Otherwise it picks the screen whose area lies closest to the window's centre,
 * then shrinks and clamps the window onto it.
 */
#include "koFormState.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

// A window counts as reachable when this much of it (or all of it, when smaller) lies on one screen: enough
// to take it by its caption.
constexpr int ReachableWidth = 100;
// For example, an 800x600 window at left -780 on a screen starting at 0 shows only 20 pixels of
// width, fewer than 100, so it is not reachable.
constexpr int ReachableHeight = 30;

void putInt(QByteArray &aBytes, int aOffset, int32_t aValue)
{
    qToLittleEndian<int32_t>(aValue, aBytes.data() + aOffset);
}

int32_t getInt(const QByteArray &aBytes, int aOffset)
{
    return qFromLittleEndian<int32_t>(aBytes.constData() + aOffset);
}

bool reachable(const QRect &aBounds, const QRect &aScreen)
{
    const QRect shown = aBounds.intersected(aScreen);
    // The emptiness check rejects a window that only touches a screen, where the intersection has
    // a zero size.
    return shown.width() >= std::min(ReachableWidth, aBounds.width())
        && shown.height() >= std::min(ReachableHeight, aBounds.height()) && !shown.isEmpty();
}

// Squared distance between the rectangle's centre and the nearest point of the screen.
qint64 distance(const QRect &aBounds, const QRect &aScreen)
{
    const QPoint centre = aBounds.center();
    // Each axis counts zero when the centre lies within the screen's span on that axis, so a
    // centre inside the screen gives distance 0.
    const qint64 dx = centre.x() < aScreen.left() ? aScreen.left() - centre.x()
        : centre.x() > aScreen.right()            ? centre.x() - aScreen.right()
                                                  : 0;
    const qint64 dy = centre.y() < aScreen.top() ? aScreen.top() - centre.y()
        : centre.y() > aScreen.bottom()          ? centre.y() - aScreen.bottom()
                                                 : 0;
    return dx * dx + dy * dy;
}

} // namespace

QByteArray TkoFormState::ToBytes() const
{
    // Every byte starts at zero, so the reserved byte and, for a maximized or minimized window,
    // all four integers stay zero.
    QByteArray bytes(ByteSize, '\0');
    bytes[0] = mode == Mode::Maximized ? 1 : 0;
    bytes[1] = mode == Mode::Minimized ? 1 : 0;
    bytes[2] = mode == Mode::Normal ? 1 : 0;
    if (mode == Mode::Normal) {
        putInt(bytes, 4, bounds.left());
        putInt(bytes, 8, bounds.top());
        putInt(bytes, 12, bounds.width());
        putInt(bytes, 16, bounds.height());
    }
    return bytes;
}

std::optional<TkoFormState> TkoFormState::FromBytes(const QByteArray &aBytes)
{
    // A value of the wrong size is refused before any byte is read, so the fixed offsets below
    // never read past the end.
    if (aBytes.size() != ByteSize)
        return std::nullopt;
    TkoFormState state;
    // Exactly one flag must be 1 and the other two 0; any other pattern, such as all three set,
    // gives nothing.
    if (aBytes[0] == 1 && aBytes[1] == 0 && aBytes[2] == 0)
        state.mode = Mode::Maximized;
    else if (aBytes[0] == 0 && aBytes[1] == 1 && aBytes[2] == 0)
        state.mode = Mode::Minimized;
    else if (aBytes[0] == 0 && aBytes[1] == 0 && aBytes[2] == 1)
        state.mode = Mode::Normal;
    else
        return std::nullopt;
    if (state.mode == Mode::Normal) {
        state.bounds = QRect(getInt(aBytes, 4), getInt(aBytes, 8), getInt(aBytes, 12), getInt(aBytes, 16));
        // A zero or negative width or height counts as a damaged value, so a normal window is
        // never restored with no size.
        if (state.bounds.width() <= 0 || state.bounds.height() <= 0)
            return std::nullopt;
    }
    return state;
}

QRect koFitToScreens(const QRect &aBounds, const QList<QRect> &aScreens)
{
    if (aScreens.isEmpty())
        return aBounds;
    for (const QRect &screen : aScreens) {
        if (reachable(aBounds, screen))
            return aBounds;
    }
    // Starting from the first screen with the largest possible distance means the first screen is
    // kept when several are equally near.
    const QRect *nearest = &aScreens.first();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect &screen : aScreens) {
        const qint64 d = distance(aBounds, screen);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    // Worked case: bounds at (2000,100) sized 800x600 and one 1920x1040 screen at (0,0). The size
    // stays 800x600, the left is clamped to at most 1919-800+1 = 1120, and the top 100 already
    // fits, so the result is (1120,100,800,600).
    QRect result(aBounds.topLeft(), aBounds.size().boundedTo(nearest->size()));
    result.moveLeft(std::clamp(result.left(), nearest->left(), nearest->right() - result.width() + 1));
    result.moveTop(std::clamp(result.top(), nearest->top(), nearest->bottom() - result.height() + 1));
    return result;
}
