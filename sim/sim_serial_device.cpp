/*
 * Acts as a serial port by calling the endpoint directly. Open has to succeed before Read or
 * Write, which throw when the port is closed or the cable is pulled. Written bytes reach the
 * endpoint within the call, and Read sleeps on the shared clock until the first byte of an answer
 * is due.
 */
#include "sim_serial_device.h"

#include <cerrno>
#include <cstring>

#include "platform/c_number.h"
#include "platform/clock.h"

namespace vrx::sim {

// A closed port reports EBADF even if the cable is pulled as well.
void SimSerialDevice::CheckCable() const {
    if (!open_) throw CSerialException(EBADF);
    if (endpoint_.pulled()) throw CSerialException(EIO);
}

void SimSerialDevice::Open(int, unsigned, int, int, int, int, bool) {
    if (open_) throw CSerialException(EBUSY);
    if (endpoint_.pulled()) throw CSerialException(ENOENT);
    open_ = true;
}

int SimSerialDevice::Close() {
    if (!open_) return -1;
    open_ = false;
    // What the instruments send while the port is closed reaches nobody (as on the pseudo-terminal).
    endpoint_.DiscardOutput();
    return 0;
}

std::size_t SimSerialDevice::Read(void* buffer, std::size_t count) {
    CheckCable();
    endpoint_.Poll();
    // With nothing queued the whole time-out is slept in one go; the check after it turns a cable
    // pulled meanwhile into EIO instead of an empty read.
    if (endpoint_.pending() == 0) {
        vrx::clock().SleepMs(timeouts_.readTotalConstantMs + timeouts_.readTotalPerByteMs * unsigned(count));
        CheckCable();
        return 0;
    }
    while (unsigned delay = endpoint_.nextByteDelayMs()) vrx::clock().SleepMs(delay);
    std::string bytes = endpoint_.Take(count);
    std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size();
}

std::size_t SimSerialDevice::Write(const void* buffer, std::size_t count) {
    CheckCable();
    endpoint_.Receive(std::string_view(static_cast<const char*>(buffer), count));
    return count;
}

std::string SimSerialDevice::DevicePath(int portNo) const { return cformat("vrx-sim:%d", portNo); }

}  // namespace vrx::sim
