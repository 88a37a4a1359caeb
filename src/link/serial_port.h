#pragma once
// The real serial device: a termios terminal (/dev/ttyS*, /dev/ttyUSB*, /dev/serial/by-id/..., a
// pseudo-terminal), opened exclusively, with the read and write time-outs of a Windows comm port.
#include <termios.h>

#include <string>

#include "link/serial_device.h"

namespace vrx {

// Changes only the fields the Open selectors name; a selector outside its table, or a setting termios
// has no equivalent for, keeps what the system reported. Raw 8-bit line without any translation.
// Throws CSerialException(EINVAL) for a baud rate or data-bit count termios cannot express.
void applyLineSettings(termios& state, unsigned baud, int parity, int dataBits, int stopBits, int flow);

// A device named on a command line: a port number n (1-based, as "COM n") means /dev/ttyS(n-1),
// anything else is taken as a device path. Empty for "0" or a number too large to be a port.
std::string devicePathFromArgument(const std::string& argument);

class Settings;

class CSerialPort final : public SerialDevice {
public:
    // The device of the port number: /dev/ttyS(portNo - 1).
    CSerialPort() = default;
    // A device path that wins over the port number (vrxtool --port, tests).
    explicit CSerialPort(std::string devicePath) : pathOverride_(std::move(devicePath)) {}
    // The device path that wins from the next Open on (a device that came back under another node).
    void SetDevicePath(std::string devicePath) { pathOverride_ = std::move(devicePath); }
    // The device the settings file's Port/Device names, read at each open (Link setup changes it),
    // else the port number's.
    explicit CSerialPort(const Settings& settings) : settings_(&settings) {}
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Throws CSerialException. When the device was obtained but configuring it failed, the port
    // counts as open until Close, so the caller can still close it.
    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override;
    int Close() override;
    bool IsOpen() const override { return handle_ != -1; }
    // Returns once `count` bytes came, or the line stayed quiet for the read interval after a byte,
    // or the total read time-out passed (0 bytes after silence; never an exception for silence).
    std::size_t Read(void* buffer, std::size_t count) override;
    // Gives up after the total write time-out and returns the bytes written so far.
    std::size_t Write(const void* buffer, std::size_t count) override;
    void SetTimeouts(const SerialTimeouts& t) override { timeouts_ = t; }
    void SetDTR() override;
    void ClearDTR() override;
    bool HungUp() override;
    // The override path, else the settings' Port/Device, else /dev/ttyS(portNo - 1).
    std::string DevicePath(int portNo) const override;

    termios GetState() const;
    void SetState(const termios& state);

private:
    void modemControl(unsigned long request, int bits);

    int handle_ = -1;
    std::string pathOverride_;
    const Settings* settings_ = nullptr;
    SerialTimeouts timeouts_{0, 0, 0, 0, 0};  // all zero: block until the bytes come, as the system default
};

}  // namespace vrx
