/*
 * Turns a port name into a device path, opens that device locked and write-only, and pushes bytes
 * into it until a deadline. open() drops any port still held, then locks the new one, applies the
 * serial settings and stores the descriptor last, so a failed open leaves fd_ at -1. The time-out
 * is read from the registry at each successful open and serves the writes that follow. The
 * descriptor is non-blocking, so write() does its waiting in poll().
 */
#include "desktop/plot_port.h"

#include <asm/termbits.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "desktop/registry.h"

namespace desktop {

namespace {

constexpr const char* kPortsKey = "Ports";
constexpr const char* kTimeoutValue = "WriteTimeout";
constexpr int kDefaultTimeoutMs = 30000;
constexpr std::uint8_t kXon = 17;
constexpr std::uint8_t kXoff = 19;

std::string defaultDevice(const std::string& name) {
    // The test against '1' keeps n from going negative. COM1 gives n = 0 and /dev/ttyS0, LPT3
    // gives n = 2 and /dev/lp2, while COM5 (n = 4) and LPT4 (n = 3) get an empty path.
    if (name.size() != 4 || name[3] < '1') return {};
    const int n = name[3] - '1';
    if (name.compare(0, 3, "COM") == 0 && n < 4) return "/dev/ttyS" + std::to_string(n);
    if (name.compare(0, 3, "LPT") == 0 && n < 3) return "/dev/lp" + std::to_string(n);
    return {};
}

int readTimeoutMs() {
    HKEY key = nullptr;
    if (regOpenKey(HKEY_LOCAL_MACHINE, kPortsKey, &key) != kRegOk) return kDefaultTimeoutMs;
    std::uint32_t type = 0, value = 0, size = sizeof value;
    const long r = regQueryValue(key, kTimeoutValue, &type, &value, &size);
    regCloseKey(key);
    // Zero, more than an hour (3600000) or a value of another type or size falls back to the
    // default; the upper bound also keeps the cast to int in range.
    return r == kRegOk && type == kRegDword && size == sizeof value && value > 0 && value <= 3600000
               ? static_cast<int>(value)
               : kDefaultTimeoutMs;
}

tcflag_t dataBitsFlag(int bits) {
    switch (bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

bool applySerial(int fd, const SerialSettings& settings) {
    const SerialTermios t = buildSerialTermios(settings);
    struct termios2 tio {};
    // Read first, so that the control characters not set below keep the values the driver has.
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_iflag = t.iflag;
    tio.c_oflag = t.oflag;
    tio.c_cflag = t.cflag;
    tio.c_lflag = t.lflag;
    tio.c_cc[VSTART] = t.startChar;
    tio.c_cc[VSTOP] = t.stopChar;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    tio.c_ispeed = t.ispeed;
    tio.c_ospeed = t.ospeed;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace

SerialTermios buildSerialTermios(const SerialSettings& s) {
    SerialTermios t;
    // BOTHER makes the kernel take the speeds from ispeed and ospeed as plain numbers, so 9600
    // goes in as 9600. oflag and lflag stay 0, which leaves the output unprocessed.
    t.cflag = BOTHER | CREAD | CLOCAL | dataBitsFlag(s.dataBits);
    if (s.twoStopBits) t.cflag |= CSTOPB;
    if (s.parity != SerialParity::None) t.cflag |= PARENB;
    if (s.parity == SerialParity::Odd) t.cflag |= PARODD;
    if (s.handshake == SerialHandshake::Hardware) {
        t.cflag |= CRTSCTS;
    } else {
        t.iflag |= IXON | IXOFF;
        t.startChar = kXon;
        t.stopChar = kXoff;
    }
    t.ispeed = t.ospeed = s.baud;
    return t;
}

std::string portDevicePath(const std::string& name) {
    const std::string fallback = defaultDevice(name);
    // A registry value can redirect a known name but cannot add a new one.
    if (fallback.empty()) return {};
    HKEY key = nullptr;
    if (regOpenKey(HKEY_LOCAL_MACHINE, kPortsKey, &key) != kRegOk) return fallback;
    char path[1024] = {};
    // One byte less than the buffer, so the last byte stays zero and ends the string.
    std::uint32_t type = 0, size = sizeof path - 1;
    const long r = regQueryValue(key, name.c_str(), &type, path, &size);
    regCloseKey(key);
    if (r != kRegOk || type != kRegString || path[0] == '\0') return fallback;
    return std::string(path);
}

bool PlotPort::open(const std::string& name, const SerialSettings* serial) {
    close();
    const std::string path = portDevicePath(name);
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || (serial && !applySerial(fd, *serial))) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    timeoutMs_ = readTimeoutMs();
    return true;
}

int PlotPort::write(const char* data, std::size_t size) {
    if (fd_ < 0) return EBADF;
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole call, not each chunk, and is looked at only when the device
    // takes nothing. After an error some bytes may already have gone out; the result does not say
    // how many.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return errno;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ETIMEDOUT;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return errno;
    }
    return 0;
}

int PlotPort::close() {
    if (fd_ < 0) return 0;
    const int r = ::close(fd_);
    // Cleared even when closing fails, since Linux releases the descriptor anyway; a second
    // close() then returns 0.
    fd_ = -1;
    return r == 0 ? 0 : errno;
}

}  // namespace desktop
