#include "project/project_names.h"

namespace vrx {

bool isSafeProjectName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace vrx
