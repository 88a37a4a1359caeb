/*
 * Bundles what one conversation with an instrument needs: the device, optional capture, trace,
 * link and commands, stacked so that each layer talks through the one below. Connect and Identify
 * are thin calls into the shared rules, and Context lends the same link and commands to a
 * synchronization. Send and Receive bypass the commands and exchange raw lines, with
 * WaitForReplies choosing how long a read may take.
 */
#include "connection/instrument_session.h"

#include <cstring>

namespace vrx {
namespace {

// The two sets differ in the third value alone: 2000 after a command, 250 when merely watching the
// line.
constexpr SerialTimeouts kCommandTimeouts{100, 0, 2000, 2, 100};
constexpr SerialTimeouts kWatchTimeouts{100, 0, 250, 2, 100};

}  // namespace

// The initializers build from the bottom up, as each layer holds on to the one before. The
// capture, when given, sits between port and trace; otherwise the trace works on the port
// directly.
InstrumentSession::InstrumentSession(CProjectDoc& document, const std::string& devicePath, LineTrace trace,
                                     Clock& clock, CaptureFile* capture)
    : document_(document),
      clock_(clock),
      port_(std::make_unique<CSerialPort>(devicePath)),
      captured_(capture != nullptr ? std::make_unique<CaptureDevice>(*port_, *capture) : nullptr),
      traced_(captured_ ? static_cast<SerialDevice&>(*captured_) : *port_, std::move(trace)),
      link_(traced_, document.selection, clock),
      commands_(link_, document, clock) {}

// Uses a device the caller owns, which must outlive the session; port_ and captured_ stay empty.
InstrumentSession::InstrumentSession(CProjectDoc& document, SerialDevice& device, Clock& clock)
    : document_(document),
      clock_(clock),
      traced_(device, LineTrace()),
      link_(traced_, document.selection, clock),
      commands_(link_, document, clock) {}

InstrumentSession::~InstrumentSession() { Close(); }

void InstrumentSession::Close() {
    if (traced_.IsOpen()) link_.CloseLink();
}

ConnectResult InstrumentSession::Connect(const ConnectOptions& options) {
    return ConnectInstrument(link_, commands_, options);
}

Result<Identification> InstrumentSession::Identify() {
    Result<Identification> identified = IdentifyInstrument(commands_);
    // A failed identification leaves the document's connection state as it was.
    if (identified) ApplyIdentity(document_, *identified);
    return identified;
}

ProbeSnapshot InstrumentSession::Probe() { return TakeProbeSnapshot(commands_, document_); }

void InstrumentSession::SetClock() { commands_.SetClock(); }

SyncContext InstrumentSession::Context(CSensorsDb& sensors, CChambersDb& chambers, Prompts& prompts) {
    return SyncContext{link_, commands_, document_, sensors, chambers, clock_, prompts};
}

bool InstrumentSession::Send(const std::string& typed) {
    // The sequence +++ goes out bare; other input gets a carriage return, so info is sent as
    // info\r.
    const std::string line = typed == "+++" ? typed : typed + "\r";
    return bool(link_.SendPacket(line.c_str()));
}

std::optional<InstrumentSession::Line> InstrumentSession::Receive() {
    char reply[kReplyBufferSize];
    const bool accepted = bool(link_.RecvPacket(reply));
    const std::size_t length = std::strlen(reply);
    // A complete line the transport refused (another instrument's prefix) is a line too.
    const bool complete = length > 0 && (reply[length - 1] == '\r' || length >= kMaxLineChars);
    // A refused fragment without its carriage return, and shorter than kMaxLineChars, gives no
    // line. An accepted reply is passed on whatever its ending.
    if (!accepted && !complete) return std::nullopt;
    return Line{std::string(reply, length), accepted};
}

void InstrumentSession::WaitForReplies(bool commandSent) {
    traced_.SetTimeouts(commandSent ? kCommandTimeouts : kWatchTimeouts);
}

}  // namespace vrx
