#pragma once
// Column widths as the settings file keeps them for the data table and the control panel. The file
// can say anything: a width no screen shows (below 0 or above kMaxColumnWidth pixels) reads as the
// column's default, so that no sum of a view's widths can overflow.
namespace vrx {

inline constexpr int kMaxColumnWidth = 10000;

constexpr int storedColumnWidth(int stored, int fallback) {
    return stored < 0 || stored > kMaxColumnWidth ? fallback : stored;
}

}  // namespace vrx
