#pragma once
// The serial device behind the transport: the real termios port, a scripted fake in unit tests,
// or the simulator wired in-process.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vrx {

// Selectors of Open (positions, 0 first).
enum SerialParity { ParityEven = 0, ParityMark = 1, ParityNone = 2, ParityOdd = 3, ParitySpace = 4 };
enum SerialStopBits { StopOne = 0, StopOneAndHalf = 1, StopTwo = 2 };
enum SerialFlow { FlowNone = 0, FlowCtsRts = 1, FlowCtsDtr = 2, FlowDsrRts = 3, FlowDsrDtr = 4, FlowXonXoff = 5 };

struct SerialTimeouts {
    unsigned readIntervalMs;
    unsigned readTotalPerByteMs;
    unsigned readTotalConstantMs;
    unsigned writeTotalPerByteMs;
    unsigned writeTotalConstantMs;
};

// Every operating-system failure; errorCode is the errno.
class CSerialException {
public:
    explicit CSerialException(int code = 0);  // 0 takes the current errno
    int errorCode;
    bool GetErrorMessage(char* text, std::size_t maxChars) const;
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    // portNo is 1-based; throws CSerialException.
    virtual void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) = 0;
    virtual int Close() = 0;  // -1 when already closed
    virtual bool IsOpen() const = 0;
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;         // 0 after the read time-out
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;  // fewer than count on write time-out
    virtual void SetTimeouts(const SerialTimeouts& t) = 0;
    virtual void SetDTR() = 0;
    virtual void ClearDTR() = 0;
    // The open device has hung up: a pulled cable or adapter, the pseudo-terminal's other side
    // closed. Asked between two exchanges without reading or writing; never blocks, never throws.
    // False while the device is there and when the port is closed.
    virtual bool HungUp() = 0;
    // The device a person should see in messages: "/dev/ttyUSB0", "/dev/pts/3", ...
    virtual std::string DevicePath(int portNo) const = 0;
};

}  // namespace vrx
