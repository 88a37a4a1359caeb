// A records download during which the data log starts a new file: the instrument's own status line
// arrives between two streamed records, fills the tiny data log, and the program must neither send
// "data" nor lose a record while the stream runs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/device_commands.h"
#include "platform/data_dir.h"
#include "platform/logs.h"
#include "platform/settings.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "test_support.h"

namespace vrx {
namespace {

constexpr std::size_t kHistory = 12;
constexpr int kStatusAfterRecord = 5;
constexpr const char* kStatusLine = "DATA;2026-01-01 10:00:00;S1;0.5;CH;1;OPEN;MODE;MANUAL\r";

// The simulator, with one status line slipped in after the given record line (as a monitoring
// instrument sends it whenever it is due), and every line the program writes kept.
class StatusInTheStream final : public SerialDevice {
public:
    explicit StatusInTheStream(sim::Endpoint& endpoint) : inner_(endpoint) {}

    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override {
        inner_.Open(portNo, baud, parity, dataBits, stopBits, flow, overlapped);
    }
    int Close() override { return inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    std::size_t Read(void* buffer, std::size_t count) override {
        if (!slipped_.empty()) {
            const std::size_t n = std::min(count, slipped_.size());
            std::memcpy(buffer, slipped_.data(), n);
            slipped_.erase(0, n);
            return n;
        }
        const std::size_t n = inner_.Read(buffer, count);
        for (std::size_t i = 0; i < n; ++i) {
            const char c = static_cast<const char*>(buffer)[i];
            line_ += c;
            if (c != '\r') continue;
            if (line_.starts_with("RECORD;") && !line_.starts_with("RECORD;S;") && ++records_ == kStatusAfterRecord)
                slipped_ = kStatusLine;
            line_.clear();
        }
        return n;  // the link reads one byte at a time, so nothing read here passes the slipped line
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        written_.append(static_cast<const char*>(buffer), count);
        return inner_.Write(buffer, count);
    }
    void SetTimeouts(const SerialTimeouts& t) override { inner_.SetTimeouts(t); }
    void SetDTR() override { inner_.SetDTR(); }
    void ClearDTR() override { inner_.ClearDTR(); }
    bool HungUp() override { return inner_.HungUp(); }
    std::string DevicePath(int portNo) const override { return inner_.DevicePath(portNo); }

    const std::string& written() const { return written_; }

private:
    sim::SimSerialDevice inner_;
    std::string line_, slipped_, written_;
    int records_ = 0;
};

sim::InstrumentOptions instrument() {
    sim::InstrumentOptions o;
    o.initSeconds = 0;
    o.history = kHistory;
    o.interval = 600;
    return o;
}

TEST(RecordsStream, ANewDataLogDuringTheStreamLosesNoRecordAndAsksForDataAfterwards) {
    test::ScopedDataDir dataDir;
    test::ScopedFakeClock clock;
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 10));  // the one status line fills it
    resetLogsForTest();
    sim::RadioModem modem{{instrument()}};
    sim::Endpoint endpoint{modem, sim::FaultOptions{}};
    StatusInTheStream device{endpoint};
    CProjectDoc doc;
    doc.setPath(dataDir.file("stream.phj"));
    ASSERT_EQ(doc.save(), FileOk);
    CPacketLink link{device, doc.selection, clock.fake};
    CDeviceCommands commands{link, doc, clock.fake};
    ASSERT_TRUE(link.OpenLink(1));
    link.logging = true;

    int count = -1;
    ASSERT_TRUE(commands.RequestRecordsFrom(count, CalendarTime{}));
    ASSERT_EQ(count, int(kHistory));
    const std::size_t sentBeforeStream = device.written().size();
    char line[kReplyBufferSize];
    int stored = 0;
    for (int lines = 0; lines < count + 1 && stored < count; ++lines) {  // the records and the status line
        ASSERT_TRUE(link.RecvPacket(line)) << lines;
        if (std::strncmp(line, "RECORD;", 7) == 0) stored += doc.AddData(line + 7).stored();
    }
    EXPECT_EQ(stored, count);
    EXPECT_EQ(doc.records.size(), kHistory);
    EXPECT_EQ(device.written().substr(sentBeforeStream), "") << "nothing is sent during the stream";
    EXPECT_TRUE(std::filesystem::exists(dataPath("log_1.csv"))) << "the data log did start anew";

    // Room now for the full data line asked for, so that it does not start a log of its own.
    ASSERT_TRUE(settings().WriteInt("Log", "Size", 100000));
    resetLogsForTest();
    EXPECT_TRUE(commands.TakeFullDataRequest()) << "the new data log still wants its full data line";
    ASSERT_TRUE(commands.GetData(1));
    EXPECT_EQ(device.written().substr(sentBeforeStream), "data\r");
    EXPECT_FALSE(commands.TakeFullDataRequest());
}

}  // namespace
}  // namespace vrx
