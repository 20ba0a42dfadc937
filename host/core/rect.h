#pragma once

#include <cstdint>

namespace kiosk {

struct Point
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A rectangle in physical pixels of the virtual screen; right and bottom are
// exclusive, as in Win32's RECT.
struct Rect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool HasArea() const { return Width() > 0 && Height() > 0; }

    // Integer division truncates towards zero, also for negative coordinates.
    Point Centre() const { return { left + Width() / 2, top + Height() / 2 }; }

    bool Contains(Point point) const
    {
        return left <= point.x && point.x < right && top <= point.y && point.y < bottom;
    }

    // The bounding rectangle of both, covering any gap between them.
    Rect United(const Rect &other) const
    {
        return { left < other.left ? left : other.left, top < other.top ? top : other.top,
            right > other.right ? right : other.right,
            bottom > other.bottom ? bottom : other.bottom };
    }

    bool operator==(const Rect &) const = default;
};

} // namespace kiosk
