// vrxtool term: a field engineer's line terminal. Each line read from standard input is sent to the
// instrument through the real transport (address prefix, echo skipping) and its reply is printed,
// so it works typed by hand and from a pipe (echo info | vrxtool term --port /dev/ttyUSB0).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/link_arguments.h"
#include "cli/voice.h"
#include "connection/connect_sequence.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "platform/c_number.h"

namespace vrx::cli {
namespace {

// Replies may carry noise; control bytes other than CR are shown as \xNN so the terminal stays sane.
std::string printable(const char* reply) {
    std::string shown;
    for (const char* p = reply; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\r') continue;
        if (c < 0x20 || c == 0x7F) shown += cformat("\\x%02X", unsigned(c));
        else shown += char(c);
    }
    return shown;
}

std::string errorText(int code) {
    char text[256];
    return CSerialException(code).GetErrorMessage(text, sizeof text) ? std::string(text) : cformat("error %d", code);
}

int runTerm(const LinkArguments& options) {
    std::string path, error;
    InstrumentSelection selection;
    if (!resolveLinkArguments(options, path, selection, error)) return fail(error, 2);

    CSerialPort port(path);
    CPacketLink link(port, selection);
    const bool viaRadio = !options.address.empty();
    const ConnectResult connected = ConnectInstrument(link, viaRadio);
    if (connected.failed == ConnectStep::Open) {
        const int code = connected.openError;
        return fail("cannot open " + path + ": " + errorText(code) + (code == EBUSY ? " (in use by another program)" : ""));
    }
    const bool interactive = ::isatty(STDIN_FILENO);
    if (viaRadio) say(cformat("radio destination %X set", unsigned(selection.deviceAddress)));
    // The terminal is for finding out what is wrong too: it stays open when the wake goes unanswered.
    say(connected.connected ? "wake: the instrument answered" : "wake: no answer");

    int unanswered = 0;
    char reply[kReplyBufferSize];
    std::string line;
    for (;;) {
        if (interactive) std::fprintf(stderr, "> ");
        if (!std::getline(std::cin, line)) break;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        const std::string command = line == "+++" ? line : line + "\r";  // the modem escape has no CR
        if (link.Transact(command.c_str(), reply, 1, nullptr)) {
            std::printf("%s\n", printable(reply).c_str());
        } else {
            ++unanswered;
            say("no reply to \"" + line + "\"");
        }
        std::fflush(stdout);
    }
    link.CloseLink();
    return unanswered == 0 ? 0 : 1;
}

}  // namespace

void addLinkCommands(CLI::App& app) {
    auto options = std::make_shared<LinkArguments>();
    CLI::App* term = app.add_subcommand("term", "line terminal to an instrument: sends stdin lines, prints replies");
    term->add_option("--port", options->port, "serial device path, or port number n for /dev/ttyS(n-1)")->required();
    term->add_option("--name", options->name, "instrument name for the address prefix (radio network)");
    term->add_option("--address", options->address, "radio address in hexadecimal; connects the radio modem first");
    setAction(term, [options] { return runTerm(*options); });
}

}  // namespace vrx::cli
