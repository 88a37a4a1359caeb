/*
 * Builds the message of a Problem or Question from the string-table text of its id; the views
 * passed on borrow from args during the call.
 */
#include "platform/problem.h"

#include "platform/strings.h"

namespace vrx {

namespace {

std::string filled(int id, const std::vector<std::string>& args) {
    std::vector<std::string_view> fillers(args.begin(), args.end());
    return FormatText(LoadText(id), std::span<const std::string_view>(fillers));
}

}  // namespace

std::string Problem::text() const { return filled(id, args); }
std::string Question::text() const { return filled(id, args); }

}  // namespace vrx
