#pragma once
// A scripted SerialDevice for unit tests of everything that talks over the link (transport, command
// set, polling). Incoming bytes, read time-outs and failures are queued in order; replies can be
// tied to the lines the code under test writes. A read with nothing queued is a time-out: it waits
// the total read time-out on vrx::clock(), so with a FakeClock the cost of silence is measured, not felt.
#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "link/serial_device.h"
#include "platform/clock.h"

namespace vrx::test {

class ScriptedDevice : public SerialDevice {
public:
    struct OpenCall {
        int portNo;
        unsigned baud;
        int parity, dataBits, stopBits, flow;
        bool overlapped;
    };

    // ---- what arrives ----
    void feed(std::string_view bytes) {
        if (!bytes.empty()) input_.push_back({Event::Bytes, std::string(bytes), 0, 0});
    }
    void feedSilence() { input_.push_back({Event::Silence, {}, 0, 0}); }          // one read returns 0
    void feedFault(int error) { input_.push_back({Event::Fault, {}, error, 0}); }  // one read throws
    // The device goes away: every later read and write throws (after the queued input is consumed
    // when `afterQueued`, as a cable pulled in the middle of a line).
    void unplug(int error = EIO, bool afterQueued = true) {
        unplugError_ = error;
        if (!afterQueued) input_.clear();
    }
    // When `line` is written (address prefix and CR included, or "+++"), `reply` arrives. Several
    // answers to one line are given in order; once they are used up the line gets no reply.
    void answer(std::string line, std::string reply) { answers_[std::move(line)].push_back(std::move(reply)); }
    // Called for every written line that has no answer left; may feed() a reply.
    std::function<void(const std::string& line)> onLine;

    // ---- how writes and opening fail ----
    void failOpen(int error, bool keepOpen = false) { openError_ = error, openKeepsDevice_ = keepOpen; }
    void failWrites(int error) { writeError_ = error; }
    void acceptAtMost(std::size_t bytesPerWrite) { writeLimit_ = bytesPerWrite; }  // a write time-out
    void failModemControl(int error) { modemError_ = error; }

    // ---- what happened ----
    const std::string& written() const { return written_; }
    const std::vector<std::string>& lines() const { return lines_; }  // complete written lines, in order
    const std::vector<OpenCall>& openCalls() const { return openCalls_; }
    const SerialTimeouts& timeouts() const { return timeouts_; }
    bool dtr() const { return dtr_; }
    int readCalls() const { return readCalls_; }
    bool inputLeft() const { return !input_.empty(); }

    // ---- SerialDevice ----
    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override {
        openCalls_.push_back({portNo, baud, parity, dataBits, stopBits, flow, overlapped});
        if (openError_ != 0) {
            open_ = openKeepsDevice_;
            throw CSerialException(openError_);
        }
        open_ = true;
    }
    int Close() override {
        if (!open_) return -1;
        open_ = false;
        dtr_ = false;
        return 0;
    }
    bool IsOpen() const override { return open_; }

    std::size_t Read(void* buffer, std::size_t count) override {
        ++readCalls_;
        if (!open_) throw CSerialException(EBADF);
        if (input_.empty()) {
            if (unplugError_ != 0) throw CSerialException(unplugError_);
            return timeOut(count);
        }
        Event& next = input_.front();
        if (next.kind == Event::Silence) {
            input_.pop_front();
            return timeOut(count);
        }
        if (next.kind == Event::Fault) {
            int error = next.error;
            input_.pop_front();
            throw CSerialException(error);
        }
        std::size_t n = std::min(count, next.bytes.size() - next.used);
        next.bytes.copy(static_cast<char*>(buffer), n, next.used);
        next.used += n;
        if (next.used == next.bytes.size()) input_.pop_front();
        return n;
    }

    std::size_t Write(const void* buffer, std::size_t count) override {
        if (!open_) throw CSerialException(EBADF);
        if (writeError_ != 0) throw CSerialException(writeError_);
        if (unplugError_ != 0 && input_.empty()) throw CSerialException(unplugError_);
        std::size_t n = std::min(count, writeLimit_);
        std::string bytes(static_cast<const char*>(buffer), n);
        written_ += bytes;
        pending_ += bytes;
        dispatchLines();
        return n;
    }

    void SetTimeouts(const SerialTimeouts& t) override { timeouts_ = t; }
    void SetDTR() override { modemControl(true); }
    void ClearDTR() override { modemControl(false); }
    // Unplugged, and what was queued before has been read.
    bool HungUp() override { return open_ && unplugError_ != 0 && input_.empty(); }
    std::string DevicePath(int portNo) const override { return "scripted:" + std::to_string(portNo); }

private:
    struct Event {
        enum Kind { Bytes, Silence, Fault } kind;
        std::string bytes;
        int error;
        std::size_t used;  // bytes already read
    };

    std::size_t timeOut(std::size_t count) {
        vrx::clock().SleepMs(timeouts_.readTotalConstantMs + timeouts_.readTotalPerByteMs * unsigned(count));
        return 0;
    }

    void modemControl(bool raise) {
        if (!open_) throw CSerialException(EBADF);
        if (modemError_ != 0) throw CSerialException(modemError_);
        dtr_ = raise;
    }

    void dispatchLines() {
        for (std::size_t cr; (cr = pending_.find('\r')) != std::string::npos;) {
            std::string line = pending_.substr(0, cr + 1);
            pending_.erase(0, cr + 1);
            dispatch(line);
        }
        if (pending_ == "+++") {  // the modem's escape has no CR
            std::string line;
            line.swap(pending_);
            dispatch(line);
        }
    }

    void dispatch(const std::string& line) {
        lines_.push_back(line);
        auto it = answers_.find(line);
        if (it != answers_.end() && !it->second.empty()) {
            feed(it->second.front());
            it->second.pop_front();
        } else if (onLine) {
            onLine(line);
        }
    }

    std::deque<Event> input_;
    std::map<std::string, std::deque<std::string>> answers_;
    std::string written_, pending_;
    std::vector<std::string> lines_;
    std::vector<OpenCall> openCalls_;
    SerialTimeouts timeouts_{0, 0, 0, 0, 0};
    std::size_t writeLimit_ = std::string::npos;
    int openError_ = 0, writeError_ = 0, modemError_ = 0, unplugError_ = 0;
    int readCalls_ = 0;
    bool openKeepsDevice_ = false;
    bool open_ = false, dtr_ = false;
};

}  // namespace vrx::test
