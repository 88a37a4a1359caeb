#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/c_number.h"
#include "platform/settings.h"

namespace vrx {
namespace {

speed_t speedFor(unsigned baud) {
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: throw CSerialException(EINVAL);
    }
}

tcflag_t sizeFor(int dataBits) {
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: throw CSerialException(EINVAL);
    }
}

void applyParity(termios& s, int parity) {
    switch (parity) {
    case ParityEven: s.c_cflag = (s.c_cflag | PARENB) & ~(PARODD | CMSPAR); break;
    case ParityMark: s.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case ParityNone: s.c_cflag &= ~(PARENB | PARODD | CMSPAR); break;
    case ParityOdd: s.c_cflag = (s.c_cflag | PARENB | PARODD) & ~CMSPAR; break;
    case ParitySpace: s.c_cflag = (s.c_cflag | PARENB | CMSPAR) & ~PARODD; break;
    default: break;
    }
}

void applyStopBits(termios& s, int stopBits) {
    // termios knows no one and a half stop bits; that selector keeps the system's setting.
    if (stopBits == StopOne) s.c_cflag &= ~CSTOPB;
    if (stopBits == StopTwo) s.c_cflag |= CSTOPB;
}

void applyFlow(termios& s, int flow) {
    // CTS output flow maps onto CRTSCTS; DSR flow, DTR handshake and the XON/XOFF limits have no
    // termios equivalent and keep the system's setting.
    switch (flow) {
    case FlowNone:
    case FlowDsrRts:
    case FlowDsrDtr: s.c_cflag &= ~CRTSCTS; s.c_iflag &= ~(IXON | IXOFF); break;
    case FlowCtsRts:
    case FlowCtsDtr: s.c_cflag |= CRTSCTS; s.c_iflag &= ~(IXON | IXOFF); break;
    case FlowXonXoff:
        s.c_cflag &= ~CRTSCTS;
        s.c_iflag |= IXON | IXOFF;
        s.c_cc[VSTART] = 0x11;
        s.c_cc[VSTOP] = 0x13;
        break;
    default: break;
    }
}

using SteadyClock = std::chrono::steady_clock;

int msLeft(SteadyClock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

void applyLineSettings(termios& s, unsigned baud, int parity, int dataBits, int stopBits, int flow) {
    const speed_t speed = speedFor(baud);
    const tcflag_t size = sizeFor(dataBits);
    cfsetispeed(&s, speed);
    cfsetospeed(&s, speed);
    s.c_cflag = (s.c_cflag & ~CSIZE) | size;
    applyParity(s, parity);
    applyStopBits(s, stopBits);
    applyFlow(s, flow);
    // A comm port passes every byte untouched: no line editing, echo, CR/LF translation or modem hang-up.
    s.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
    s.c_oflag &= ~OPOST;
    s.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    s.c_cflag |= CREAD | CLOCAL;
    s.c_cc[VMIN] = 0;  // reads are driven by poll(); read() itself never waits
    s.c_cc[VTIME] = 0;
}

std::string devicePathFromArgument(const std::string& argument) {
    if (argument.empty() || argument.find_first_not_of("0123456789") != std::string::npos) return argument;
    long number = 0;
    if (argument.size() > 6 || parseCLong(argument, number) == 0 || number < 1) return std::string();
    return cformat("/dev/ttyS%ld", number - 1);
}

CSerialPort::~CSerialPort() { Close(); }

std::string CSerialPort::DevicePath(int portNo) const {
    if (!pathOverride_.empty()) return pathOverride_;
    if (settings_) {
        std::string configured = settings_->GetString("Port", "Device", "");
        if (!configured.empty()) return configured;
    }
    return cformat("/dev/ttyS%d", portNo - 1);
}

// Every read and write here waits in poll(), so the interface's overlapped choice changes nothing.
void CSerialPort::Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool) {
    Close();
    const std::string path = DevicePath(portNo);
    // Non-blocking so that a line without carrier cannot hang the open; reads and writes wait in poll().
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CSerialException(errno);
    // TIOCEXCL keeps other users out; flock also stops a second program running as root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        throw CSerialException(error);
    }
    handle_ = fd;
    if (::ioctl(fd, TIOCEXCL) != 0) throw CSerialException(errno);
    termios state = GetState();
    applyLineSettings(state, baud, parity, dataBits, stopBits, flow);
    SetState(state);
}

