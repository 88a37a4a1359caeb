// vrx-mkdocs: the man pages and the bash completion, made at build time from the programs' own
// command lines (`PROGRAM --help-json`), so that neither can drift from --help.
//
//   vrx-mkdocs man PROGRAM JSON TEMPLATE OUT VERSION DATE
//       TEMPLATE is the page's prose in roff; the lines @SYNOPSIS@, @OPTIONS@ and @COMMANDS@ become
//       the generated sections, and @NAME@, @VERSION@, @DATE@ are replaced where they stand.
//   vrx-mkdocs completion TEMPLATE OUT PROGRAM=JSON...
//       TEMPLATE is the completion's logic in bash; the line @TABLES@ becomes the command tables.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Reads the whole file as raw bytes. An empty file yields an empty string: the insertion then only
// sets failbit on the string stream, which str() ignores. A file that cannot be opened throws, and
// main turns that into exit status 1.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes beside the target and renames at the end, so a failed write leaves the old output as it
// was. After a failure the ".tmp" file may stay behind.
void writeAll(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        // The inner scope closes the stream before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Stream errors are sticky, so this one test after the flush catches a failed open as well
        // as a failed write.
        if (!out.flush()) throw std::runtime_error(temporary + ": cannot write");
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error(path + ": cannot write");
}

// Works on its own copy of the text. The argument from must not be empty, since an empty string is
// found at every position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement may contain what it replaces.
    // Both quoted() and literal() depend on this: "-" becomes "\-", which holds a "-" again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// ---- roff ---------------------------------------------------------------------------------------

// Text for a roff text line: backslashes are escaped, a path is never hyphenated, and a line can
// never begin a request.
std::string roff(const std::string& text) {
    std::string out;
    bool wordStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A word counts as a path if a slash comes before the next space; find() gives npos, the
        // largest value, when there is none, so the last word works too. The roff escape \% in
        // front of a word stops hyphenation: "see /etc/x now" becomes "see \%/etc/x now".
        if (wordStart && c != ' ' && text.find('/', i) < text.find(' ', i)) out += "\\%";
        wordStart = c == ' ';
        if (c == '\\') out += "\\e";
        else out += c;
    }
    // A dot or an apostrophe in the first column would make roff read the line as a request. The
    // zero-width \& moves it out of that column without printing anything.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// Option names, commands and values as typed: ASCII hyphens.
std::string literal(const std::string& text) { return replaceAll(roff(text), "-", "\\-"); }
// Takes plain text and returns finished roff, so the result must not be escaped again. It ends by
// switching to the roman font, so pieces are set side by side and not nested.
std::string bold(const std::string& text) { return "\\fB" + literal(text) + "\\fR"; }
std::string italic(const std::string& text) { return "\\fI" + literal(text) + "\\fR"; }

// A description from --help as a sentence: capital first letter, a full stop at the end.
std::string sentence(std::string text) {
    // Leaves an empty description empty; back() below needs at least one character, and a lone
    // full stop would be printed otherwise.
    if (text.empty()) return text;
    // Only ASCII letters are raised, so the bytes of a UTF-8 character stay whole.
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    if (const char last = text.back(); last != '.' && last != '!' && last != '?') text += '.';
    // Escaping comes last, so the tests above see the plain first and last characters. Callers add
    // the result to the page as it is.
    return roff(text);
}

// The value an option takes as --help names it: its choices, else its type ("TEXT", "DIR", ...).
std::string valueOf(const Json& option) {
    // The operator[] of a const Json needs the key to exist. This holds for the fields read
    // throughout, so the help JSON must carry them even when they are empty.
    const auto& choices = option["choices"];
    if (!choices.empty()) {
        std::string out;
        for (const auto& c : choices) out += (out.empty() ? "" : "|") + italic(c.get<std::string>());
        return out;
    }
    std::string type = option["value"].get<std::string>();
    // Keeps what stands before the first colon: "TEXT:FILE" gives "TEXT". Without a colon find()
    // returns npos and substr() keeps the whole string.
    return italic(type.substr(0, type.find(':')));
}

