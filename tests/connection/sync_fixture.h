#pragma once
// The synchronization against the simulated instrument wired in-process, on the fake clock: the
// PC side is a document, the two databases and the data folder of the test; the line between
// them is tapped, so a test sees every command line the PC sent and can spoil a chosen reply.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_identification.h"
#include "commands/device_commands.h"
#include "connection/connection_writer.h"
#include "connection/poll_state.h"
#include "connection/synchronization.h"
#include "platform/codepage.h"
#include "platform/data_dir.h"
#include "platform/settings.h"
#include "project/database_lookup.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "test_support.h"

namespace vrx::test {

// The simulator's serial device with a tap: the lines written are kept, and a reply may be
// rewritten before the PC reads it.
class TappedDevice final : public SerialDevice {
public:
    // line: the command without CR; reply: what the instrument answered. Returns what the PC reads.
    using Rewrite = std::function<std::string(const std::string& line, const std::string& reply)>;

    TappedDevice(sim::SimSerialDevice& inner, sim::Endpoint& endpoint) : inner_(inner), endpoint_(endpoint) {}

    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override {
        inner_.Open(portNo, baud, parity, dataBits, stopBits, flow, overlapped);
    }
    int Close() override { return inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    std::size_t Read(void* buffer, std::size_t count) override {
        if (spoiled_.empty()) return inner_.Read(buffer, count);
        std::size_t n = std::min(count, spoiled_.size());
        spoiled_.copy(static_cast<char*>(buffer), n);
        spoiled_.erase(0, n);
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        std::size_t n = inner_.Write(buffer, count);
        pending_.append(static_cast<const char*>(buffer), n);
        std::size_t cr;
        while ((cr = pending_.find('\r')) != std::string::npos) {
            std::string line = pending_.substr(0, cr);
            pending_.erase(0, cr + 1);
            lines.push_back(line);
            if (rewrite) {
                std::string reply = endpoint_.Take(endpoint_.pending());
                spoiled_ += rewrite(line, reply);
            }
        }
        return n;
    }
    void SetTimeouts(const SerialTimeouts& t) override { inner_.SetTimeouts(t); }
    void SetDTR() override { inner_.SetDTR(); }
    void ClearDTR() override { inner_.ClearDTR(); }
    bool HungUp() override { return inner_.HungUp(); }
    std::string DevicePath(int portNo) const override { return inner_.DevicePath(portNo); }

    // Lines written since `from` that begin with `prefix` (case as written).
    std::vector<std::string> sent(const std::string& prefix, std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) out.push_back(lines[i]);
        return out;
    }

    std::vector<std::string> lines;
    Rewrite rewrite;

private:
    sim::SimSerialDevice& inner_;
    sim::Endpoint& endpoint_;
    std::string pending_, spoiled_;
};

// Answers the questions from a script; an unexpected question (script used up) is noted and
// cancels, so no question is ever answered by default.
class ScriptedSurface final : public TickingSurface {
public:
    struct Step {
        int button;      // a SyncButton, or kCancel
        int waitTicks = 0;  // ticks the question stays before the answer
    };
    static constexpr int kCancel = -1;
    struct Asked {
        std::string text;
        bool buttons[kSyncButtons];
    };

    explicit ScriptedSurface(std::vector<Step> script = {}) : TickingSurface(vrx::clock()), script_(std::move(script)) {}

    std::vector<Asked> questions;  // each question as first shown, and each "View details"
    bool unexpected = false;
    int ticks = 0;
    std::vector<int> holdTicksSeen;
    SyncView lastView;
    std::function<void(int tick, CSyncEngine& engine)> onTick;  // after the opening (1) and every tick

protected:
    void Shown(CSyncEngine& engine) override {
        holdTicksSeen.push_back(engine.holdTicks);
        lastView = engine.view();
        ++ticks;
        if (onTick) onTick(ticks, engine);
    }
    void Question(CSyncEngine& engine) override {
        if (!waiting_) {
            waiting_ = true;
            Asked q{engine.view().text, {}};
            for (int b = 0; b < kSyncButtons; ++b) q.buttons[b] = engine.view().buttonShown[b];
            questions.push_back(q);
        }
        if (next_ >= script_.size()) {
            unexpected = true;
            engine.Cancel();
            return;
        }
        Step& step = script_[next_];
        if (step.waitTicks-- > 0) return;
        ++next_;
        waiting_ = false;
        if (step.button == kCancel)
            engine.Cancel();
        else
            engine.Press(SyncButton(step.button));
    }

private:
    std::vector<Step> script_;
    std::size_t next_ = 0;
    bool waiting_ = false;
};

// The message id of the error a synchronization returned for its caller to show; 0 when none.
inline int problemId(const SyncResult& result) { return result.problem ? result.problem->id : 0; }

inline sim::InstrumentOptions quickInstrument(const std::string& firmware = "1.0.2.0") {
    sim::InstrumentOptions o;
    o.initSeconds = 0;
    o.firmware = firmware;
    o.interval = 600;
    return o;
}

class SyncFixture : public ::testing::Test {
protected:
    explicit SyncFixture(sim::InstrumentOptions options = quickInstrument(), sim::FaultOptions faults = {})
        : modem_({options}), endpoint_(modem_, faults) {}

