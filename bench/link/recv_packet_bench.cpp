// What one received line costs on the host: RecvPacket reads byte by byte, one poll() and one
// read() per byte on the real port. At 9600 baud a byte takes about 1.04 ms on the wire.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "link/serial_port.h"
#include "link/transport.h"
#include "platform/data_dir.h"

namespace {

// A status line of typical length, addressed, as the radio network delivers it.
std::string statusLine(std::size_t length) {
    std::string fields;
    while (fields.size() < length) fields += "12.345;";
    return ":n7;DATA;" + fields.substr(0, length - 10) + "\r";
}

void BM_RecvPacketOverPty(benchmark::State& state) {
    char folder[] = "/tmp/viridex-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    vrx::setDataDir(folder);  // trace log off: no settings file there
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    vrx::CSerialPort port(name);
    vrx::InstrumentSelection selection;
    std::snprintf(selection.deviceName, sizeof selection.deviceName, "n7");
    vrx::CPacketLink link(port, selection, vrx::clock());
    if (!link.OpenLink(1)) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    const std::string line = statusLine(std::size_t(state.range(0)));
    char reply[vrx::kReplyBufferSize];
    for (auto _ : state) {
        if (::write(master, line.data(), line.size()) != ssize_t(line.size())) state.SkipWithError("write");
        if (!link.RecvPacket(reply)) state.SkipWithError("line lost");
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
    link.CloseLink();
    ::close(master);
    ::close(slave);
}
BENCHMARK(BM_RecvPacketOverPty)->Arg(80)->Arg(600)->Arg(2048);

}  // namespace
