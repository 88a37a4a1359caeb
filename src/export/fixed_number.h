#pragma once
// A number as "%.*f" prints it in the C locale, quickly: the graph file prints millions of them.
#include <cstddef>

namespace vrx {

// Room fixedNumber needs for any finite double with up to 5 decimals.
inline constexpr std::size_t kFixedNumberRoom = 400;

// Writes `value` with `decimals` (0 to 5) digits after a "." into `out` (kFixedNumberRoom bytes)
// exactly as printf's "%.*f" does, ties and "-0.00" included; returns the length, or 0 for a value
// that is not finite.
std::size_t fixedNumber(double value, int decimals, char* out);

}  // namespace vrx