    void SetUp() override {
        ASSERT_TRUE(link_.OpenLink(1));
        char info[kReplyBufferSize];
        ASSERT_TRUE(commands_.GetInfo(info, sizeof info));
        InstrumentIdentity identity;
        ASSERT_TRUE(ParseInstrumentInfo(info, identity));
        ConnectionWriter(doc_)->deviceVersion = identity.controller.version;
        ConnectionWriter(doc_)->online = true;
        doc_.reset();
    }

    sim::Instrument& instrument() { return modem_.instrument(0); }
    // A command line straight to the simulated instrument (its set-up, not the PC's doing).
    void configure(const std::string& line) { ASSERT_NE(instrument().Handle(line), "ERROR\r") << line; }

    // Field `index` (0 first, after "SENSOR;n;" or "CHAMBER;n;") of the instrument's sensor or
    // chamber n (1 first) becomes `value`.
    void changeInstrument(const std::string& what, int n, std::size_t index, const std::string& value) {
        std::string reply = instrument().Handle(what + ";" + std::to_string(n));
        ASSERT_GT(reply.size(), what.size() + 3) << reply;
        std::string rest = reply.substr(reply.find(';', what.size() + 1) + 1);
        rest.pop_back();  // CR
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            std::size_t semi = rest.find(';', start);
            fields.push_back(rest.substr(start, semi - start));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        ASSERT_LT(index, fields.size());
        fields[index] = value;
        std::string line = what + ";" + std::to_string(n);
        for (const auto& f : fields) line += ";" + f;
        configure(line);
    }

    // Every file of the data folder with its bytes.
    std::map<std::string, std::string> dataFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& name : folderEntries(data_.path())) {
            std::ifstream in(data_.file(name), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[name] = bytes.str();
        }
        return files;
    }

    // The PC's databases hold exactly what the instrument holds now.
    void learnDatabases() {
        for (int s = 0; s < kSlots; ++s) {
            SensorDef def{};
            ASSERT_TRUE(commands_.ReadSensor(def, s));
            if (def.id[0] != '\0' && sensors_.Find(def.id) == nullptr) {
                setField(def.type, fieldText(def.id).substr(0, fieldText(def.id).find(' ')));
                sensors_.Append(def);
            }
        }
        for (int c = 0; c < kChambers; ++c) {
            ChamberDef def{};
            ProjectParams scratch{};
            ASSERT_TRUE(commands_.ReadChamber(def, c, scratch));
            if (def.name[0] != '\0' && chambers_.Find(def.name) == nullptr) chambers_.Append(def);
        }
    }

    // The PC holds what the instrument holds: databases saved, the instrument's project "Field 1"
    // on file (taken by a first synchronization), synchronized; the lines of that are forgotten.
    void takeInstrumentProject() {
        learnDatabases();
        ASSERT_TRUE(sensors_.Save());
        ASSERT_TRUE(chambers_.Save());
        ScriptedSurface surface;
        ASSERT_TRUE(synchronize(surface));
        ASSERT_FALSE(surface.unexpected);
        ASSERT_EQ(doc_.projectName(), "Field 1");
        device_.lines.clear();
    }

    // A full synchronization as the polling loop starts it.
    SyncResult synchronize(ChoiceSurface& surface) {
        ConnectionWriter(doc_)->pollState = Synchronize;
        return RunSynchronization(ctx_, surface);
    }

    ScopedDataDir data_;
    ScopedFakeClock clock_;
    ScopedPrompts prompts_;
    sim::RadioModem modem_;
    sim::Endpoint endpoint_;
    sim::SimSerialDevice simDevice_{endpoint_};
    TappedDevice device_{simDevice_, endpoint_};
    CSensorsDb sensors_{dataPath(kSensorsFileName)};
    CChambersDb chambers_{dataPath(kChambersFileName)};
    DatabaseLookup lookup_{sensors_, chambers_};
    CProjectDoc doc_{&lookup_, ProjectHome{data_.path(), &settings()}};
    CPacketLink link_{device_, doc_.selection, clock_.fake};
    CDeviceCommands commands_{link_, doc_, clock_.fake};
    SyncContext ctx_{link_, commands_, doc_, sensors_, chambers_, clock_.fake, prompts_};
};

}  // namespace vrx::test
