// The port doctor in-process: the connection step by step against the simulated instrument (and a
// scripted line for what the simulator cannot do) on the fake clock, the device's facts from a device
// folder and sysfs of the test's own, and who holds a real pseudo-terminal, read from /proc.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "connection/port_doctor.h"
#include "link/capture.h"
#include "link/held_port.h"
#include "link/scripted_device.h"
#include "link/serial_port.h"
#include "platform/codepage.h"
#include "other_process.h"
#include "platform/text_ids.h"
#include "records/device_name.h"
#include "sim/endpoint.h"
#include "sim/radio_modem.h"
#include "sim/sim_serial_device.h"
#include "test_support.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

// A real pseudo-terminal, for the facts of a device that exists; the talking goes to the device a
// test hands in.
class Pty {
public:
    // openpty() writes the slave's name into the buffer; path_ takes it on success alone, so an
    // empty path() is how a test sees that no pseudo-terminal could be had.
    Pty() {
        char name[256];
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
    }
    // After a failed openpty() both descriptors are still -1, and close() then merely returns an
    // error. A child process that inherited them keeps its own copies, which this does not close.
    ~Pty() {
        ::close(master_);
        ::close(slave_);
    }
    const std::string& path() const { return path_; }
    int master() const { return master_; }
    int slave() const { return slave_; }

private:
    // Both ends stay open as long as the object lives: on Linux the slave's node under /dev/pts
    // goes away once the master is closed, and the path would then name nothing.
    int master_ = -1, slave_ = -1;
    std::string path_;
};

// Each step's name, "ok"/"FAILED" and its findings' ids: "radio ok 13234".
std::vector<std::string> stepsOf(const ConnectionDiagnosis& d) {
    std::vector<std::string> out;
    for (const StepOutcome& s : d.steps) {
        // The ids follow in the order of the findings, so a comparison of these strings also pins
        // that order: a start-up that was waited for reads "starting ok 13247 13248". A step
        // without findings ends after "ok" or "FAILED".
        std::string line = std::string(DoctorStepName(s.step)) + (s.ok ? " ok" : " FAILED");
        for (const Problem& p : s.findings) line += " " + std::to_string(p.id);
        out.push_back(line);
    }
    return out;
}

// The first finding with this id in step order, or null. The pointer leads into d, so the
// diagnosis must outlive it; a caller that reads text() through it relies on the finding being
// there.
const Problem* findingOf(const ConnectionDiagnosis& d, int id) {
    for (const StepOutcome& s : d.steps)
        for (const Problem& p : s.findings)
            if (p.id == id) return &p;
    return nullptr;
}

// A name that setDeviceName() refuses fails the running test with its reason but does not stop it,
// so a bad table entry shows up while the table is being built, before the cases run.
InstrumentSelection selection(const char* name, std::uint16_t address) {
    InstrumentSelection s;
    std::string why;
    EXPECT_TRUE(setDeviceName(s, name, why)) << why;
    s.deviceAddress = address;
    return s;
}

// A run without incident: seven steps, one finding each. The cases that stop early repeat the
// beginning of this list and end with the step that failed.
const std::vector<std::string> kAllGood{"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234",
                                        "wake ok 13238",   "starting ok 13248", "identify ok 13249"};

// One case of the table: what is on the line, which faults it has, what the user selected, and the
// steps expected up to and including the last one run.
struct Line {
    const char* name;
    std::vector<sim::InstrumentOptions> instruments;
    sim::FaultOptions faults;
    InstrumentSelection selected;
    std::vector<std::string> steps;
    // Seconds of the fake clock that the doctor may wait for a starting instrument. The default 60
    // outlasts the case that needs 20 s; the case that needs 100000 s passes 10 and must end in a
    // failed step.
    int startingSeconds = 60;
};

// The defaults describe an instrument without name, at address 0, ready at once: the one the tests
// reach with selection("", kDirectAddress).
sim::InstrumentOptions instrument(const char* name = "", std::uint16_t address = 0, unsigned initSeconds = 0) {
    sim::InstrumentOptions o;
    o.name = name;
    o.address = address;
    o.initSeconds = initSeconds;
    return o;
}

