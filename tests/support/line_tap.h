#pragma once
// A serial device that passes everything to another one and keeps the lines written to it, for
// tests that look at what a program sent. The program may write from its link thread while the
// test reads the lines.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/serial_device.h"

namespace vrx::test {

class LineTap final : public SerialDevice {
public:
    explicit LineTap(std::unique_ptr<SerialDevice> inner) : inner_(std::move(inner)) {}

    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override {
        inner_->Open(portNo, baud, parity, dataBits, stopBits, flow, overlapped);
    }
    int Close() override { return inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    std::size_t Read(void* buffer, std::size_t count) override { return inner_->Read(buffer, count); }
    std::size_t Write(const void* buffer, std::size_t count) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = 0; i < count; ++i) {
                const char c = static_cast<const char*>(buffer)[i];
                if (c != '\r') {
                    partial_ += c;
                    continue;
                }
                lines_.push_back(partial_);
                partial_.clear();
            }
        }
        return inner_->Write(buffer, count);
    }
    void SetTimeouts(const SerialTimeouts& t) override { inner_->SetTimeouts(t); }
    void SetDTR() override { inner_->SetDTR(); }
    void ClearDTR() override { inner_->ClearDTR(); }
    bool HungUp() override { return inner_->HungUp(); }
    std::string DevicePath(int portNo) const override { return inner_->DevicePath(portNo); }

    // Every CR-ended line written so far, without its CR.
    std::vector<std::string> lines() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // The lines written since the last call.
    std::vector<std::string> TakeLines() {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> taken(lines_.begin() + std::ptrdiff_t(taken_), lines_.end());
        taken_ = lines_.size();
        return taken;
    }

private:
    std::unique_ptr<SerialDevice> inner_;
    mutable std::mutex mutex_;
    std::string partial_;
    std::vector<std::string> lines_;
    std::size_t taken_ = 0;
};

}  // namespace vrx::test