bool isHelp(const Json& option) {
    for (const auto& n : option["names"])
        if (n == "--help") return true;
    return false;
}

// Builds the tag of an option's entry, such as "-o, --output FILE ...", where the dots mark an
// option that may be repeated. An empty value string means a plain flag.
std::string optionHead(const Json& option) {
    std::string head;
    for (const auto& n : option["names"]) head += (head.empty() ? "" : ", ") + bold(n.get<std::string>());
    if (!option["value"].get<std::string>().empty()) head += " " + valueOf(option);
    if (option["repeatable"].get<bool>()) head += " ...";
    return head;
}

// Takes the last name listed, so the JSON must put the long form after the short one. The list
// must not be empty, which synopsis() checks before it calls this.
std::string longName(const Json& option) { return option["names"].back().get<std::string>(); }

// One command's words after the program: required options bare, the others in brackets, then the
// operands.
std::string synopsis(const std::string& path, const Json& command) {
    // The path is empty when the program itself is the command; add() then puts no space before
    // the first word.
    std::string line = path.empty() ? "" : bold(path);
    auto add = [&line](const std::string& word) { line += (line.empty() ? "" : " ") + word; };
    for (const auto& o : command["options"]) {
        if (isHelp(o) || o["names"].empty()) continue;
        std::string word = bold(longName(o));
        if (!o["value"].get<std::string>().empty()) word += " " + valueOf(o);
        add(o["required"].get<bool>() ? word : "[" + word + "]");
    }
    for (const auto& p : command["positionals"]) {
        const std::string word = italic(p["name"].get<std::string>());
        add(p["required"].get<bool>() ? word : "[" + word + "]");
    }
    if (!command["commands"].empty()) add(italic("command"));
    return line;
}

// A synopsis block with the program's name as the hanging head.
std::string synopsisBlock(const std::string& program, const std::string& words) {
    // The .SY macro prints the program's name and indents the lines that follow it until .YS, so
    // words must not repeat the name.
    return ".SY " + literal(program) + "\n" + words + "\n.YS\n";
}

// Operands come first, then options. Each .TP takes the next line as its tag and the text after it
// as the body, so the line breaks here are part of the format. The top-level list passes withHelp
// as true; the per-command lists pass false, so --help is not repeated under each command.
std::string optionItems(const Json& command, bool withHelp) {
    std::string out;
    for (const auto& p : command["positionals"])
        out += ".TP\n" + italic(p["name"].get<std::string>()) + "\n" + sentence(p["description"].get<std::string>()) + "\n";
    for (const auto& o : command["options"]) {
        if (!withHelp && isHelp(o)) continue;
        out += ".TP\n" + optionHead(o) + "\n" + sentence(o["description"].get<std::string>());
        // The notes go on the same line as the description, giving for instance "Set the level.
        // Default: 3. Not with \fB\-\-quiet\fR."
        if (const std::string d = o["default"].get<std::string>(); !d.empty()) out += " Default: " + literal(d) + ".";
        std::string excludes;
        for (const auto& e : o["excludes"]) excludes += (excludes.empty() ? "" : ", ") + bold(e.get<std::string>());
        if (!excludes.empty()) out += " Not with " + excludes + ".";
        out += "\n";
    }
    return out;
}

std::string footer(const Json& command) {
    const std::string f = command["footer"].get<std::string>();
    return f.empty() ? "" : ".PP\n" + roff(f) + "\n";
}

// Every command that does something: the leaves of the tree, with their paths.
void leaves(const Json& command, const std::string& path, std::vector<std::pair<std::string, const Json*>>& out) {
    if (command["commands"].empty()) {
        out.emplace_back(path, &command);
        return;
    }
    for (const auto& sub : command["commands"])
        leaves(sub, path.empty() ? sub["name"].get<std::string>() : path + " " + sub["name"].get<std::string>(), out);
}

