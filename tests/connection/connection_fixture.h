#pragma once
// The connection core against the simulated instrument wired in-process, on the fake clock: what
// the loop writes is tapped, what it tells the frame and the user is recorded, and the
// synchronization's questions are answered for the instrument's side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection/choice_surface.h"
#include "connection/headless_surface.h"
#include "connection/connection.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "refdb/chambers_db.h"
#include "refdb/sensors_db.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "test_support.h"

namespace vrx::test::loop {

// Every call the core makes on the frame, as a short line ("status 57345", "progress 57346 30  to x").
class RecordingFrame final : public FrameServices {
public:
    void SetStatusText(int id) override { calls.push_back("status " + std::to_string(id)); }
    void ShowConnectProgress(int id, int range, const std::string& suffix) override {
        calls.push_back("progress " + std::to_string(id) + " " + std::to_string(range) + " " + suffix);
    }
    void StepConnectProgress(int position) override { calls.push_back("step " + std::to_string(position)); }
    void HideConnectProgress() override { calls.push_back("hide"); }
    void ShowStepProgress(const StepProgress& p) override { steps.push_back(p); }
    void UpdateOnlineIndicator(bool online) override { calls.push_back(online ? "ON-LINE" : "OFF-LINE"); }
    void ShowControlPanel(bool) override { calls.push_back("show panel"); }
    bool IsControlPanelActive() override { return panelActive; }
    void SetTimerPeriod(unsigned ms) override { period = ms; }
    void RunGraph(bool) override { calls.push_back("graph"); }

    bool has(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }

    std::vector<std::string> calls;
    std::vector<StepProgress> steps;
    bool panelActive = false;
    unsigned period = kPeriodMs;
};

// Passes everything to the simulator and keeps a copy of what was written; the cable can be pulled
// and plugged back in (a new end of the line on the same instruments).
class TappedDevice final : public SerialDevice {
public:
    TappedDevice(sim::RadioModem& modem, sim::FaultOptions faults) : modem_(modem), faults_(faults) { Plug(); }

    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override {
        device_->Open(portNo, baud, parity, dataBits, stopBits, flow, overlapped);
    }
    int Close() override { return device_->Close(); }
    bool IsOpen() const override { return device_->IsOpen(); }
    std::size_t Read(void* buffer, std::size_t count) override {
        if (deaf && device_->IsOpen()) {
            // Nothing comes: the read costs its whole time-out.
            vrx::clock().SleepMs(timeouts_.readTotalConstantMs + timeouts_.readTotalPerByteMs * unsigned(count));
            return 0;
        }
        const std::size_t n = device_->Read(buffer, count);
        if (pullAfterRecords > 0) countRecordLines(static_cast<const char*>(buffer), n);
        // Spoils the byte after the first `spoilAfter` that comes (once), as line noise would.
        for (std::size_t i = 0; i < n && !spoilAfter.empty(); ++i) {
            char* bytes = static_cast<char*>(buffer);
            if (spoilNext) {
                bytes[i] = '#';
                spoilNext = false;
                if (!spoilAlways) spoilAfter.clear();
                received.clear();
                break;
            }
            received += bytes[i];
            if (received.size() > spoilAfter.size()) received.erase(0, received.size() - spoilAfter.size());
            spoilNext = received == spoilAfter;
        }
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        written.append(static_cast<const char*>(buffer), count);
        if (!pullOnWrite.empty() && written.find(pullOnWrite) != std::string::npos) {
            pullOnWrite.clear();
            pullNow();
        }
        if (deaf && device_->IsOpen()) return count;  // into a line nobody listens to
        return device_->Write(buffer, count);
    }
    void SetTimeouts(const SerialTimeouts& t) override {
        timeouts_ = t;
        device_->SetTimeouts(t);
    }
    void SetDTR() override { device_->SetDTR(); }
    void ClearDTR() override { device_->ClearDTR(); }
    bool HungUp() override { return device_->HungUp(); }
    std::string DevicePath(int portNo) const override { return device_->DevicePath(portNo); }

    void Pull() { endpoint_->Pull(); }
    // The cable comes out once this many record lines of a batch have been read (0: never) ...
    int pullAfterRecords = 0;
    // ... or as the program writes a line that holds this text (empty: never).
    std::string pullOnWrite;
    // When the cable came out on the clock (0: not yet).
    std::uint64_t pulledAtMs = 0;
    bool pulled() const { return endpoint_->pulled(); }
    // A fresh line end; the port counts as closed until the program opens it again.
    void Plug() {
        device_.reset();
        // The line's faults go on where they were: a new line end does not play the same noise again.
        faults_.seed = faults_.seed * 6364136223846793005ull + 1442695040888963407ull;
        endpoint_ = std::make_unique<sim::Endpoint>(modem_, faults_);
        device_ = std::make_unique<sim::SimSerialDevice>(*endpoint_);
    }
    // The CR-ended lines written since the last call (a "+++" without CR counts as a line).
    std::vector<std::string> TakeLines() {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (written[i] == '\r') {
                lines.push_back(written.substr(start, i - start));
                start = i + 1;
            } else if (written.compare(i, 3, "+++") == 0 && i == start) {
                lines.push_back("+++");
                i += 2;
                start = i + 1;
            }
        }
        written.erase(0, start);
        return lines;
    }

