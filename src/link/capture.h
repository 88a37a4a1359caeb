#pragma once
// Capturing a serial session: the capture file (link/capture_format.h), written as the session goes,
// and the serial device that writes into it every byte the transport sends and receives, with its
// time. It wraps the device of the wire itself, so the capture holds exactly what went over the line.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/capture_format.h"
#include "link/serial_device.h"
#include "platform/clock.h"
#include "platform/problem.h"

namespace vrx {

class CaptureFile {
public:
    // Opens the capture at `path` for a new session of `program` ("vrxtool/1.0"), stamped by `clock`.
    // A new file is made; an existing capture file is continued (the session is added after what it
    // holds, so nothing captured before is lost). Refused: "-", anything that is not a regular file,
    // the data folder's own files, and an existing file that is not a capture.
    static Result<std::unique_ptr<CaptureFile>> Open(const std::string& path, std::string_view program, Clock& clock);
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // One event at `tickMs` (the clock's TickMs), on the file at once: a crash keeps every event before it.
    void Write(std::uint64_t tickMs, CaptureKind kind, std::string_view data);
    Clock& clock() { return clock_; }
    const std::string& path() const { return path_; }
    // Why the capture stopped (the disk is full, the file went away); nothing while it goes on.
    const std::optional<Problem>& stopped() const { return stopped_; }

private:
    CaptureFile(int fd, std::string path, Clock& clock);

    int fd_;
    std::string path_;
    Clock& clock_;
    std::uint64_t startMs_;
    std::optional<Problem> stopped_;
};

// The serial device with every byte captured. Sent bytes make one event per line (a line ends with
// its CR, and the modem's escape "+++" is a line of its own); received bytes one event per line or
// per burst: an event ends at a CR, where the line fell quiet for kCaptureQuietMs, and before the
// program writes. Opening (with the device's path), closing, DTR and the device's failures are
// events too.
inline constexpr std::uint64_t kCaptureQuietMs = 50;

class CaptureDevice final : public SerialDevice {
public:
    CaptureDevice(SerialDevice& inner, CaptureFile& file) : inner_(inner), file_(file) {}
    ~CaptureDevice() override;

    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override;
    int Close() override;
    bool IsOpen() const override { return inner_.IsOpen(); }
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    void SetTimeouts(const SerialTimeouts& t) override { inner_.SetTimeouts(t); }
    void SetDTR() override;
    void ClearDTR() override;
    // A hang-up seen between two exchanges is an event too.
    bool HungUp() override;
    std::string DevicePath(int portNo) const override { return inner_.DevicePath(portNo); }

    // What is gathered goes on the file now.
    void Flush();

private:
    void FlushSent();
    void FlushReceived();
    void Failed(std::string_view operation, int error);

    SerialDevice& inner_;
    CaptureFile& file_;
    std::string sent_, received_;
    std::uint64_t sentMs_ = 0, receivedMs_ = 0, lastByteMs_ = 0;
};

}  // namespace vrx
