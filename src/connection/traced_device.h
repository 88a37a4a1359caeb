#pragma once
// The serial device as the transport sees it, with every line sent and received handed to a trace
// (vrxtool --verbose writes them on stderr with their local time). A receive time-out is traced as
// the note "time-out" after what had arrived of the line, a vanished device as "device gone", a line
// cut off by the next write or the close as "cut off". Without a trace it only notes failures.
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/capture.h"
#include "link/serial_device.h"
#include "link/serial_port.h"

namespace vrx {

// One traced line: '>' sent, '<' received; the line as it went (its CR included), and a note.
using LineTrace = std::function<void(char direction, const std::string& line, std::string_view note)>;

class TracedDevice final : public SerialDevice {
public:
    TracedDevice(SerialDevice& inner, LineTrace trace) : inner_(inner), trace_(std::move(trace)) {}

    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override {
        inner_.Open(portNo, baud, parity, dataBits, stopBits, flow, overlapped);
    }
    int Close() override;
    bool IsOpen() const override { return inner_.IsOpen(); }
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    void SetTimeouts(const SerialTimeouts& t) override { inner_.SetTimeouts(t); }
    void SetDTR() override { inner_.SetDTR(); }
    void ClearDTR() override { inner_.ClearDTR(); }
    bool HungUp() override;
    std::string DevicePath(int portNo) const override { return inner_.DevicePath(portNo); }

    // The errno of the last read or write that failed (EIO: the device went away); 0 when none did.
    int lastError() const { return lastError_; }

private:
    void flushSent();
    void flushReceived(std::string_view note);

    SerialDevice& inner_;
    LineTrace trace_;
    std::string sent_, received_;
    int lastError_ = 0;
};

// The device a program without a window talks through: the serial port at `path` (a device path, as
// DevicePathFromArgument gives it), traced, and captured into `capture` when one is given.
class TracedPort {
public:
    TracedPort(const std::string& path, LineTrace trace, CaptureFile* capture = nullptr)
        : port_(path),
          captured_(capture != nullptr ? std::make_unique<CaptureDevice>(port_, *capture) : nullptr),
          traced_(wire(), std::move(trace)) {}
    SerialDevice& device() { return traced_; }
    // The path opened from the next open on (the device came back under another name).
    void SetDevicePath(std::string path) { port_.SetDevicePath(std::move(path)); }

private:
    SerialDevice& wire() { return captured_ ? static_cast<SerialDevice&>(*captured_) : port_; }

    CSerialPort port_;
    std::unique_ptr<CaptureDevice> captured_;  // wraps the port itself: the capture holds the wire's bytes
    TracedDevice traced_;
};

// A device named on a command line: a port number n (1-based, as "COM n") means /dev/ttyS(n-1),
// anything else is taken as a device path. Empty for "0" or a number too large to be a port.
inline std::string DevicePathFromArgument(const std::string& argument) { return devicePathFromArgument(argument); }

}  // namespace vrx