int CSerialPort::Close() {
    if (handle_ == -1) return -1;
    ::ioctl(handle_, TIOCNXCL);  // the flag outlives our descriptor while someone else holds the terminal
    int result = ::close(handle_);
    handle_ = -1;
    return result;
}

termios CSerialPort::GetState() const {
    termios state{};
    if (::tcgetattr(handle_, &state) != 0) throw CSerialException(errno);
    return state;
}

void CSerialPort::SetState(const termios& state) {
    if (::tcsetattr(handle_, TCSANOW, &state) != 0) throw CSerialException(errno);
}

std::size_t CSerialPort::Read(void* buffer, std::size_t count) {
    if (handle_ == -1) throw CSerialException(EBADF);
    auto* bytes = static_cast<unsigned char*>(buffer);
    const unsigned totalMs = timeouts_.readTotalConstantMs + timeouts_.readTotalPerByteMs * unsigned(count);
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(totalMs);
    std::size_t got = 0;
    while (got < count) {
        // Before the first byte only the total time-out counts; after it, also the quiet interval.
        int waitMs = totalMs != 0 ? msLeft(deadline) : -1;
        if (got > 0 && timeouts_.readIntervalMs != 0 && (waitMs < 0 || unsigned(waitMs) > timeouts_.readIntervalMs))
            waitMs = int(timeouts_.readIntervalMs);
        pollfd p{handle_, POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw CSerialException(errno);
        }
        if (ready == 0) break;
        if (p.revents & POLLIN) {
            ssize_t n = ::read(handle_, bytes + got, count - got);
            if (n > 0) {
                got += std::size_t(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // Readable but end of file: the terminal hung up.
            throw CSerialException(n == 0 ? EIO : errno);
        }
        if (p.revents & POLLNVAL) throw CSerialException(EBADF);
        throw CSerialException(EIO);  // POLLHUP or POLLERR: the device went away
    }
    return got;
}

std::size_t CSerialPort::Write(const void* buffer, std::size_t count) {
    if (handle_ == -1) throw CSerialException(EBADF);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    const unsigned totalMs = timeouts_.writeTotalConstantMs + timeouts_.writeTotalPerByteMs * unsigned(count);
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(totalMs);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(handle_, bytes + done, count - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) throw CSerialException(errno);
        pollfd p{handle_, POLLOUT, 0};
        int ready = ::poll(&p, 1, totalMs != 0 ? msLeft(deadline) : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw CSerialException(errno);
        }
        if (ready == 0) break;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) throw CSerialException(p.revents & POLLNVAL ? EBADF : EIO);
    }
    return done;
}

void CSerialPort::modemControl(unsigned long request, int bits) {
    if (handle_ == -1) throw CSerialException(EBADF);
    if (::ioctl(handle_, request, &bits) == 0) return;
    // Pseudo-terminals and some adapters have no modem lines: nothing to raise, so it counts as done.
    if (errno == ENOTTY || errno == EINVAL) return;
    throw CSerialException(errno);
}

bool CSerialPort::HungUp() {
    if (handle_ == -1) return false;
    // poll() reports a hang-up and an error whatever events are asked for.
    pollfd p{handle_, 0, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void CSerialPort::SetDTR() { modemControl(TIOCMBIS, TIOCM_DTR); }
void CSerialPort::ClearDTR() { modemControl(TIOCMBIC, TIOCM_DTR); }

}  // namespace vrx
