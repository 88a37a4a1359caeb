// vrxtool term: a field engineer's line terminal. Each line read from standard input is sent to the
// instrument through the real transport (address prefix, echo skipping) and every line that comes
// back until the line falls quiet is printed, so it works typed by hand and from a pipe
// (echo info | vrxtool term --port /dev/ttyUSB0).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/connect_progress.h"
#include "cli/input_lines.h"
#include "cli/line_trace.h"
#include "cli/link_arguments.h"
#include "cli/voice.h"
#include "connection/instrument_session.h"
#include "connection/serial_devices.h"
#include "platform/clock.h"
#include "platform/c_number.h"
#include "project/document.h"

namespace vrx::cli {
namespace {

// Replies may carry noise; control bytes other than CR are shown as \xNN so the terminal stays sane.
std::string printable(const std::string& reply) {
    std::string shown;
    for (char byte : reply) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '\r') continue;
        if (c < 0x20 || c == 0x7F) shown += cformat("\\x%02X", unsigned(c));
        else shown += char(c);
    }
    return shown;
}

// Standard input as lines, read with read() so that a terminal can be polled for a typed line while
// the instrument's lines are shown.
class InputLines {
public:
    // A whole line is waiting (or the input ended).
    bool ready() {
        while (!lines_.HasLine() && !lines_.ended()) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) return false;
            fill();
        }
        return true;
    }
    // The next line, blocking; false at the end of the input.
    bool next(InputLine& line) {
        while (!lines_.HasLine() && !lines_.ended()) fill();
        return lines_.Next(line);
    }

private:
    void fill() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) lines_.End();
        else lines_.Add(std::string_view(chunk, std::size_t(n)));
    }

    LineSplitter lines_{kMaxLineChars};  // no command line is longer
};

// One line from the instrument. False when the line was quiet (or the device went away); a complete
// line the transport refuses (another instrument's prefix) is shown too, marked.
bool nextLine(InstrumentSession& session, std::string& shown) {
    const auto line = session.Receive();
    if (!line) return false;
    shown = printable(line->text) + (line->forThisInstrument ? "" : "   (not for this instrument)");
    return true;
}

int runTerm(Workspace& workspace, const LinkArguments& options) {
    CProjectDoc& doc = workspace.document();  // the mode query's home during the link search
    std::string path, error;
    if (!resolveLinkArguments(options, workspace.devices(), path, doc.selection, error)) return fail(error, 2);
    const InstrumentSelection selection = doc.selection;

    InstrumentSession session(doc, path, lineTrace(), clock(), capture());
    const bool viaRadio = selection.deviceAddress != kDirectAddress;
    const ConnectResult connected = session.Connect(connectOptions(options, path));
    if (connected.failed == ConnectStep::Open)
        return fail("cannot open " + path + ": " + openFailureText(connected.openError));
    const bool interactive = ::isatty(STDIN_FILENO);
    if (viaRadio) say(cformat("radio destination %X set", unsigned(selection.deviceAddress)));
    // The terminal is for finding out what is wrong too: it stays open when the search goes unanswered.
    say(connected.connected ? "wake: the instrument answered" : noAnswerText(path, connected));
    if (interactive) say("type a command line; Ctrl-D quits");

    InputLines input;
    int unanswered = 0;
    std::string line, shown;
    for (;;) {
        if (interactive) {
            std::fprintf(stderr, "> ");
            std::fflush(stderr);
            // Between commands the line is watched: unasked lines are shown, a pulled cable reported.
            session.WaitForReplies(false);
            while (!input.ready()) {
                if (nextLine(session, shown)) std::printf("%s\n", shown.c_str());
                std::fflush(stdout);
                if (session.deviceGone()) break;
            }
        }
        if (session.deviceGone()) break;
        InputLine typed;
        if (!input.next(typed)) break;
        if (typed.cut) {
            say(cformat("a line longer than %zu characters is no command; not sent", kMaxLineChars));
            ++unanswered;
            continue;
        }
        line = std::move(typed.text);
        if (line.empty()) continue;
        session.WaitForReplies(true);
        if (!session.Send(line)) {
            if (session.deviceGone()) break;
            say("could not send \"" + line + "\"");
            ++unanswered;
            continue;
        }
        // Every line that comes until the line is quiet for the receive time-out belongs to this command
        // (record lines after "record;s;from;", DATA lines after "monitor;1"); a line typed meanwhile
        // is sent at once, so a stream that never falls quiet cannot hold the terminal.
        int lines = 0;
        while (nextLine(session, shown)) {
            if (lines == 0 && shown == printable(line)) continue;  // the command's echo
            std::printf("%s\n", shown.c_str());
            std::fflush(stdout);
            ++lines;
            if (interactive && input.ready()) break;
        }
        if (session.deviceGone()) break;
        if (lines == 0) {
            ++unanswered;
            say("no reply to \"" + line + "\"");
        }
    }
    if (interactive) std::fprintf(stderr, "\n");
    session.Close();
    if (session.deviceGone()) return fail(DeviceGoneProblem(path));
    return unanswered == 0 ? 0 : 1;
}

}  // namespace

void addLinkCommands(CLI::App& app) {
    auto options = std::make_shared<LinkArguments>();
    CLI::App* term = app.add_subcommand("term", "line terminal to an instrument: sends stdin lines, prints replies");
    addLinkOptions(*term, *options);
    setAction(term, [options](Workspace& workspace) { return runTerm(workspace, *options); }, ProgramKind::Instrument);
    setFiles(term, Files::Capture);
}

}  // namespace vrx::cli
