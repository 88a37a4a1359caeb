#pragma once
// Lines to and from the instrument and the radio modem: address prefixes, reply clean-up,
// request/reply with retries and echo skipping, the modem's command mode and the wake line.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>

#include "link/link_status.h"
#include "link/serial_device.h"
#include "platform/clock.h"
#include "platform/logs.h"
#include "records/device_name.h"  // setDeviceName: the checked way to select an instrument
#include "records/records.h"

namespace vrx {

inline constexpr std::size_t kReplyBufferSize = kMaxLineChars + 2;
// Every pause, time stamp and wait goes through the clock it is handed; every trace and data-log
// line goes to its logs (the process's unless set).
//
// Each exchange reports what happened (link_status.h); its result reads true exactly when the
// operation did what it promises. Once the device is found gone the link stays gone until the next
// OpenLink: every later exchange fails at once with LinkStatus::Gone, so that no retry waits on a
// device that is not there, and whoever asks (the polling loop, a synchronization, vrxtool) learns
// why from deviceGone().
class CPacketLink {
public:
    CPacketLink(SerialDevice& port, InstrumentSelection& selection, Clock& clock)
        : port_(port), sel_(selection), clock_(clock) {}

    bool OpenLink(int portNo);
    void CloseLink();
    LinkResult SendPacket(const char* command);
    LinkResult RecvPacket(char* reply /* kReplyBufferSize bytes */);
    LinkResult Transact(const char* command, char* reply, int attempts, const char* prefix);
    LinkResult SendChecked(const char* command, unsigned waitMs);
    LinkResult RadioConnect();
    LinkResult RadioWake();

    // Reads away what is waiting on the line until it stays quiet for a moment, for at most
    // `limitMs`: the rest of a batch nobody reads any more, replies to a search cut short. The
    // link's time-outs are as before afterwards.
    struct Drained {
        std::size_t bytes = 0;
        // Whole lines among them in the instrument's form, a keyword and ";" ("RECORD;...",
        // "DATA;..."): the instrument is there and still sending what was asked before.
        int instrumentLines = 0;
    };
    Drained Drain(unsigned limitMs);

    // What the last exchange met on the line.
    LinkStatus status() const { return status_; }
    // The device went away since the last OpenLink.
    bool deviceGone() const { return gone_; }
    // Asks the device, without an exchange, whether it is still there (a hang-up between two
    // exchanges); false once it is gone.
    bool CheckDevice();
    // The device the last OpenLink opened, as the user knows it ("/dev/ttyUSB0").
    std::string devicePath() const { return port_.DevicePath(portNo_); }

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
    // Notes what the line did; a device gone stays gone.
    LinkResult noted(LinkResult result);
    LinkStatus failureOf(int error);

    SerialDevice& port_;
    InstrumentSelection& sel_;
    Clock& clock_;
    Logs* logs_ = &vrx::logs();
    int openError_ = 0;
    int portNo_ = 1;
    LinkStatus status_ = LinkStatus::Ok;
    bool gone_ = false;
};

}  // namespace vrx