std::string commandsSection(const std::string& program, const Json& root) {
    if (root["commands"].empty()) return "";
    std::string out = ".SH COMMANDS\n";
    for (const auto& top : root["commands"]) {
        const std::string name = top["name"].get<std::string>();
        out += ".SS " + literal(name) + "\n";
        // A top-level command without subcommands gets its own synopsis block. A group gets its
        // description, followed by one tagged entry for each leaf below it, however deep.
        if (top["commands"].empty()) {
            out += synopsisBlock(program, synopsis(name, top)) + ".PP\n" + sentence(top["description"].get<std::string>()) + "\n";
            out += footer(top) + optionItems(top, false);
            continue;
        }
        out += sentence(top["description"].get<std::string>()) + "\n" + footer(top);
        std::vector<std::pair<std::string, const Json*>> found;
        leaves(top, name, found);
        for (const auto& [path, leaf] : found) {
            out += ".TP\n" + bold(program) + " " + synopsis(path, *leaf) + "\n" + sentence((*leaf)["description"].get<std::string>()) + "\n";
            const std::string items = footer(*leaf) + optionItems(*leaf, false);
            // .RS and .RE indent the operands and options beneath their command's entry. They are
            // left out when there is nothing to enclose.
            if (!items.empty()) out += ".RS\n" + items + ".RE\n";
        }
    }
    return out;
}

std::string synopsisSection(const std::string& program, const Json& root) {
    std::string out = ".SH SYNOPSIS\n";
    if (root["commands"].empty()) return out + synopsisBlock(program, synopsis("", root));
    std::vector<std::pair<std::string, const Json*>> found;
    leaves(root, "", found);
    // The program's own options are shortened to "[options]" before each command path, as in "prog
    // [options] profile add NAME"; the leaf's own options are spelled out after the path.
    for (const auto& [path, leaf] : found) out += synopsisBlock(program, "[" + italic("options") + "] " + synopsis(path, *leaf));
    return out;
}

int makeManPage(const std::string& program, const std::string& jsonPath, const std::string& templatePath,
                const std::string& outPath, const std::string& version, const std::string& date) {
    const Json root = Json::parse(readAll(jsonPath));
    std::string description = root["description"].get<std::string>();
    // Drops a leading "name - " so that the program's name is not given twice: in "prog - draws
    // maps" the dash is found at 4, seven characters go, and "draws maps" remains.
    if (const auto dash = description.find(" - "); dash != std::string::npos) description.erase(0, dash + 3);
    std::string page = readAll(templatePath);
    // The section markers are matched together with their line break, so the generated block takes
    // the place of the whole line. The short markers are replaced later, and so also inside
    // generated text.
    page = replaceAll(page, "@SYNOPSIS@\n", synopsisSection(program, root));
    page = replaceAll(page, "@OPTIONS@\n", ".SH OPTIONS\n" + optionItems(root, true));
    page = replaceAll(page, "@COMMANDS@\n", commandsSection(program, root));
    page = replaceAll(page, "@NAME@", literal(program) + " \\- " + roff(description));
    page = replaceAll(page, "@VERSION@", version);
    page = replaceAll(page, "@DATE@", date);
    // A section marker followed by anything but a line break, or ending the file without one, was
    // not replaced above and stops the run before the output is touched. A template that lacks a
    // marker passes, and its page goes without that section.
    for (const char* left : {"@SYNOPSIS@", "@OPTIONS@", "@COMMANDS@"})
        if (page.find(left) != std::string::npos) throw std::runtime_error(templatePath + ": " + left + " must stand on a line of its own");
    writeAll(outPath, page);
    return 0;
}

// ---- bash ---------------------------------------------------------------------------------------