    std::string written;
    bool deaf = false;  // the instrument hears and says nothing (switched off, out of radio reach)
    std::string spoilAfter;
    bool spoilAlways = false;  // every time spoilAfter comes, not once

private:
    void pullNow() {
        pulledAtMs = vrx::clock().TickMs();
        Pull();
    }
    void countRecordLines(const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (bytes[i] != '\r') {
                readLine_ += bytes[i];
                continue;
            }
            const bool record = readLine_.find("RECORD;2") != std::string::npos;
            readLine_.clear();
            if (record && --pullAfterRecords == 0) pullNow();
        }
    }

    std::string received;
    std::string readLine_;
    bool spoilNext = false;

public:

private:
    SerialTimeouts timeouts_{};
    sim::RadioModem& modem_;
    sim::FaultOptions faults_;
    std::unique_ptr<sim::Endpoint> endpoint_;
    std::unique_ptr<sim::SimSerialDevice> device_;
};

// Every message shown, in order; answers from a queue the test fills, then Yes/Ok. Also the process's
// prompts while it lives.
class ScriptedPrompts final : public Prompts {
public:
    ScriptedPrompts() { setPrompts(this); }
    ~ScriptedPrompts() override { setPrompts(nullptr); }
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    int Show(int id, PromptIcon, PromptButtons buttons, const std::string& text) override {
        ids.push_back(id);
        texts.push_back(text);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel ? AnswerYes : AnswerOk;
    }
    int count(int id) const { return int(std::count(ids.begin(), ids.end(), id)); }

    std::vector<int> answers;
    std::vector<int> ids;
    std::vector<std::string> texts;
};

// The fake clock starts at a local midnight, so whole multiples of an interval are easy to name.
inline std::time_t localMidnight() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

inline sim::InstrumentOptions quickInstrument() {
    sim::InstrumentOptions o;
    o.initSeconds = 0;
    o.interval = 600;
    return o;
}

class ConnectionRig {
public:
    explicit ConnectionRig(std::vector<sim::InstrumentOptions> instruments = {quickInstrument()},
                           sim::FaultOptions faults = {}, std::vector<NetDevice> network = {})
        : modem(instruments), device(modem, faults), devices(std::move(network)),
          connection(doc, ConnectionSeams{.clock = clock.fake,
                                          .prompts = prompts,
                                          .frame = frame,
                                          .device = device,
                                          .sensors = sensors,
                                          .chambers = chambers,
                                          .devices = devices,
                                          .choiceSurface = [this]() -> std::unique_ptr<ChoiceSurface> {
                                              if (surface) return surface();
                                              // Every question for the instrument's side.
                                              return SurfaceFor(clock.fake, SyncPreference::Instrument);
                                          },
                                          .devicesDialog = [this](DeviceChoice& c) { return chooseDevice(c); },
                                          .descriptorDialog = [this](ProjectParams& p) { return descriptor && descriptor(p); }}) {}

    // Opens a project file of this name in the data folder (records from the download go there).
    void openProject(const std::string& name = "Field 1") {
        doc.reset();
        doc.setPath(*CProjectDoc::projectPath(dataDir(), name));
        ASSERT_EQ(doc.save(), FileOk);
    }
    // Ticks until `done` holds, at most `limit` ticks, each followed by the timer period on the clock.
    template <class Done>
    int tickUntil(Done done, int limit = 100) {
        for (int i = 1; i <= limit; ++i) {
            tick();
            if (done()) return i;
        }
        return -1;
    }
    void tick() {
        connection.Tick();
        clock.fake.Advance(connection.TimerPeriodMs());
    }
    // Connects, identifies and synchronizes; false when that does not end online and synchronized.
    bool connect() {
        connection.ConnectDevice();
        const ConnectionState& c = doc.connection();
        return tickUntil([&] { return c.online && c.synchronized && c.pollState == PollState::Idle; }, 20) > 0;
    }
    void advanceSeconds(long s) { clock.fake.Advance(std::uint64_t(s) * 1000); }
    sim::Instrument& instrument(std::size_t i = 0) { return modem.instrument(i); }

    ScopedDataDir data;
    ScopedFakeClock clock{localMidnight()};
    ScriptedPrompts prompts;
    sim::RadioModem modem;
    TappedDevice device;
    CSensorsDb sensors{dataPath(kSensorsFileName)};
    CChambersDb chambers{dataPath(kChambersFileName)};
    std::vector<NetDevice> devices;
    RecordingFrame frame;
    CProjectDoc doc{nullptr, ProjectHome{data.path(), &settings()}};
    // The synchronization's surface when a test wants another one than the instrument winning every question.
    std::function<std::unique_ptr<ChoiceSurface>()> surface;
    // The Devices dialog's answer: the row to choose, or -1 for Cancel.
    int deviceRow = -1;
    int devicesDialogRuns = 0;
    // The project descriptor dialog: OK when it returns true; none (Cancel) when empty.
    std::function<bool(ProjectParams&)> descriptor;
    CConnection connection;

private:
    bool chooseDevice(DeviceChoice& choice) {
        ++devicesDialogRuns;
        return deviceRow >= 0 && ChooseDeviceRow(devices, deviceRow, choice, prompts);
    }
};

inline NetDevice netDevice(const char* name, std::uint16_t address) {
    NetDevice d{};
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.address = address;
    return d;
}

}  // namespace vrx::test::loop
