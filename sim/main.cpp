// vrx-sim: one or several simulated VRX-30C instruments behind a radio modem, on a
// pseudo-terminal (--pty) or on standard input and output.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "endpoint.h"
#include "line_peer.h"
#include "link/capture_format.h"
#include "platform/c_number.h"
#include "platform/command_line.h"
#include "platform/data_dir.h"
#include "net_file.h"
#include "pty_server.h"
#include "replay.h"

#ifndef VIRIDEX_VERSION
// Stands in when the build does not define a version, so that --version still has something to
// print.
#define VIRIDEX_VERSION "unknown"
#endif

namespace {

// The handlers do no more than set these flags, since little else is allowed inside a signal
// handler. The serving loops look at them and do the actual work.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t pullRequested = 0;

void onStop(int) { stopRequested = 1; }
void onPull(int) { pullRequested = 1; }

void installSignals() {
    // The empty braces leave sa_flags at 0, without SA_RESTART, so a signal makes a blocked read
    // return instead of resuming it. Otherwise serveStdio would notice a stop only after the next
    // input.
    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    struct sigaction pull {};
    pull.sa_handler = onPull;
    sigaction(SIGUSR1, &pull, nullptr);
    // With SIGPIPE ignored, writing to a reader that has gone gives an error and does not end the
    // process, so the cleanup after serving can still run.
    signal(SIGPIPE, SIG_IGN);
}

// Written whole or not at all: a test waiting for the file never reads half a path.
bool writeLinkFile(const std::string& file, const std::string& path) {
    // The temporary file lies in the same directory as the target, so the rename stays within one
    // file system and replaces the target in one step. The inner block closes the stream before
    // that.
    std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << path << '\n';
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), file.c_str()) == 0;
}

// Without a pseudo-terminal: lines on standard input, replies on standard output.
int serveStdio(vrx::sim::LinePeer& peer) {
    char buffer[1024];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // 0 is the end of the input and a negative value a failed read, one interrupted by a
        // signal included. Either way serving ends normally.
        if (n <= 0) return 0;
        peer.Receive(std::string_view(buffer, std::size_t(n)));
        // The queue is emptied before the next read, bytes held back by pacing included, so the
        // replies to one block of input are out before more input is taken.
        while (peer.pending() > 0) {
            std::string out = peer.Take(peer.pending());
            if (out.empty()) usleep(1000);  // paced, or due later
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        std::fflush(stdout);
        // Catches a signal that came while replies were being written, when no read was there to
        // be interrupted.
        if (stopRequested) return 0;
    }
}

// Serves `peer` on a new pseudo-terminal until SIGINT or SIGTERM, its path on stdout and in linkFile.
int servePty(vrx::sim::LinePeer& peer, const std::string& linkFile) {
    vrx::sim::PtyServer server(peer);
    std::string path = server.Open();
    // The pseudo-terminal is opened first because its path is what goes into the file. If the file
    // cannot be written, the function gives up before it prints the path or serves anyone.
    if (!linkFile.empty() && !writeLinkFile(linkFile, path)) {
        std::cerr << "vrx-sim: cannot write " << linkFile << '\n';
        return 1;
    }
    std::cout << path << std::endl;  // after the link file: whoever reads either finds both
    server.Serve(stopRequested, pullRequested);
    server.Close();
    // The path means nothing once the server is closed, so the file goes too. When serving ends in
    // an exception, the callers' handlers remove it instead.
    if (!linkFile.empty()) std::filesystem::remove(linkFile);
    return 0;
}

