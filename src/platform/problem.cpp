#include "platform/problem.h"

#include "platform/strings.h"

namespace vrx {

std::string Problem::text() const {
    std::vector<std::string_view> fillers(args.begin(), args.end());
    return FormatText(LoadText(id), std::span<const std::string_view>(fillers));
}

}  // namespace vrx
