#pragma once
// The simulator wired in-process as the serial device: what the transport writes reaches the
// radio modem and the instruments at once, and their reply waits to be read. A read with nothing
// to read costs the receive time-out on vrx::clock(), so with the fake clock a silent instrument
// is measured rather than waited for.
#include "endpoint.h"
#include "link/serial_device.h"

namespace vrx::sim {

class SimSerialDevice final : public vrx::SerialDevice {
public:
    explicit SimSerialDevice(Endpoint& endpoint) : endpoint_(endpoint) {}

    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override;
    int Close() override;
    bool IsOpen() const override { return open_; }
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    void SetTimeouts(const SerialTimeouts& t) override { timeouts_ = t; }
    void SetDTR() override { dtr_ = true; }
    void ClearDTR() override { dtr_ = false; }
    bool HungUp() override { return open_ && endpoint_.pulled(); }
    std::string DevicePath(int portNo) const override;

    bool dtr() const { return dtr_; }

private:
    void CheckCable() const;

    Endpoint& endpoint_;
    bool open_ = false;
    bool dtr_ = false;
    SerialTimeouts timeouts_{100, 0, 2000, 2, 100};
};

}  // namespace vrx::sim
