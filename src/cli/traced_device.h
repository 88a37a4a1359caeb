#pragma once
// vrxtool --verbose: the serial device as the transport sees it, with every line sent and received
// written to stderr with its local time ("12:30:05.123 > info", "12:30:05.301 < INFO;..."), control
// characters escaped. A receive time-out shows as "< (time-out)" after what had arrived of the line.
// Without --verbose it only notes failures.
#include <cerrno>
#include <string>
#include <string_view>

#include "link/serial_device.h"
#include "link/serial_port.h"

namespace vrx::cli {

class TracedDevice final : public SerialDevice {
public:
    explicit TracedDevice(SerialDevice& inner) : inner_(inner) {}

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
    std::string DevicePath(int portNo) const override { return inner_.DevicePath(portNo); }

    // The errno of the last read or write that failed (EIO: the device went away); 0 when none did.
    int lastError() const { return lastError_; }

private:
    void flushSent();
    void flushReceived(std::string_view note);

    SerialDevice& inner_;
    std::string sent_, received_;
    int lastError_ = 0;
};

// --verbose, set by main before the command runs.
void setVerbose(bool on);
bool verbose();

// The device a link command talks through: the serial port at `path`, traced with --verbose, its
// failures noted.
class LinkDevice {
public:
    explicit LinkDevice(const std::string& path);
    SerialDevice& get();
    // The device went away (a pulled cable, a closed pseudo-terminal).
    bool gone() const { return traced_.lastError() == EIO || traced_.lastError() == EBADF || traced_.lastError() == ENXIO; }

private:
    CSerialPort port_;
    TracedDevice traced_;
};

}  // namespace vrx::cli