TEST(PortDoctor, RunsTheConnectionStepByStepAndSaysWhereItStopped) {
    Pty pty;
    ASSERT_FALSE(pty.path().empty());
    sim::FaultOptions deaf;
    // 2^30 ms is about 12 days on the fake clock, far beyond the 60 s allowed for starting up, so
    // the line stays silent for the whole diagnosis.
    deaf.silenceMs = 1u << 30;
    sim::FaultOptions pulled;
    // The two pulls differ in how far the doctor gets: after one line the radio step fails, after
    // three the wake has succeeded and the starting step fails. Both report 13259.
    pulled.pullAfterLines = 1;
    sim::FaultOptions pulledLater;
    pulledLater.pullAfterLines = 3;
    sim::InstrumentOptions newer = instrument();
    // A newer version does not fail the identify step, it adds a second finding (10068). The
    // foreign model below does fail it, yet 13249 still comes first because the instrument did
    // identify itself.
    newer.firmware = "1.0.3.0";
    sim::InstrumentOptions foreign = instrument();
    foreign.model = "XRV-10";
    sim::InstrumentOptions anyName = instrument("n8", 0x2B);
    // The case selects "n9" at 0x2B, the address where n8 sits. As n8 answers to any name, a reply
    // does come, and the wake must fail with 13244 and not with the 13240 of a name that nobody
    // answers to.
    anyName.answerAnyName = true;
    const std::vector<sim::InstrumentOptions> network{instrument("n7", 0x1A), instrument("n8", 0x2B)};
    const std::vector<std::string> wokeButStarting{"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234",
                                                   "wake ok 13238", "starting FAILED 13246"};
    // The two silent cases show what the selection changes. With an address selected a modem is
    // needed, so silence fails the radio step (13236). With the direct address a missing modem is
    // no fault: the radio step passes with 13237 and the wake fails instead.
    const std::vector<Line> lines{
        {"direct", {instrument()}, {}, selection("", kDirectAddress), kAllGood},
        {"behind the modem, named", network, {}, selection("n7", 0x1A), kAllGood},
        {"behind the modem, no name", network, {}, selection("", kDirectAddress),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234", "wake FAILED 13241 13242"}},
        {"behind the modem, a name it lacks", network, {}, selection("n9", 0x1A),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234", "wake FAILED 13240"}},
        {"another instrument answers", {anyName}, {}, selection("n9", 0x2B),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234", "wake FAILED 13244"}},
        {"starting up for 20 s", {instrument("", 0, 20)}, {}, selection("", kDirectAddress),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234", "wake ok 13238", "starting ok 13247 13248",
          "identify ok 13249"}},
        {"starting up for ever", {instrument("", 0, 100000)}, {}, selection("", kDirectAddress), wokeButStarting, 10},
        {"silent, direct", {instrument()}, deaf, selection("", kDirectAddress),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13237", "wake FAILED 13239"}},
        {"silent, through a radio modem", {instrument("n7", 0x1A)}, deaf, selection("n7", 0x1A),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio FAILED 13236"}},
        {"the cable pulled after the modem's escape", {instrument("n7", 0x1A)}, pulled, selection("n7", 0x1A),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio FAILED 13259"}},
        {"the cable pulled after the wake", {instrument()}, pulledLater, selection("", kDirectAddress),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234", "wake ok 13238",
          "starting FAILED 13259"}},
        {"newer firmware", {newer}, {}, selection("", kDirectAddress),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234", "wake ok 13238", "starting ok 13248",
          "identify ok 13249 10068"}},
        {"no VRX-30C", {foreign}, {}, selection("", kDirectAddress),
         {"device ok 13258", "open ok 13232", "dtr ok 13233", "radio ok 13234", "wake ok 13238", "starting ok 13248",
          "identify FAILED 13249 10065"}},
    };
    for (const Line& line : lines) {
        // Clock, modem, endpoint and device are built anew for each case, so that elapsed time, a
        // pulled cable or the count of lines does not carry over into the next one.
        test::ScopedFakeClock clock;
        sim::RadioModem modem{line.instruments};
        sim::Endpoint endpoint{modem, line.faults};
        sim::SimSerialDevice device{endpoint};
        DoctorOptions options;
        options.selection = line.selected;
        options.startingSeconds = line.startingSeconds;
        options.network = {NetDevice{}, NetDevice{}};
        std::snprintf(options.network[0].name, sizeof options.network[0].name, "n7");
        // The decimal form of the instruments' addresses above: 26 is 0x1A and 43 is 0x2B.
        options.network[0].address = 26;
        std::snprintf(options.network[1].name, sizeof options.network[1].name, "n8");
        options.network[1].address = 43;
        // The path serves the facts about the device, which need a terminal that exists; the
        // opening and talking go through the simulated device.
        const ConnectionDiagnosis d = DiagnoseConnection(pty.path(), device, clock.fake, options);
        EXPECT_EQ(stepsOf(d), line.steps) << line.name;
        // rfind(..., 0) == 0 asks whether the text starts so. "identify ok 13249 10068" counts as
        // answered, "identify FAILED 13249 10065" does not, nor does a run that ended at an
        // earlier step.
        EXPECT_EQ(d.answered(), line.steps.back().rfind("identify ok", 0) == 0) << line.name;
        EXPECT_FALSE(device.IsOpen()) << line.name << ": the doctor closes what it opened";
    }
}

TEST(PortDoctor, ItsSentencesNameWhatToDoAndItOnlyAsks) {
    Pty pty;
    test::ScopedFakeClock clock;
    sim::RadioModem modem{{instrument("n7", 0x1A), instrument("n8", 0x2B)}};
    sim::Endpoint endpoint{modem, {}};
    sim::SimSerialDevice line{endpoint};
    // What the doctor sends, kept by the capture of the wire.
    test::ScopedDataDir folder;
    auto capture = CaptureFile::Open(folder.file("doctor.vrxcap"), "test", clock.fake);
    ASSERT_TRUE(capture);
    // The capture sits between the doctor and the simulated line, so the bytes of both diagnoses
    // below end up in one file.
    CaptureDevice device{line, **capture};
    DoctorOptions options;
    options.selection = selection("", kDirectAddress);
    options.network.resize(2);
    std::snprintf(options.network[0].name, sizeof options.network[0].name, "n7");
    options.network[0].address = 26;
    // n8 is left without an address on purpose: the sentence below then gives its bare name, while
    // n7 is followed by "[26]".
    std::snprintf(options.network[1].name, sizeof options.network[1].name, "n8");
    const ConnectionDiagnosis unnamed = DiagnoseConnection(pty.path(), device, clock.fake, options);
    ASSERT_NE(findingOf(unnamed, text_id::kDoctorNetworkNames), nullptr);
    EXPECT_EQ(findingOf(unnamed, text_id::kDoctorNetworkNames)->text(), "The network list holds: n7 [26], n8.");
    EXPECT_EQ(findingOf(unnamed, text_id::kDoctorModemAnswered)->text(),
              "A radio modem answered \"+++\" and took the destination 0.");

    // The second run uses the same device and clock as the first. The selected address 0x1A is
    // written in hexadecimal to the modem, where the network list shows it as 26.
    options.selection = selection("n7", 0x1A);
    const ConnectionDiagnosis named = DiagnoseConnection(pty.path(), device, clock.fake, options);
    // Fatal, because the checks below read findings and the identity that a run without an answer
    // need not have.
    ASSERT_TRUE(named.answered());
    EXPECT_EQ(findingOf(named, text_id::kDoctorModemAnswered)->text(),
              "A radio modem answered \"+++\" and took the destination 1A.");
    EXPECT_EQ(findingOf(named, text_id::kDoctorIdentified)->text(),
              "The instrument identified itself: VRX-30C, ID \"VX0001\", firmware 1.0.2.0.");
    EXPECT_EQ(findingOf(named, text_id::kDoctorMode)->text(), "The instrument is in mode MANUAL.");
    EXPECT_EQ(fieldText(named.identity->controller.id), "VX0001");

    // The modem's escape and destination, the wake and two questions: no setting of the instrument's.
    device.Flush();
    std::ifstream in(folder.file("doctor.vrxcap"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CaptureContent content;
    // ParseCapture() returns something that tests true on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(ParseCapture(text, content));
    // A set, so order and repetition do not matter: a wake sent twice passes, but one string
    // outside the list fails the test. This is what proves that the doctor changes no setting.
    std::set<std::string> sent;
    for (const CaptureEvent& e : content.sessions.at(0).events)
        if (e.kind == CaptureKind::Sent) sent.insert(e.data);
    EXPECT_EQ(sent, (std::set<std::string>{"+++", "ATFH,DT 0,CN\r", "ATFH,DT 1A,CN\r", "+\r", ":n7;+\r", ":n7;mode\r",
                                           ":n7;info\r"}));
}

// What the simulator cannot play: a device that fails to open or to raise DTR, a modem that refuses
// the destination, and bytes that make no line.
TEST(PortDoctor, OpenDtrModemAndLineFailuresOnAScriptedLine) {
    Pty pty;
    struct Case {
        const char* name;
        std::function<void(test::ScriptedDevice&)> script;
        InstrumentSelection selected;
        // Just the last step is compared here, since it is the one the script makes fail.
        std::string lastStep;
        std::vector<std::string> args;  // of the failing finding; empty: not compared
    };
    const std::vector<Case> cases{
        {"held", [](auto& d) { d.failOpen(EBUSY); }, selection("", kDirectAddress), "open FAILED 13103", {}},
        {"no terminal", [](auto& d) { d.failOpen(ENOTTY); }, selection("", kDirectAddress), "open FAILED 13222", {pty.path()}},
        {"no hardware", [](auto& d) { d.failOpen(EIO); }, selection("", kDirectAddress), "open FAILED 13230",
         {pty.path(), std::strerror(EIO)}},
        {"gone", [](auto& d) { d.failOpen(ENOENT); }, selection("", kDirectAddress), "open FAILED 13221", {pty.path()}},
        {"no group may", [](auto& d) { d.failOpen(EACCES); }, selection("", kDirectAddress), "open FAILED 13225", {}},
        {"DTR", [](auto& d) { d.failModemControl(EIO); }, selection("", kDirectAddress), "dtr FAILED 13231",
         {pty.path(), std::strerror(EIO)}},
        {"destination refused",
         [](auto& d) {
             // The escape has to be answered first, or the doctor would not get as far as the
             // destination. The finding quotes command and reply without their closing "\r".
             d.answer("+++", "OK\r");
             d.answer("ATFH,DT 1A,CN\r", "ERROR\r");
         },
         selection("n7", 0x1A), "radio FAILED 13235", {"ATFH,DT 1A,CN", "ERROR"}},
        {"a wrong speed", [](auto& d) { d.answer("+\r", "\xE0\xF8\x80\x1C"); }, selection("", kDirectAddress),
         "wake FAILED 13243", {"\\xE0\\xF8\\x80\\x1C"}},
        {"still sending an old batch",
         [](auto& d) {
             // Whatever the doctor sends, two complete record lines come back, so the wake hears
             // readable lines but no answer to it. The lambda holds d by reference, which works
             // because the device lives until the end of its loop pass.
             d.onLine = [&d](const std::string&) {
                 d.feed("RECORD;2026-01-01 00:30:00;C1:CO2o;410.4\rRECORD;2026-01-01 01:00:00;C1:CO2o;411.0\r");
             };
         },
         selection("", kDirectAddress), "wake FAILED 13260", {}},
    };
    for (const Case& c : cases) {
        test::ScopedFakeClock clock;
        test::ScriptedDevice device;
        // The script must be in place before the diagnosis starts, as some of the failures strike
        // at the opening itself.
        c.script(device);
        DoctorOptions options;
        options.selection = c.selected;
        const ConnectionDiagnosis d = DiagnoseConnection(pty.path(), device, clock.fake, options);
        const std::vector<std::string> steps = stepsOf(d);
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(steps.empty()) << c.name;
        EXPECT_EQ(steps.back(), c.lastStep) << c.name;
        EXPECT_FALSE(d.answered()) << c.name;
        if (!c.args.empty()) {
            EXPECT_EQ(d.failed()->findings.back().args, c.args) << c.name;
        }
    }
}

TEST(PortDoctor, TellsWhatAnswersOnEachLine) {
    Pty pty;
    // Examined once and used for all cases: CheckLine() takes the facts of a device instead of its
    // path, and the differences between the cases lie on the line alone.
    const DeviceFacts facts = ExamineDevice(pty.path());
    ASSERT_TRUE(facts.usable());
    struct Case {
        const char* name;
        std::vector<sim::InstrumentOptions> instruments;
        bool deaf;
        LineAnswer answer;
        int finding;
    };
    const std::vector<Case> cases{
        {"an instrument", {instrument()}, false, LineAnswer::Instrument, text_id::kDoctorAnswersInstrument},
        {"a radio modem", {instrument("n7", 0x1A), instrument("n8", 0x2B)}, false, LineAnswer::Modem,
         text_id::kDoctorAnswersModem},
        {"nothing", {instrument()}, true, LineAnswer::Nothing, text_id::kDoctorAnswersNothing},
    };
    for (const Case& c : cases) {
        test::ScopedFakeClock clock;
        sim::RadioModem modem{c.instruments};
        sim::FaultOptions faults;
        if (c.deaf) faults.silenceMs = 1u << 30;
        sim::Endpoint endpoint{modem, faults};
        sim::SimSerialDevice device{endpoint};
        // No selection is passed, so the check has to tell instrument, modem and silence apart by
        // what comes back.
        const LineCheck check = CheckLine(device, facts, clock.fake);
        EXPECT_EQ(check.answer, c.answer) << c.name;
        ASSERT_FALSE(check.findings.empty()) << c.name;
        EXPECT_EQ(check.findings.back().id, c.finding) << c.name;
        // An identity must be there exactly when an instrument answered; a modem or a silent line
        // must leave it empty.
        EXPECT_EQ(check.identity.has_value(), c.answer == LineAnswer::Instrument) << c.name;
    }
    // Something that is neither.
    test::ScopedFakeClock clock;
    test::ScriptedDevice chatty;
    // A positioning receiver's sentence, given in reply to the question "info". It is readable
    // text, so it must be reported and quoted, neither taken for an instrument nor for silence.
    chatty.answer("info\r", "$GPGGA,123519,4807.038,N\r");
    const LineCheck other = CheckLine(chatty, facts, clock.fake);
    EXPECT_EQ(other.answer, LineAnswer::Other);
    EXPECT_EQ(other.findings.back().text(),
              "Something answered, but not as an instrument or a radio modem does (\"$GPGGA,123519,4807.038,N\").");
}

// The device folder and sysfs of a USB adapter, laid out as the kernel and udev lay them out, around
// a real pseudo-terminal that stands for the adapter's tty.
TEST(PortDoctor, FindsTheStableNameAndTheUsbAdapterOfADevice) {
    Pty pty;
    test::ScopedDataDir root;
    DoctorRoots roots;
    roots.dev = root.file("dev");
    roots.sys = root.file("sys");
    // The entries in sysfs carry the name of the real node, not of the link: for /dev/pts/5 this
    // is "5", because ttyUSB0 below resolves to the pseudo-terminal.
    const std::string tty = fs::path(pty.path()).filename().string();
    fs::create_directories(roots.dev + "/serial/by-id");
    fs::create_symlink(pty.path(), roots.dev + "/ttyUSB0");
    // A relative link, resolved from its own folder: two levels up from serial/by-id is the device
    // folder, so it ends at the same node as ttyUSB0 and must become its stable name.
    fs::create_symlink("../../ttyUSB0", roots.dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    fs::create_symlink(root.file("nowhere"), roots.dev + "/ttyACM3");  // a node whose device went
    const std::string usb = roots.sys + "/devices/pci0000:00/usb1/1-1";
    fs::create_directories(usb + "/1-1:1.0/ttyUSB0/tty/" + tty);
    // Each value ends with a newline, as sysfs writes it; the checks below expect it without.
    for (const auto& [file, text] : std::vector<std::pair<std::string, std::string>>{
             {"idVendor", "0403\n"}, {"idProduct", "6001\n"}, {"manufacturer", "FTDI\n"},
             {"product", "FT232R USB UART\n"}, {"serial", "A1\n"}})
        std::ofstream(usb + "/" + file) << text;
    fs::create_directories(roots.sys + "/class/tty");
    fs::create_symlink(usb + "/1-1:1.0/ttyUSB0/tty/" + tty, roots.sys + "/class/tty/" + tty);
    // The device link leads to the port's folder 1-1:1.0/ttyUSB0, while idVendor and the others
    // lie two folders above, in 1-1. The adapter is found by climbing from one to the other.
    fs::create_symlink(usb + "/1-1:1.0/ttyUSB0", usb + "/1-1:1.0/ttyUSB0/tty/" + tty + "/device");

    const std::vector<DeviceFacts> all = ExamineSerialDevices(roots);
    ASSERT_EQ(all.size(), 2u) << "the stable name is the adapter's, not a device of its own";
    // The order is part of what is expected: ttyUSB0 comes first although ttyACM3 would sort
    // before it by name.
    const DeviceFacts& adapter = all[0];
    EXPECT_EQ(adapter.path, roots.dev + "/ttyUSB0");
    EXPECT_EQ(adapter.node, pty.path());
    EXPECT_EQ(adapter.stableNames, std::vector<std::string>{roots.dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"});
    // Fatal, because the lines below read through the optional.
    ASSERT_TRUE(adapter.usb);
    EXPECT_EQ(adapter.usb->vendorId, "0403");
    EXPECT_EQ(adapter.usb->productId, "6001");
    EXPECT_EQ(adapter.usb->manufacturer, "FTDI");
    EXPECT_EQ(adapter.usb->product, "FT232R USB UART");
    EXPECT_EQ(adapter.usb->serial, "A1");
    EXPECT_TRUE(adapter.usable());

    // A link that leads nowhere is still listed, with the finding that says why it cannot be used.
    const DeviceFacts& gone = all[1];
    EXPECT_EQ(gone.path, roots.dev + "/ttyACM3");
    EXPECT_FALSE(gone.usable());
    ASSERT_EQ(gone.findings.size(), 1u);
    EXPECT_EQ(gone.findings[0].id, text_id::kDoctorNoSuchDevice);

    // A device that is no terminal.
    const DeviceFacts file = ExamineDevice(root.file("dev/serial"));
    // dev/serial is a folder: it exists, so the finding must differ from the one for a device that
    // is gone.
    ASSERT_EQ(file.findings.size(), 1u);
    EXPECT_EQ(file.findings[0].id, text_id::kDoctorNotSerial);
}

// The kernel cuts this name to 15 characters, so it is read from /proc instead of being taken from
// the program's path. A child forked from this process bears the same name, which is why it can be
// compared with the holder's.
std::string ownCommandName() {
    std::ifstream in("/proc/self/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Who holds a device, read from /proc: a program that holds it is named with its process; the far
// end of a pseudo-terminal (the simulator holds both its ends) is none.
TEST(PortDoctor, NamesTheProgramThatHoldsTheDeviceButNotAPseudoTerminalsFarEnd) {
    Pty pty;
    const std::string path = pty.path();
    const int master = pty.master(), slave = pty.slave();
    // Children start with this process's descriptors: each keeps what its part needs.
    test::OtherProcess farEnd([&] { return true; });  // master and slave, as the simulator
    // The holder gives up both inherited ends and keeps its own opening of the path. With the
    // master still open it would look like a far end, which the doctor does not count.
    test::HeldPort holder(path, [&] {
        ::close(master);
        ::close(slave);
    });
    ASSERT_TRUE(holder.held());

    const DeviceFacts facts = ExamineDevice(path);
    // One holder, although this process and farEnd have the terminal open too: both also have the
    // master and so count as the far end.
    ASSERT_EQ(facts.holders.size(), 1u);
    EXPECT_EQ(facts.holders[0].pid, holder.pid());
    EXPECT_EQ(facts.holders[0].program, ownCommandName());

    test::ScopedFakeClock clock;
    DoctorOptions options;
    options.selection = selection("", kDirectAddress);
    // This form takes no device, so the doctor opens the real path itself and runs into the
    // holder.
    const ConnectionDiagnosis d = DiagnoseConnection(path, clock.fake, options);
    ASSERT_NE(d.failed(), nullptr);
    EXPECT_EQ(d.failed()->step, DoctorStep::Open);
    EXPECT_EQ(d.failed()->findings.back().text(),
              path + " is held by " + ownCommandName() + " (process " + std::to_string(holder.pid()) +
                  "): close that program, then connect again.");
}

}  // namespace
}  // namespace vrx
