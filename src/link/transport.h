#pragma once
// Lines to and from the instrument and the radio modem: address prefixes, reply clean-up,
// request/reply with retries and echo skipping, the modem's command mode and the wake line.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>

#include "link/serial_device.h"
#include "platform/clock.h"
#include "platform/logs.h"
#include "records/device_name.h"  // setDeviceName: the checked way to select an instrument
#include "records/records.h"

namespace vrx {

inline constexpr std::size_t kReplyBufferSize = kMaxLineChars + 2;
// Every pause, time stamp and wait goes through the clock it is handed; every trace and data-log
// line goes to its logs (the process's unless set).
class CPacketLink {
public:
    CPacketLink(SerialDevice& port, InstrumentSelection& selection, Clock& clock)
        : port_(port), sel_(selection), clock_(clock) {}

    bool OpenLink(int portNo);
    void CloseLink();
    bool SendPacket(const char* command);
    bool RecvPacket(char* reply /* kReplyBufferSize bytes */);
    bool Transact(const char* command, char* reply, int attempts, const char* prefix);
    bool SendChecked(const char* command, unsigned waitMs);
    bool RadioConnect();
    bool RadioWake();

    SerialDevice& port() { return port_; }
    // The errno of the last OpenLink that failed (0 when it succeeded), for a clear message.
    int openError() const { return openError_; }
    InstrumentSelection& selection() { return sel_; }
    Clock& clock() { return clock_; }
    Logs& logs() { return *logs_; }
    void setLogs(Logs& logs) { logs_ = &logs; }

    bool logging = false;  // received lines go to the data log
    // Called once when the data log has just started a new file (the owner asks for a full data line).
    std::function<void()> onDataLogRotated;

private:
    SerialDevice& port_;
    InstrumentSelection& sel_;
    Clock& clock_;
    Logs* logs_ = &vrx::logs();
    int openError_ = 0;
};

}  // namespace vrx
