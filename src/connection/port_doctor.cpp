/*
 * Finds out what stands between the program and an instrument on a serial device, and words each
 * result as a Problem with a text id and its arguments. ExamineDevice gathers DeviceFacts from the
 * file system without opening the device; CheckLine and DiagnoseConnection go no further when
 * those facts hold an error. Both then talk through a DoctorLink, whose trace keeps the lines sent
 * and received. CheckLine asks two questions and names what answered. DiagnoseConnection runs the
 * program's own open, link search and identification, then reads the kept lines back to decide
 * which step failed and why.
 */
#include "connection/port_doctor.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "commands/device_commands.h"
#include "commands/reply_parsing.h"
#include "connection/connect_sequence.h"
#include "connection/identity.h"
#include "connection/serial_devices.h"
#include "connection/traced_device.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "platform/c_number.h"
#include "platform/codepage.h"
#include "platform/logs.h"
#include "platform/text_ids.h"
#include "project/document.h"
#include "records/vocabulary.h"

namespace vrx {
namespace {

Problem said(int id, Severity severity, std::vector<std::string> args = {}) { return Problem(id, severity, std::move(args)); }
Problem error(int id, std::vector<std::string> args = {}) { return said(id, Severity::Error, std::move(args)); }
Problem info(int id, std::vector<std::string> args = {}) { return said(id, Severity::Information, std::move(args)); }

// The path with its links resolved, or an empty string when it can't be resolved; callers take
// empty to mean that there is no such device.
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A file that is missing or can't be read gives an empty string, so optional sysfs entries need no
// check of their own.
std::string firstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

bool isFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The USB device above the tty in sysfs: the first folder on the way up that names its vendor.
std::optional<UsbAdapter> usbAdapterOf(const std::string& node, const std::string& sys) {
    // The "device" entry in sysfs is a link. It has to be resolved first, because the walk below
    // goes up by cutting the text at the last slash, which gives true parents only on a resolved
    // path.
    std::string dir = realPath(sys + "/class/tty/" + baseName(node) + "/device");
    const std::string top = realPath(sys);
    // Goes up at most eight folders and stops below the sysfs root. A tty without a "device"
    // entry, such as a pseudo-terminal, starts with an empty path and skips the loop.
    for (int up = 0; up < 8 && !dir.empty() && dir != top && dir.size() > top.size(); ++up) {
        if (isFile(dir + "/idVendor")) {
            UsbAdapter usb;
            usb.vendorId = firstLine(dir + "/idVendor");
            usb.productId = firstLine(dir + "/idProduct");
            usb.manufacturer = firstLine(dir + "/manufacturer");
            usb.product = firstLine(dir + "/product");
            usb.serial = firstLine(dir + "/serial");
            return usb;
        }
        dir = dir.substr(0, dir.rfind('/'));
    }
    return std::nullopt;
}

// `node` must already be resolved: each by-id link is resolved and compared with it as text.
std::vector<std::string> stableNamesOf(const std::string& node, const std::string& dev) {
    std::vector<std::string> names;
    for (const std::string& listed : ListSerialDevices(dev))
        if (listed.find("/serial/by-id/") != std::string::npos && realPath(listed) == node) names.push_back(listed);
    return names;
}

// ---- who has the device open ----

// The pseudo-terminal index a process's master descriptor serves ("tty-index" of its fdinfo).
int ptyIndexOf(const std::string& proc, const std::string& pid, const std::string& fd) {
    // Gives -1 when the descriptor is gone, can't be read or has no such line. The number is read
    // from offset 10, just behind "tty-index:"; atoi skips the blanks before it.
    std::ifstream in(proc + "/" + pid + "/fdinfo/" + fd);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("tty-index:", 0) == 0) return std::atoi(line.c_str() + 10);
    }
    return -1;
}

