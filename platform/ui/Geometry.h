/*
 * Plain point, size and rectangle values with field-by-field equality.
 */
#pragma once

namespace ui {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    // Half-open test: {0,0,10,10} contains (0,0) but not (10,5), and a rectangle of zero width
    // contains nothing.
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

}  // namespace ui
