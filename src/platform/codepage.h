#pragma once
// Fixed 8-bit text fields are Windows-1252, which fits files written by earlier installations.
// Conversion happens only at the edges (widgets, XML, JSON).
#include <cstddef>
#include <string>
#include <string_view>

namespace vrx {

std::string cp1252ToUtf8(std::string_view cp1252);
// True when the bytes are well-formed UTF-8 (no overlong form, no surrogate).
bool isUtf8(std::string_view text);
// Characters without a Windows-1252 form become '?'.
std::string utf8ToCp1252(std::string_view utf8);
// Converts into a fixed field of `size` bytes (at most size-1 characters, never cutting a character),
// zero-filling the rest.
void utf8ToField(std::string_view utf8, char* field, std::size_t size);
// Text of a fixed field: up to the first NUL or the end of the field.
std::string fieldText(const char* field, std::size_t size);
// Copies text into a fixed field (cut to size-1 bytes), zero-filling the rest.
void setField(char* field, std::size_t size, std::string_view text);

template <std::size_t N> std::string fieldText(const char (&f)[N]) { return fieldText(f, N); }
template <std::size_t N> void setField(char (&f)[N], std::string_view text) { setField(f, N, text); }

}  // namespace vrx
