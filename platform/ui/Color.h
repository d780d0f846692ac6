/*
 * Colour values made of red, green, blue and alpha. The presets use components from 0 to 1, and
 * colours compare field by field.
 */
#pragma once

namespace ui {

struct Color {
    // A default-constructed colour is opaque black.
    double red = 0, green = 0, blue = 0, alpha = 1;

    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    Color withAlpha(double a) const { return {red, green, blue, a}; }
    bool operator==(const Color&) const = default;
};

}  // namespace ui