// --replay FILE: the instrument's side of a capture, on a pseudo-terminal (or standard input and output).
int replay(const std::string& file, bool fast, bool pty, const std::string& linkFile) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "vrx-sim: " << file << ": cannot read the capture: " << std::strerror(errno) << '\n';
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vrx::CaptureContent capture;
    // A result means that the capture is damaged, and it names the line and the reason. Nothing is
    // served in that case, and no link file has been written yet.
    if (const auto damage = vrx::ParseCapture(text, capture)) {
        std::cerr << "vrx-sim: " << file << ": line " << damage->line << ": " << damage->what << '\n';
        return 1;
    }
    vrx::sim::Replayer replayer(capture, fast, [](const std::string& what) {
        std::cerr << "vrx-sim: replay: " << what << std::endl;
    });
    installSignals();
    // Stays 1 if serving throws. The summary below is printed after a failure as well.
    int code = 1;
    try {
        code = pty ? servePty(replayer, linkFile) : serveStdio(replayer);
    } catch (const std::exception& e) {
        std::cerr << "vrx-sim: " << e.what() << '\n';
        if (!linkFile.empty()) std::filesystem::remove(linkFile);
    }
    std::cerr << "vrx-sim: replay: " << replayer.Summary() << std::endl;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // The variables' initial values are the defaults: an option that is not given leaves its
    // variable untouched.
    CLI::App app{"vrx-sim - simulated VRX-30C instruments and radio modem"};
    bool pty = false, noRth = false, analyzerOff = false, echo = false, lineFeed = false, pacing = false, noExact = false, answerAny = false;
    std::string linkFile, firmware = "1.0.2.0", netFile, dataDir, replayFile;
    bool fast = false;
    std::size_t records = 0, capacity = 10000;
    std::uint64_t seed = 1;
    unsigned initSeconds = 5, interval = 1800, noise = 0, silenceMs = 0, silenceEvery = 0, pullAfter = 0;
    long clockOffset = 0;
    double drop = 0, dropBytes = 0, flipBytes = 0;
    std::vector<std::string> names, addresses, clockJumps;

    app.add_flag("--pty", pty, "serve on a new pseudo-terminal and print its path");
    app.add_option("--link", linkFile, "write the pseudo-terminal's path into FILE (removed at exit)");
    app.add_option("--records", records, "records already in memory, the last one at or before now");
    app.add_option("--capacity", capacity, "records the memory holds; the oldest go first")->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "seed of the values and of the faults");
    app.add_option("--init-seconds", initSeconds, "seconds in INIT after power-up (and after mode;INIT)");
    app.add_option("--firmware", firmware, "controller firmware a.b.c.d; before 1.0.2.0 the short chamber line");
    app.add_flag("--no-rth", noRth, "no RTH unit fitted");
    app.add_flag("--analyzer-off", analyzerOff, "the gas analyzer is switched off at power-up");
    app.add_option("--name", names, "network name of an instrument behind the radio modem (repeatable)");
    app.add_option("--address", addresses, "radio address in hexadecimal of the instrument named in the same place");
    // The file name is optional, so --net alone counts as given while netFile stays empty. The
    // code after parsing relies on that combination to turn to the data folder.
    CLI::Option* net = app.add_option("--net", netFile, "instruments of a net.xcfg network list (without FILE: the data folder's)")
                           ->expected(0, 1)
                           ->type_name("FILE");
    app.add_option("--data-dir", dataDir, "data folder whose net.xcfg --net reads without FILE (default: as for vrxtool)")
        ->type_name("DIR");
    // The same limits as for the seconds of the "project;period" command. Zero must stay out,
    // because record times are found by dividing by the interval.
    app.add_option("--interval", interval, "measurement interval in seconds")->check(CLI::Range(1u, 86400u));
    app.add_flag("--no-exact", noExact, "records one interval after START rather than on whole multiples");
    app.add_option("--clock-offset", clockOffset, "the instrument's clock minus the PC's, in seconds");
    app.add_option("--clock-jump", clockJumps,
                   "the instrument's clock moves by SECONDS (- for back) AFTER seconds from start (repeatable)")
        ->type_name("AFTER:SECONDS");
    app.add_flag("--answer-any", answerAny, "the instruments answer lines addressed to any name, with their own");
    app.add_flag("--echo", echo, "every line comes back as received before its reply");
    app.add_option("--noise", noise, "random bytes 0x80..0xFF in front of every reply");
    app.add_option("--drop", drop, "probability that a reply is lost")->check(CLI::Range(0.0, 1.0));
    app.add_option("--drop-bytes", dropBytes, "probability that a byte toward the PC is lost")->check(CLI::Range(0.0, 1.0));
    app.add_option("--flip-bytes", flipBytes, "probability that a byte toward the PC has a bit flipped")
        ->check(CLI::Range(0.0, 1.0));
    app.add_flag("--lf", lineFeed, "LF after every CR");
    app.add_option("--silence-ms", silenceMs, "deaf and dumb for MS after start (and see --silence-every)");
    app.add_option("--silence-every", silenceEvery, "the silence of --silence-ms again after every K lines");
    app.add_option("--pull-after", pullAfter, "the cable is pulled once the reply to line N has gone (SIGUSR1: at once)");
    app.add_flag("--pacing", pacing, "replies at the real 9600 baud, about 1.04 ms per byte");
    CLI::Option* replayOption =
        app.add_option("--replay", replayFile,
                       "play the instrument's side of a capture file on a pseudo-terminal: each line the program "
                       "sends gets the answer captured for it, with its delay; differences are reported on stderr "
                       "(the instruments' and the line's options do not apply)")
            ->type_name("FILE");
    app.add_flag("--fast", fast, "with --replay: every answer at once, without the captured delays")->needs(replayOption);
    app.set_version_flag("--version", std::string("vrx-sim ") + VIRIDEX_VERSION);
    if (vrx::printCommandLineOnRequest(app, argc, argv)) return 0;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        // Help and version end with 0. Wrong usage gives 2, as do the checks of the arguments
        // below, while a failure during serving gives 1.
        return code == 0 ? 0 : 2;  // --help and --version, or wrong usage
    }

    // Leaves before any instrument is set up, which is why the options of the instruments and the
    // line have no effect on a replay.
    if (replayOption->count() > 0) return replay(replayFile, fast, true, linkFile);

    if (net->count() > 0 && netFile.empty()) {
        std::string error;
        // A folder named with --data-dir takes precedence over the default one. It is looked at
        // only here, when --net came without a file.
        const bool usable = app.count("--data-dir") > 0 ? vrx::useDataDir(dataDir, false, error) : vrx::useDefaultDataDir(error);
        if (!usable) {
            std::cerr << "vrx-sim: " << error << '\n';
            return 2;
        }
        netFile = vrx::dataPath("net.xcfg");
    }

    std::vector<vrx::sim::ClockJump> jumps;
    for (const std::string& text : clockJumps) {
        const std::size_t colon = text.find(':');
        long after = -1, seconds = 0;
        // Both numbers must fill their side of the colon. "60:-3600" reads 2 characters up to the
        // colon at 2, then 5 of the remaining 5: one hour back after a minute. The last condition
        // rejects "60:", where 0 characters read would match the 0 that remain.
        const bool read = colon != std::string::npos &&
                          vrx::parseCLong(text.substr(0, colon), after) == colon && after >= 0 &&
                          vrx::parseCLong(text.substr(colon + 1), seconds) == text.size() - colon - 1 && colon + 1 < text.size();
        if (!read) {
            std::cerr << "vrx-sim: --clock-jump " << text << " is not AFTER:SECONDS\n";
            return 2;
        }
        jumps.push_back({unsigned(after), seconds});
    }

    std::vector<vrx::sim::InstrumentOptions> instruments;
    auto addInstrument = [&](std::string name, std::uint16_t address) {
        vrx::sim::InstrumentOptions o;
        o.name = std::move(name);
        o.address = address;
        o.firmware = firmware;
        // The serial number and the seed both come from the count before this instrument is added.
        // With --seed 7 the first gets VX0001 and seed 7, the second VX0002 and seed 8, so the
        // instruments do not share a seed.
        o.serialNumber = vrx::cformat("VX%04zu", instruments.size() + 1);
        o.rth = !noRth;
        o.analyzerOff = analyzerOff;
        o.initSeconds = initSeconds;
        o.interval = interval;
        o.exactTime = !noExact;
        o.capacity = capacity;
        o.history = records;
        o.clockOffset = clockOffset;
        o.clockJumps = jumps;
        o.answerAnyName = answerAny;
        o.seed = seed + instruments.size();
        instruments.push_back(o);
    };
    // Addresses belong to names by position. Fewer addresses than names are accepted, and the
    // names left over get address 0; an address beyond the last name has nothing to belong to.
    if (addresses.size() > names.size()) {
        std::cerr << "vrx-sim: --address without its --name\n";
        return 2;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        unsigned long address = 0;
        if (i < addresses.size()) {
            char* end = nullptr;
            address = std::strtoul(addresses[i].c_str(), &end, 16);
            // Text after the number, as in "12G4", leaves end short of the terminator. "12345" is
            // read in full but exceeds 16 bits, and the cast below would cut it to 2345.
            if (addresses[i].empty() || *end != '\0' || address > 0xFFFF) {
                std::cerr << "vrx-sim: --address " << addresses[i] << " is no 16-bit hexadecimal number\n";
                return 2;
            }
        }
        addInstrument(names[i], std::uint16_t(address));
    }
    if (!netFile.empty()) {
        std::vector<vrx::sim::NetEntry> entries;
        std::string error;
        if (!vrx::sim::readNetFile(netFile, entries, error)) {
            std::cerr << "vrx-sim: " << error << '\n';
            return 2;
        }
        // The listed instruments are added after those given with --name, so serial numbers and
        // seeds run on across both groups.
        for (const auto& e : entries) addInstrument(e.name, e.address);
    }
    // With neither names nor a list there is one instrument with an empty name, which stands for
    // one wired directly.
    if (instruments.empty()) addInstrument("", 0);

    vrx::sim::FaultOptions faults;
    faults.echo = echo;
    faults.noiseBytes = noise;
    faults.dropProbability = drop;
    faults.lineFeed = lineFeed;
    faults.silenceMs = silenceMs;
    faults.silenceEveryLines = silenceEvery;
    faults.pullAfterLines = pullAfter;
    faults.pacing = pacing;
    faults.byteDropRate = dropBytes;
    faults.byteFlipRate = flipBytes;
    faults.seed = seed;

    try {
        // Each object holds a reference to the one before it, so this order matters: they are
        // destroyed in reverse, and none outlives what it refers to.
        vrx::sim::RadioModem modem(instruments);
        vrx::sim::Endpoint endpoint(modem, faults);
        vrx::sim::EndpointPeer peer(endpoint);
        installSignals();
        return pty ? servePty(peer, linkFile) : serveStdio(peer);
    } catch (const std::exception& e) {
        std::cerr << "vrx-sim: " << e.what() << '\n';
        // The exception may have come before or after the link file was written. Removing a file
        // that does not exist is no error, so both cases can be treated alike.
        if (!linkFile.empty()) std::filesystem::remove(linkFile);
        return 1;
    }
}