void findHolders(DeviceFacts& facts, const std::string& proc) {
    // A pseudo-terminal's far end (whoever holds its master: a simulator, a terminal window) talks
    // with the program; it takes nothing away.
    int ptyIndex = -1;
    // "/dev/pts/" is nine characters long, so "/dev/pts/3" gives index 3. For other devices the
    // index stays -1 and the far-end test below is skipped.
    if (facts.node.rfind("/dev/pts/", 0) == 0) ptyIndex = std::atoi(facts.node.c_str() + 9);
    const std::string self = std::to_string(::getpid());
    DIR* processes = ::opendir(proc.c_str());
    if (processes == nullptr) return;
    while (dirent* entry = ::readdir(processes)) {
        const std::string pid = entry->d_name;
        // Keeps only folders whose name is all digits, which are the processes, and leaves out
        // this one, whose own open descriptor is no competitor.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        const std::string fds = proc + "/" + pid + "/fd";
        DIR* open = ::opendir(fds.c_str());
        if (open == nullptr) {
            // Only a refusal counts as hidden. A process that ended since the folder was listed
            // fails with another code and holds nothing any more.
            if (errno == EACCES || errno == EPERM) facts.holdersHidden = true;
            continue;
        }
        bool holds = false, farEnd = false;
        while (dirent* fd = ::readdir(open)) {
            if (fd->d_name[0] == '.') continue;
            char target[PATH_MAX];
            // readlink writes no terminating zero, so the length it returns bounds the view below.
            const ssize_t n = ::readlink((fds + "/" + fd->d_name).c_str(), target, sizeof target - 1);
            // The descriptor may have been closed since it was listed; it is passed over.
            if (n <= 0) continue;
            const std::string_view link(target, std::size_t(n));
            if (link == facts.node) holds = true;
            // Every pseudo-terminal master links to the same ptmx name, so the link alone can't
            // tell which terminal it serves; the index from fdinfo does.
            if (ptyIndex >= 0 && (link == "/dev/ptmx" || link == "/dev/pts/ptmx") &&
                ptyIndexOf(proc, pid, fd->d_name) == ptyIndex)
                farEnd = true;
        }
        ::closedir(open);
        // A process with both ends open counts as the far end, not as a holder. It is judged after
        // all its descriptors were seen, because the two ends may turn up in either order.
        if (holds && !farEnd) facts.holders.push_back({std::atoi(pid.c_str()), firstLine(proc + "/" + pid + "/comm")});
    }
    ::closedir(processes);
    // readdir promises no order; sorting by process number keeps the text the same from one run to
    // the next.
    std::sort(facts.holders.begin(), facts.holders.end(),
              [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
}

// Two holders read as "first (process 812), second (process 940)"; no holders give an empty text.
std::string holdersText(const std::vector<DeviceHolder>& holders) {
    std::string text;
    for (const DeviceHolder& h : holders) {
        if (!text.empty()) text += ", ";
        text += cformat("%s (process %d)", h.program.c_str(), h.pid);
    }
    return text;
}

// What this user lacks to open the device, and what to do about it.
Problem accessAdvice(const DeviceFacts& facts) {
    struct stat st{};
    ::stat(facts.node.c_str(), &st);
    // The effective user is looked up; one without an account entry is shown by number, as are an
    // unnamed group and owner below.
    const passwd* me = ::getpwuid(::geteuid());
    const std::string user = me != nullptr ? me->pw_name : std::to_string(::geteuid());
    const group* owning = ::getgrgid(st.st_gid);
    const std::string groupName = owning != nullptr ? owning->gr_name : std::to_string(st.st_gid);
    // Both group bits are needed, read and write: mode 0660 gives 060 and passes, mode 0620 gives
    // 020 and doesn't. Without them joining the group would not help, so this is told before
    // membership is looked at.
    const bool groupMayUse = (st.st_mode & 060) == 060;
    if (!groupMayUse) {
        const passwd* owner = ::getpwuid(st.st_uid);
        return error(text_id::kDoctorNoGroupAccess, {user, facts.path, owner != nullptr ? owner->pw_name : std::to_string(st.st_uid),
                                                      groupName, cformat("%04o", unsigned(st.st_mode & 07777))});
    }
    // `member` is what the account database says, by primary group or by the group's member list.
    // `effective` below is what this process really carries. They differ when the user was added
    // to the group after logging in.
    bool member = me != nullptr && me->pw_gid == st.st_gid;
    for (char** name = owning != nullptr ? owning->gr_mem : nullptr; name != nullptr && *name != nullptr; ++name)
        if (user == *name) member = true;
    // The first getgroups call, with size 0, only returns the number of groups; a failure (-1) is
    // taken as none.
    std::vector<gid_t> groups(std::size_t(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(int(groups.size()), groups.data());
    // The effective group is tested on its own, since getgroups need not list it. A negative count
    // is clamped to 0, which keeps the search range valid.
    const bool effective =
        ::getegid() == st.st_gid || std::find(groups.begin(), groups.begin() + std::max(count, 0), st.st_gid) != groups.end();
    // The order matters: listed but not in force means a new login is enough, in force means the
    // group is not the obstacle, and what remains is a user who has yet to join.
    if (member && !effective) return error(text_id::kDoctorLogInAgain, {user, facts.path, groupName});
    if (effective) return error(text_id::kDoctorOpenFailed, {facts.path, std::strerror(facts.accessError)});
    return error(text_id::kDoctorJoinGroup, {user, facts.path, groupName});
}

// Words for an open that failed with `code`.
Problem openProblem(const DeviceFacts& facts, int code) {
    // `code` is an errno value. Those with a known cause get advice of their own, the rest the
    // system's words.
    switch (code) {
    case ENOENT:
    case ENODEV: return error(text_id::kDoctorNoSuchDevice, {facts.path});
    case ENOTTY: return error(text_id::kDoctorNotSerial, {facts.path});
    case EACCES:
    case EPERM: return accessAdvice(facts);
    case EBUSY:
        // From the most to the least that can be told: the holders by name, then that some
        // processes could not be looked into, then only that the device is held.
        if (!facts.holders.empty()) return error(text_id::kDoctorHeldBy, {facts.path, holdersText(facts.holders)});
        if (facts.holdersHidden) return error(text_id::kDoctorHeldUnseen, {facts.path});
        return error(text_id::kDeviceHeld);
    case EIO:
    case ENXIO: return error(text_id::kDoctorNoHardware, {facts.path, std::strerror(code)});
    default: return error(text_id::kDoctorOpenFailed, {facts.path, std::strerror(code)});
    }
}

// The serial device with the operation that failed noted, so that a failed OpenLink tells whether
// the open or the DTR line failed.
class WatchedDevice final : public SerialDevice {
public:
    explicit WatchedDevice(SerialDevice& inner) : inner_(inner) {}
    // Open, SetTimeouts and SetDTR are watched, each under its own name; the other calls go
    // straight through.
    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override {
        watch("open", [&] { inner_.Open(portNo, baud, parity, dataBits, stopBits, flow, overlapped); });
    }
    int Close() override { return inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    std::size_t Read(void* buffer, std::size_t count) override { return inner_.Read(buffer, count); }
    std::size_t Write(const void* buffer, std::size_t count) override { return inner_.Write(buffer, count); }
    void SetTimeouts(const SerialTimeouts& t) override { watch("timeouts", [&] { inner_.SetTimeouts(t); }); }
    void SetDTR() override { watch("dtr", [&] { inner_.SetDTR(); }); }
    void ClearDTR() override { inner_.ClearDTR(); }
    bool HungUp() override { return inner_.HungUp(); }
    std::string DevicePath(int portNo) const override { return inner_.DevicePath(portNo); }

    // Empty until a watched call throws, then the name of the latest one that did.
    // DiagnoseConnection compares it with "open" and "dtr", so the names must match those given to
    // watch().
    std::string failedOperation;

private:
    // Notes the name and throws the same exception on, so the caller above still sees the failure
    // as if the device were not wrapped.
    template <class F>
    void watch(const char* operation, F&& body) {
        try {
            body();
        } catch (const CSerialException&) {
            failedOperation = operation;
            throw;
        }
    }
    SerialDevice& inner_;
};

// One line of the trace: '>' sent, '<' received (as it came, CR included), and the trace's note.
struct TracedLine {
    char direction;
    std::string text;
    std::string note;
    // False for a line sent and for a piece without its closing CR, which DiagnoseConnection
    // reports as garbled instead of taking as an answer.
    bool complete() const { return direction == '<' && !text.empty() && text.back() == '\r'; }
};

// The link the doctor speaks over: the device, watched and traced, the transport writing no log.
struct DoctorLink {
    // Builds the chain from the device up to the commands, over a document of its own that takes a
    // copy of the selection.
    DoctorLink(SerialDevice& device, const InstrumentSelection& selection, Clock& clock)
        : watched(device),
          traced(watched, [this](char d, const std::string& line, std::string_view note) {
              // Appends to `lines`, which is declared last and therefore destroyed first among the
              // members; nothing may be traced once the destructor's body is done.
              lines.push_back({d, line, std::string(note)});
          }),
          link(traced, document.selection, clock),
          commands(link, document, clock) {
        document.selection = selection;
        quiet.silence();
        link.setLogs(quiet);
    }
    ~DoctorLink() {
        // Closes while the trace callback can still reach `lines`. After a failed open there is
        // nothing to close.
        if (traced.IsOpen()) link.CloseLink();
    }

    // The order of the members is the order of construction: each layer is given references to the
    // ones above it, so they must stay in this sequence.
    CProjectDoc document;
    Logs quiet;
    WatchedDevice watched;
    TracedDevice traced;
    CPacketLink link;
    CDeviceCommands commands;
    std::vector<TracedLine> lines;
};

// The line received first after the sent line at `from` that begins with `sent`; nothing when none
// came before the next line sent.
const TracedLine* replyTo(const std::vector<TracedLine>& lines, std::size_t from, std::size_t to, std::string_view sent,
                          std::size_t* at = nullptr) {
    // `sent` is compared with the end of the line, so whatever prefix stands before it does no
    // harm. Only the first match in [from, to) is judged: with "+++" sent twice and then "OK"
    // received, the result is nothing, because the line after the first "+++" is another one sent.
    for (std::size_t i = from; i < to; ++i) {
        if (lines[i].direction != '>' || !lines[i].text.ends_with(sent)) continue;
        if (i + 1 < to && lines[i + 1].direction == '<' && !lines[i + 1].text.empty()) {
            if (at != nullptr) *at = i + 1;
            return &lines[i + 1];
        }
        return nullptr;
    }
    return nullptr;
}

// The same comparison with the end of the line as in replyTo, but an answer isn't asked for.
bool sentIn(const std::vector<TracedLine>& lines, std::size_t from, std::size_t to, std::string_view sent) {
    for (std::size_t i = from; i < to; ++i)
        if (lines[i].direction == '>' && lines[i].text.ends_with(sent)) return true;
    return false;
}

// Looks for "OK" anywhere in the line, as a reply may begin with an instrument's prefix; no reply
// at all counts as no.
bool saysOk(const TracedLine* reply) { return reply != nullptr && reply->text.find("OK") != std::string::npos; }

// Makes received bytes fit for a message: CRs are dropped and bytes outside 0x20 to 0x7E become
// hex, so byte 0x07 is shown as \x07.
std::string shown(const std::string& text) {
    std::string out;
    for (char c : text) {
        // char may be signed; without the cast a byte such as 0xE9 would be negative and print as
        // a long sign-extended number.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r') continue;
        out += u < 0x20 || u >= 0x7F ? cformat("\\x%02X", unsigned(u)) : std::string(1, c);
    }
    return out;
}

std::string versionText(std::uint32_t v) {
    return cformat("%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The identity's name and id are in code page 1252 and are converted to UTF-8 for the message.
// CheckLine and DiagnoseConnection share this and differ only in the text id.
Problem identifiedAs(int id, const InstrumentIdentity& identity) {
    return said(id, Severity::Information,
                {cp1252ToUtf8(fieldText(identity.controller.name)), cp1252ToUtf8(fieldText(identity.controller.id)),
                 versionText(identity.controller.version)});
}

std::string selectedName(const InstrumentSelection& selection) { return fieldText(selection.deviceName); }

// The address is added only when it isn't 0: a device A at 5 and a device B at 0 give "A [5], B".
std::string networkText(const std::vector<NetDevice>& network) {
    std::string text;
    for (const NetDevice& d : network) {
        if (!text.empty()) text += ", ";
        text += fieldText(d.name);
        if (d.address != 0) text += cformat(" [%u]", unsigned(d.address));
    }
    return text;
}

}  // namespace

// Only findings of severity Error rule a device out; with warnings, information or no findings it
// is usable.
bool DeviceFacts::usable() const {
    return std::none_of(findings.begin(), findings.end(), [](const Problem& p) { return p.severity == Severity::Error; });
}

// A path that doesn't resolve or isn't a character device ends the examination at once, so the
// remaining facts keep their defaults. A refused access doesn't: the holders are still looked up.
DeviceFacts ExamineDevice(const std::string& path, const DoctorRoots& roots) {
    DeviceFacts facts;
    facts.path = path;
    facts.node = realPath(path);
    if (facts.node.empty()) {
        facts.findings.push_back(error(text_id::kDoctorNoSuchDevice, {path}));
        return facts;
    }
    struct stat st{};
    facts.terminal = ::stat(facts.node.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    if (!facts.terminal) {
        facts.findings.push_back(error(text_id::kDoctorNotSerial, {path}));
        return facts;
    }
    facts.stableNames = stableNamesOf(facts.node, roots.dev);
    facts.usb = usbAdapterOf(facts.node, roots.sys);
    if (::access(facts.node.c_str(), R_OK | W_OK) != 0) {
        // errno is kept at once, before later calls can change it, and before accessAdvice, which
        // reads it from the facts.
        facts.accessError = errno;
        facts.findings.push_back(facts.accessError == EACCES || facts.accessError == EPERM
                                     ? accessAdvice(facts)
                                     : error(text_id::kDoctorOpenFailed, {path, std::strerror(facts.accessError)}));
    }
    findHolders(facts, roots.proc);
    return facts;
}

// Several listed paths may lead to one device, such as a by-id link and the tty itself; the first
// one listed is kept. A path that doesn't resolve is never taken as a duplicate, so it gets its
// own finding.
std::vector<DeviceFacts> ExamineSerialDevices(const DoctorRoots& roots) {
    std::vector<DeviceFacts> all;
    for (const std::string& path : ListSerialDevices(roots.dev)) {
        const std::string node = realPath(path);
        const bool known = std::any_of(all.begin(), all.end(), [&](const DeviceFacts& f) { return !node.empty() && f.node == node; });
        if (!known) all.push_back(ExamineDevice(path, roots));
    }
    return all;
}

const char* DoctorStepName(DoctorStep step) {
    switch (step) {
    case DoctorStep::Device: return "device";
    case DoctorStep::Open: return "open";
    case DoctorStep::Dtr: return "dtr";
    case DoctorStep::Radio: return "radio";
    case DoctorStep::Wake: return "wake";
    case DoctorStep::Starting: return "starting";
    case DoctorStep::Identify: return "identify";
    }
    // Reached only with a value outside the enumeration.
    return "";
}

// Tells what is at the far end of the line. An unusable device gives a result without findings, as
// the reasons already stand in the facts. Otherwise the device is opened here and closed again
// when the DoctorLink goes.
LineCheck CheckLine(SerialDevice& device, const DeviceFacts& facts, Clock& clock) {
    LineCheck check;
    if (!facts.usable()) return check;
    InstrumentSelection direct;
    // The selection has the direct address and is otherwise left at its defaults, since no
    // instrument has been chosen yet.
    direct.deviceAddress = kDirectAddress;
    DoctorLink d(device, direct, clock);
    if (!d.link.OpenLink(1)) {
        check.findings.push_back(openProblem(facts, d.link.openError()));
        return check;
    }
    // Others having the device open is only a warning here, because the open itself succeeded.
    if (!facts.holders.empty()) check.findings.push_back(said(text_id::kDoctorAlsoOpen, Severity::Warning, {facts.path, holdersText(facts.holders)}));
    char reply[kReplyBufferSize];
    // An instrument that answers "info" settles the matter, and the modem's escape is then not
    // sent at all. A reply that can't be found or parsed as instrument data falls through to the
    // modem question.
    if (d.link.Transact("info\r", reply, 1, nullptr)) {
        const char* data = reply;
        InstrumentIdentity identity;
        if (FindReplyData(data, "info\r") && ParseInstrumentInfo(data, identity)) {
            check.answer = LineAnswer::Instrument;
            check.identity = identity;
            check.findings.push_back(identifiedAs(text_id::kDoctorAnswersInstrument, identity));
            return check;
        }
    }
    if (d.link.Transact("+++", reply, 1, nullptr) && std::strncmp(reply, "OK", 2) == 0) {
        check.answer = LineAnswer::Modem;
        check.findings.push_back(info(text_id::kDoctorAnswersModem, {facts.path}));
        return check;
    }
    // Takes in what came after either question, including an "info" reply that couldn't be parsed,
    // so Nothing means that not a single byte was heard.
    std::string heard;
    for (const TracedLine& line : d.lines)
        if (line.direction == '<') heard += line.text;
    check.answer = heard.empty() ? LineAnswer::Nothing : LineAnswer::Other;
    // The cut to 60 applies to the bytes received; the text shown may be longer, since one byte
    // can turn into four characters.
    check.findings.push_back(heard.empty() ? said(text_id::kDoctorAnswersNothing, Severity::Warning)
                                           : said(text_id::kDoctorAnswersOther, Severity::Warning, {shown(heard.substr(0, 60))}));
    return check;
}

bool ConnectionDiagnosis::answered() const { return identity.has_value() && failed() == nullptr; }

// Points into `steps`, so the result is good only as long as the diagnosis lives and its steps
// aren't changed.
const StepOutcome* ConnectionDiagnosis::failed() const {
    for (const StepOutcome& s : steps)
        if (!s.ok) return &s;
    return nullptr;
}

// Runs the steps in a fixed order and returns at the first that fails, so a failed step is the
// last in `steps` and the later ones are missing. The device is opened only after the examination
// found it usable.
ConnectionDiagnosis DiagnoseConnection(const std::string& path, SerialDevice& device, Clock& clock,
                                       const DoctorOptions& options) {
    ConnectionDiagnosis diagnosis;
    diagnosis.steps.reserve(7);  // one a step: the references below stay good
    // Progress is told before the work of the step is judged. A step starts out as ok and stays so
    // unless something below fails it.
    auto begin = [&](DoctorStep step) -> StepOutcome& {
        if (options.progress) options.progress(step);
        diagnosis.steps.push_back({step, true, {}});
        return diagnosis.steps.back();
    };
    auto fail = [](StepOutcome& step, Problem problem) {
        step.ok = false;
        step.findings.push_back(std::move(problem));
    };

    // The device itself.
    diagnosis.facts = ExamineDevice(path, options.roots);
    DeviceFacts& facts = diagnosis.facts;
    StepOutcome& examined = begin(DoctorStep::Device);
    examined.findings = facts.findings;
    examined.ok = facts.usable();
    if (!examined.ok) return diagnosis;
    // Goes in front, so that the good news comes before any lesser findings of the examination.
    examined.findings.insert(examined.findings.begin(), info(text_id::kDoctorDeviceUsable, {path}));

    // Open and DTR, as the program opens the link.
    DoctorLink d(device, options.selection, clock);
    StepOutcome& opened = begin(DoctorStep::Open);
    const bool linked = d.link.OpenLink(1);
    // Only a failure of the open call itself belongs to this step. When a later call of OpenLink
    // failed, the open is reported as done and the failure goes to the DTR step below.
    if (!linked && d.watched.failedOperation == "open") {
        fail(opened, openProblem(facts, d.link.openError()));
        return diagnosis;
    }
    opened.findings.push_back(info(text_id::kDoctorOpened));
    if (!facts.holders.empty())
        opened.findings.push_back(said(text_id::kDoctorAlsoOpen, Severity::Warning, {facts.path, holdersText(facts.holders)}));
    StepOutcome& dtr = begin(DoctorStep::Dtr);
    if (!linked) {
        const int code = d.link.openError();
        // Any other failure that isn't the DTR line's, such as setting the time-outs, is worded
        // from its error code.
        if (d.watched.failedOperation == "dtr") fail(dtr, error(text_id::kDoctorDtrFailed, {facts.path, std::strerror(code)}));
        else fail(dtr, openProblem(facts, code));
        return diagnosis;
    }
    dtr.findings.push_back(info(text_id::kDoctorDtrRaised));

    // The link search of the polling loop, tick by tick: the radio step, then the wake and the mode
    // query, again from the radio step while the instrument starts up.
    StepOutcome& radio = begin(DoctorStep::Radio);
    std::vector<std::size_t> tickEnds;
    ConnectOptions search;
    search.failedTicks = 2;  // the radio step's tick (which a modem's "OK" with its CR always fails) and one wake
    // Two ticks plus one for each second allowed for starting up: 10 gives 12, and 0 or a negative
    // number gives 2.
    search.maxTicks = 2 + std::max(options.startingSeconds, 0);
    search.progress = [&](const ConnectProgress&) { tickEnds.push_back(d.lines.size()); };
    const ConnectResult searched = ConnectInstrument(d.link, d.commands, search);
    // A tick the device went away in tells nobody: it ends here all the same.
    if (tickEnds.empty() || tickEnds.back() != d.lines.size()) tickEnds.push_back(d.lines.size());
    // A device that went away fails the first step that did not work, whatever else it looked like;
    // so does an instrument still busy sending what was asked of it before.
    auto failLine = [&](StepOutcome& step, Problem problem) {
        // Replaces the problem the caller worked out, since silence or a broken line says little
        // about the step when the device is gone or the instrument is busy. Callers therefore
        // can't assume that their own problem was the one recorded.
        if (d.link.deviceGone()) problem = error(text_id::kDoctorDeviceGone, {facts.path});
        else if (searched.sawTalking && !searched.connected) problem = error(text_id::kDoctorStillTalking);
        fail(step, std::move(problem));
    };

    const bool viaRadio = options.selection.deviceAddress != kDirectAddress;
    const unsigned destination = viaRadio ? options.selection.deviceAddress : 0;
    // Must match the line the transport sends, as it is looked up in the trace. The address is in
    // hex: 26 gives "ATFH,DT 1A,CN", and a direct connection gives "ATFH,DT 0,CN".
    const std::string destinationLine = cformat("ATFH,DT %X,CN", destination);
    const std::size_t firstEnd = tickEnds.empty() ? d.lines.size() : tickEnds.front();
    // Only the first tick is read here, because that is where the search takes its radio step.
    const TracedLine* escape = replyTo(d.lines, 0, firstEnd, "+++");
    const bool modem = saysOk(escape);
    if (modem) {
        const TracedLine* set = replyTo(d.lines, 0, firstEnd, destinationLine + "\r");
        if (saysOk(set)) {
            radio.findings.push_back(info(text_id::kDoctorModemAnswered, {cformat("%X", destination)}));
        } else {
            failLine(radio, error(text_id::kDoctorModemRefused, {destinationLine, set != nullptr ? shown(set->text) : ""}));
            return diagnosis;
        }
    } else if (viaRadio) {
        // With a radio address nothing can be reached without a modem. On a direct connection the
        // missing modem is normal and only noted, in the branch below.
        failLine(radio, error(text_id::kDoctorNoModem, {facts.path}));
        return diagnosis;
    } else {
        radio.findings.push_back(info(text_id::kDoctorNoModemDirect));
    }

    // The last tick that sent the wake line decides.
    StepOutcome& wake = begin(DoctorStep::Wake);
    // Both ends start behind the last line. If no wake tick is found the range stays empty,
    // replyTo finds nothing and the step fails as unanswered.
    std::size_t wakeFrom = d.lines.size(), wakeTo = d.lines.size();
    // Goes backwards, since an early wake may have failed where a later one worked. The test
    // before the decrement lets t reach 0 without wrapping.
    for (std::size_t t = tickEnds.size(); t-- > 0;) {
        const std::size_t from = t == 0 ? 0 : tickEnds[t - 1];
        // A tick that sent the escape "+++" was a radio step and is passed over.
        if (sentIn(d.lines, from, tickEnds[t], "+\r") && !sentIn(d.lines, from, tickEnds[t], "+++")) {
            wakeFrom = from;
            wakeTo = tickEnds[t];
            break;
        }
    }
    std::size_t wokeAt = 0;
    const TracedLine* woke = replyTo(d.lines, wakeFrom, wakeTo, "+\r", &wokeAt);
    const std::string name = selectedName(options.selection);
    const std::string prefix = name.empty() ? std::string() : ":" + name + ";";
    // Tells silence from a broken line: a reply without its CR is garbled, while no reply is
    // explained by the way the instrument is connected.
    if (woke == nullptr || !woke->complete()) {
        if (woke != nullptr) failLine(wake, error(text_id::kDoctorGarbled, {shown(woke->text.substr(0, 60))}));
        else if (modem && name.empty()) {
            failLine(wake, error(text_id::kDoctorNameNeeded));
            // The names found on the network are added only if the advice to give a name was
            // really recorded; failLine may have put a lost device or a busy instrument in its
            // place.
            if (!options.network.empty() && !wake.findings.empty() && wake.findings.back().id == text_id::kDoctorNameNeeded)
                wake.findings.push_back(info(text_id::kDoctorNetworkNames, {networkText(options.network)}));
        } else if (viaRadio) {
            // The destination is shown in decimal here, unlike the hex of the modem line above.
            failLine(wake, error(text_id::kDoctorNoWakeRadio, {name.empty() ? facts.path : name, cformat("%u", destination)}));
        } else {
            failLine(wake, error(text_id::kDoctorNoWakeDirect));
        }
        return diagnosis;
    }
    // Only a reply that begins with ':' carries a prefix to compare. With AB selected, ":XY;OK" is
    // another instrument, while a plain "OK" goes on to the next test. With no name selected any
    // prefix is accepted.
    if (!prefix.empty() && woke->text.front() == ':' && woke->text.rfind(prefix, 0) != 0) {
        failLine(wake, error(text_id::kDoctorOtherInstrument, {shown(woke->text)}));
        return diagnosis;
    }
    if (!saysOk(woke)) {
        failLine(wake, error(text_id::kDoctorGarbled, {shown(woke->text.substr(0, 60))}));
        return diagnosis;
    }
    wake.findings.push_back(info(text_id::kDoctorWoke));

    // The mode query: the wait while the instrument starts up ends here.
    StepOutcome& starting = begin(DoctorStep::Starting);
    const std::string seconds = cformat("%.0f", double(searched.waitedMs) / 1000.0);
    if (!searched.connected) {
        // The search ran out while the instrument was still answering INIT, which is a matter of
        // waiting longer; otherwise the mode query brought no usable answer.
        if (searched.mode == ModeInit && searched.sawInit) failLine(starting, error(text_id::kDoctorStillStarting, {seconds}));
        else failLine(starting, error(text_id::kDoctorNoMode));
        return diagnosis;
    }
    if (searched.sawInit) starting.findings.push_back(info(text_id::kDoctorStarted, {seconds}));
    // The cast turns a negative mode into a huge number, so the one comparison below catches both
    // ends, and a mode without a keyword is shown as "?".
    const std::size_t mode = std::size_t(searched.mode);
    starting.findings.push_back(
        info(text_id::kDoctorMode, {mode < kOperatingModeKeywords.size() ? std::string(kOperatingModeKeywords[mode]) : "?"}));

    // Identification: "info" alone (the loop's monitor switch would change the instrument).
    StepOutcome& identify = begin(DoctorStep::Identify);
    const Result<Identification> identified = ReadIdentity(d.commands);
    if (!identified) {
        failLine(identify, error(text_id::kDoctorNoInfo));
        return diagnosis;
    }
    identify.findings.push_back(identifiedAs(text_id::kDoctorIdentified, identified->identity));
    // Findings of the identification are passed on whatever their severity, but only an Error
    // fails the step. With warnings alone the identity is still stored and answered() is true.
    for (const Problem& finding : identified->findings()) {
        identify.findings.push_back(finding);
        if (finding.severity == Severity::Error) identify.ok = false;
    }
    if (identify.ok) diagnosis.identity = identified->identity;
    return diagnosis;
}

// Opens the port by the path the user gave; the port outlives the DoctorLink made inside the call,
// which closes it.
LineCheck CheckLine(const DeviceFacts& facts, Clock& clock) {
    CSerialPort port(facts.path);
    return CheckLine(port, facts, clock);
}

ConnectionDiagnosis DiagnoseConnection(const std::string& path, Clock& clock, const DoctorOptions& options) {
    CSerialPort port(path);
    return DiagnoseConnection(path, port, clock, options);
}

}  // namespace vrx
