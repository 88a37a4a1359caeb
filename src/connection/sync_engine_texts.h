#pragma once
// The question texts of the synchronization (inside the engine only).
#include <initializer_list>
#include <string>
#include <string_view>

namespace vrx::sync_texts {

// Text `id` of the string table with its "%s" and "%d" filled in order by the texts given, which
// are never read as formats themselves.
std::string Question(int id, std::initializer_list<std::string_view> args);
std::string Fill(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace vrx::sync_texts
