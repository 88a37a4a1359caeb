#pragma once
// Why the instrument cannot be reached, in words a user can act on (vrxtool doctor). For a serial
// device: what it is (its stable /dev/serial/by-id/ names, the USB adapter behind it), whether this
// user may open it, whether another program holds it, and what answers on it; and the connection
// run step by step as the program makes it (open, DTR, radio step, wake, the wait while the
// instrument starts up, identification), with the step that failed and what that usually means.
// It only asks: no mode, clock, monitor or project command is sent, and no file is written.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_identification.h"
#include "link/serial_device.h"
#include "platform/clock.h"
#include "platform/problem.h"
#include "records/records.h"

namespace vrx {

// Where the doctor looks; tests point the device folder and sysfs elsewhere.
struct DoctorRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
    std::string proc = "/proc";
};

struct UsbAdapter {
    std::string vendorId, productId;  // four hexadecimal digits each, as lsusb shows them
    std::string manufacturer, product, serial;  // empty when the adapter does not say
};

struct DeviceHolder {
    int pid = 0;
    std::string program;  // its command name
};

// What can be known of a device before anything is sent.
struct DeviceFacts {
    std::string path;                      // as named
    std::string node;                      // the device it leads to; empty when it does not exist
    std::vector<std::string> stableNames;  // the /dev/serial/by-id/ names that lead to it
    std::optional<UsbAdapter> usb;
    bool terminal = false;                 // a character device (a serial port is one)
    int accessError = 0;                   // errno of this user's read-write access; 0: may open it
    std::vector<DeviceHolder> holders;     // other processes that have it open (a pseudo-terminal's far end not counted)
    bool holdersHidden = false;            // processes of other users could not be looked into
    // Why it cannot be used, or what stands in the way (the holders): each a sentence.
    std::vector<Problem> findings;
    bool usable() const;                   // nothing in `findings` is an error
};

// The facts of `path` (a device path or a /dev/serial/by-id/ name).
DeviceFacts ExamineDevice(const std::string& path, const DoctorRoots& roots = {});

// The serial devices there are (connection/serial_devices.h), one entry each, their stable names
// with them.
std::vector<DeviceFacts> ExamineSerialDevices(const DoctorRoots& roots = {});

// ---- what answers ----

enum class LineAnswer { NotAsked, Instrument, Modem, Nothing, Other };

struct LineCheck {
    LineAnswer answer = LineAnswer::NotAsked;
    std::optional<InstrumentIdentity> identity;  // when an instrument answered
    std::vector<Problem> findings;
};

// Opens the device as the program does and asks "info", then "+++" (one attempt each): an instrument
// on a direct line, a radio modem, or nothing. `device` is the serial device at the facts' path.
LineCheck CheckLine(SerialDevice& device, const DeviceFacts& facts, Clock& clock);
// Over the serial port at the facts' path.
LineCheck CheckLine(const DeviceFacts& facts, Clock& clock);

// ---- the connection step by step ----

enum class DoctorStep { Device, Open, Dtr, Radio, Wake, Starting, Identify };
const char* DoctorStepName(DoctorStep step);  // "device", "open", "dtr", "radio", "wake", "starting", "identify"

struct StepOutcome {
    DoctorStep step = DoctorStep::Device;
    bool ok = false;
    std::vector<Problem> findings;  // what it found: an error says what failed and what to do
};

struct ConnectionDiagnosis {
    DeviceFacts facts;
    std::vector<StepOutcome> steps;  // in order, up to and including the first that failed
    std::optional<InstrumentIdentity> identity;
    bool answered() const;           // every step ran and none failed: an instrument answered
    const StepOutcome* failed() const;
};

struct DoctorOptions {
    InstrumentSelection selection;    // the name and radio address to reach (direct: no name, kDirectAddress)
    std::vector<NetDevice> network;   // net.xcfg's instruments, named when a radio modem needs a name
    int startingSeconds = 60;         // how long an instrument starting up (INIT) is waited for
    DoctorRoots roots;
    // Told as each step begins (a person watching a slow step).
    std::function<void(DoctorStep)> progress;
};

// The connection to the device at `path`, step by step, over `device` (the serial device at `path`;
// tests hand in the simulator).
ConnectionDiagnosis DiagnoseConnection(const std::string& path, SerialDevice& device, Clock& clock,
                                       const DoctorOptions& options);
// Over the serial port at `path`.
ConnectionDiagnosis DiagnoseConnection(const std::string& path, Clock& clock, const DoctorOptions& options);

}  // namespace vrx