std::string quoted(const std::string& text) { return "'" + replaceAll(text, "'", "'\\''") + "'"; }

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// One table entry per command: its subcommands, its options, which of them take a value (with
// their type or choices), its operands, and whether it passes unknown options to its parent.
void tables(const Json& command, const std::string& path, std::map<std::string, std::string>& out) {
    std::vector<std::string> subs, options, positionals;
    for (const auto& sub : command["commands"]) subs.push_back(sub["name"].get<std::string>());
    for (const auto& o : command["options"]) {
        for (const auto& n : o["names"]) options.push_back(n.get<std::string>());
        const std::string value = o["value"].get<std::string>();
        // A flag gets no _vrx_value entry, so the presence of the key tells whether an option
        // takes a value.
        if (value.empty()) continue;
        std::vector<std::string> choices;
        for (const auto& c : o["choices"]) choices.push_back(c.get<std::string>());
        for (const auto& n : o["names"]) {
            // Values are keyed by command path and option name together, such as 'prog profile
            // --output', so commands may use the same option name for different values. Each alias
            // gets its own entry.
            const std::string key = path + " " + n.get<std::string>();
            out["_vrx_value[" + quoted(key) + "]"] = quoted(value.substr(0, value.find(':')));
            if (!choices.empty()) out["_vrx_choices[" + quoted(key) + "]"] = quoted(joined(choices));
        }
    }
    for (const auto& p : command["positionals"]) positionals.push_back(p["name"].get<std::string>());
    out["_vrx_commands[" + quoted(path) + "]"] = quoted(joined(subs));
    out["_vrx_options[" + quoted(path) + "]"] = quoted(joined(options));
    out["_vrx_operands[" + quoted(path) + "]"] = quoted(joined(positionals));
    // The key exists only for commands that have the setting on; there is no entry for the others.
    if (command["fallthrough"].get<bool>()) out["_vrx_fallthrough[" + quoted(path) + "]"] = "1";
    // The path starts as the program's name and grows by a word at each level, which keeps the
    // entries of several programs apart in the one map.
    for (const auto& sub : command["commands"]) tables(sub, path + " " + sub["name"].get<std::string>(), out);
}

int makeCompletion(const std::string& templatePath, const std::string& outPath, const std::vector<std::string>& programs) {
    std::map<std::string, std::string> entries;
    std::vector<std::string> names;
    for (const std::string& arg : programs) {
        // Splits at the first equals sign, so the JSON path may itself contain one.
        const auto equals = arg.find('=');
        if (equals == std::string::npos) throw std::runtime_error(arg + ": PROGRAM=JSON expected");
        const std::string name = arg.substr(0, equals);
        tables(Json::parse(readAll(arg.substr(equals + 1))), name, entries);
        names.push_back(name);
    }
    // The declaration must come before the entries: without -A bash would evaluate the keys as
    // arithmetic indexes. With -g the arrays stay global even when the script is sourced inside a
    // function.
    std::string generated = "declare -gA _vrx_commands _vrx_options _vrx_value _vrx_choices _vrx_operands _vrx_fallthrough\n";
    // The map is sorted by key, so the same input gives the same order in each build.
    for (const auto& [key, value] : entries) generated += key + "=" + value + "\n";
    generated += "_vrx_programs=" + quoted(joined(names)) + "\n";
    std::string script = readAll(templatePath);
    // Checked here because replaceAll() would return the script unchanged, and completion would be
    // installed without its tables.
    if (script.find("@TABLES@\n") == std::string::npos) throw std::runtime_error(templatePath + ": no @TABLES@ line");
    writeAll(outPath, replaceAll(script, "@TABLES@\n", generated));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        // Both modes count their arguments exactly as they index them: "man" needs six after the
        // word, "completion" at least one PROGRAM=JSON pair. Anything else falls through to the
        // usage text and status 2.
        if (args.size() == 7 && args[0] == "man") return makeManPage(args[1], args[2], args[3], args[4], args[5], args[6]);
        if (args.size() >= 4 && args[0] == "completion")
            return makeCompletion(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
        std::cerr << "usage: vrx-mkdocs man PROGRAM JSON TEMPLATE OUT VERSION DATE\n"
                     "       vrx-mkdocs completion TEMPLATE OUT PROGRAM=JSON...\n";
        return 2;
    } catch (const std::exception& e) {
        // Errors thrown by the JSON library derive from std::exception too, so malformed input or
        // a field of the wrong type also ends here with status 1, which makes the build step fail.
        std::cerr << "vrx-mkdocs: " << e.what() << '\n';
        return 1;
    }
}
