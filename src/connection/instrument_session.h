#pragma once
// One instrument reached without the polling loop, as vrxtool's probe, term and sync reach it: the
// serial port at a path (traced), the transport addressing the document's selection and the command
// set over it. It connects with the loop's link search and identifies with the loop's rule; the
// programs above see only these operations. The link is closed when the object goes.
#include <memory>
#include <optional>
#include <string>

#include "commands/device_commands.h"
#include "connection/connect_sequence.h"
#include "connection/identity.h"
#include "connection/probe_snapshot.h"
#include "connection/sync_engine.h"
#include "connection/traced_device.h"
#include "link/transport.h"
#include "platform/clock.h"
#include "project/document.h"

namespace vrx {

class InstrumentSession {
public:
    // `devicePath` as DevicePathFromArgument gives it; lines are addressed by document.selection.
    // Every byte of the wire goes into `capture` when one is given.
    InstrumentSession(CProjectDoc& document, const std::string& devicePath, LineTrace trace, Clock& clock,
                      CaptureFile* capture = nullptr);
    // Over a device of the caller's (a test's simulated instrument).
    InstrumentSession(CProjectDoc& document, SerialDevice& device, Clock& clock);
    ~InstrumentSession();
    InstrumentSession(const InstrumentSession&) = delete;
    InstrumentSession& operator=(const InstrumentSession&) = delete;

    // Opens the port and runs the link search until the instrument answers (connect_sequence.h).
    ConnectResult Connect(const ConnectOptions& options);
    // Identification as the loop asks for it, taken into the document's connection state when it
    // was answered (the findings are the caller's to tell).
    Result<Identification> Identify();
    // Everything a probe asks, identification included.
    ProbeSnapshot Probe();
    // The instrument's clock set to the PC's (the answer Yes to question 10030).
    void SetClock();
    // What a synchronization over this session works on.
    SyncContext Context(CSensorsDb& sensors, CChambersDb& chambers, Prompts& prompts);
    void Close();

    // ---- a line terminal ----
    // Sends a line as typed: the CR is added, except to the modem's escape "+++". False when it did
    // not go out.
    bool Send(const std::string& typed);
    struct Line {
        std::string text;        // as it came, its CR included
        bool forThisInstrument;  // false: another instrument's prefix, or none where one is expected
    };
    // The next complete line, or nothing when the line stayed quiet for the receive time-out (or the
    // device is gone).
    std::optional<Line> Receive();
    // The receive time-out: long while a command's replies are read, short while the line is only
    // watched between commands (unasked lines and a pulled cable show without holding up the typing).
    void WaitForReplies(bool commandSent);
    // The device went away (a pulled cable, the pseudo-terminal's other side closed); asked between
    // two exchanges too, without one.
    bool deviceGone() { return !link_.CheckDevice(); }
    // The device the session opened, as the user named it.
    std::string devicePath() const { return link_.devicePath(); }

private:
    CProjectDoc& document_;
    Clock& clock_;
    std::unique_ptr<CSerialPort> port_;  // the one opened by path
    std::unique_ptr<CaptureDevice> captured_;
    TracedDevice traced_;
    CPacketLink link_;
    CDeviceCommands commands_;
};

}  // namespace vrx
