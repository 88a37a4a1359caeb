/*
 * Walks a CLI11 command tree and renders it as indented JSON. commandJson calls itself for each
 * visible named subcommand, while addOptions calls itself for unnamed ones and adds their options
 * to the lists of the command that holds them. The ordered JSON type keeps keys in the order they
 * are set here, so the assignments below also fix the layout of the output.
 */
#include "platform/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

namespace vrx {
namespace {

using Json = nlohmann::ordered_json;

// "TEXT:{full,brief}" -> ["full", "brief"]: the values an IsMember check allows.
Json choicesOf(const std::string& typeName) {
    Json choices = Json::array();
    const auto open = typeName.find('{');
    // Without an opening brace this search starts at npos and finds nothing either, so the check
    // below covers both cases before any offset is computed.
    const auto close = typeName.find('}', open);
    if (open == std::string::npos || close == std::string::npos) return choices;
    std::string_view list(typeName.data() + open + 1, close - open - 1);
    while (!list.empty()) {
        const auto comma = list.find(',');
        // For the last item comma is npos, and substr then takes all that is left: "full,brief"
        // yields "full", then "brief".
        choices.push_back(std::string(list.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return choices;
}

Json optionJson(const CLI::Option& opt) {
    Json o;
    if (opt.nonpositional()) {
        Json names = Json::array();
        for (const std::string& s : opt.get_snames()) names.push_back("-" + s);
        for (const std::string& l : opt.get_lnames()) names.push_back("--" + l);
        o["names"] = names;
    } else {
        o["name"] = opt.get_name();
    }
    // A plain flag has a type size of 0: its value is left empty and it is never marked
    // repeatable.
    const bool takesValue = opt.get_type_size_max() > 0;
    o["value"] = takesValue ? opt.get_type_name() : "";
    o["description"] = opt.get_description();
    o["required"] = opt.get_required();
    o["repeatable"] = takesValue && opt.get_items_expected_max() > 1;
    o["choices"] = choicesOf(opt.get_type_name());
    o["default"] = opt.get_default_str();
    Json excludes = Json::array();
    for (const CLI::Option* other : opt.get_excludes()) excludes.push_back(other->get_name());
    o["excludes"] = excludes;
    return o;
}

// CLI11 hides whatever is put in a group with an empty name.
bool hidden(const std::string& group) { return group.empty(); }

// Options of unnamed subcommands (option groups) belong to the command that holds them.
void addOptions(const CLI::App& app, Json& options, Json& positionals) {
    for (const CLI::Option* opt : app.get_options()) {
        if (hidden(opt->get_group())) continue;
        (opt->nonpositional() ? options : positionals).push_back(optionJson(*opt));
    }
    // Given a filter, get_subcommands searches the declared subcommands; without one it returns
    // those already parsed, and nothing need be parsed yet here.
    for (const CLI::App* group : app.get_subcommands([](const CLI::App* s) { return s->get_name().empty(); }))
        addOptions(*group, options, positionals);
}

Json commandJson(const CLI::App& app) {
    Json c;
    c["name"] = app.get_name();
    c["description"] = app.get_description();
    c["footer"] = app.get_footer();
    c["requiresCommand"] = app.get_require_subcommand_min() > 0;
    c["fallthrough"] = app.get_fallthrough();
    Json options = Json::array(), positionals = Json::array(), commands = Json::array();
    addOptions(app, options, positionals);
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); })) {
        if (!hidden(sub->get_group())) commands.push_back(commandJson(*sub));
    }
    c["options"] = options;
    c["positionals"] = positionals;
    c["commands"] = commands;
    return c;
}

}  // namespace

std::string describeCommandLine(const CLI::App& app) { return commandJson(app).dump(2) + "\n"; }

bool printCommandLineOnRequest(const CLI::App& app, int argc, const char* const* argv) {
    // argc 2 is the program name plus one argument; next to other arguments the option is left to
    // the normal parser.
    if (argc != 2 || std::string_view(argv[1]) != "--help-json") return false;
    const std::string text = describeCommandLine(app);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return true;
}

}  // namespace vrx
