/*
 * Turns the place where the decoder stopped into a reason for the user.
 */
#include "cli/record_lines.h"

#include <algorithm>

#include "platform/c_number.h"

namespace vrx::cli {

std::string rejectionReason(std::string_view line, std::string_view rest) {
    // rest must be a tail of line, since its length alone gives the offset.
    const std::size_t at = line.size() - rest.size();
    if (at == 0) return "no time stamp at its start";
    std::size_t fieldStart = line.rfind(';', at - 1);
    fieldStart = fieldStart == std::string_view::npos ? 0 : fieldStart + 1;
    if (at >= line.size() - 1 || rest == "\r") return "it ends without its last field";
    const std::size_t fieldEnd = std::min(line.find_first_of(";\r", at), line.size());
    const std::string_view field = line.substr(fieldStart, std::max(fieldEnd, fieldStart) - fieldStart);
    // For "T;1;x\r" stopped at "x\r", at and fieldStart are 4, with two semicolons before: field
    // 3.
    const long fieldNumber = long(std::count(line.begin(), line.begin() + std::ptrdiff_t(fieldStart), ';')) + 1;
    return cformat("field %ld \"", fieldNumber) + std::string(field) + "\" is not understood";
}

}  // namespace vrx::cli
