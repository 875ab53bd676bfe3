#pragma once
// The plotter ports: COM1-COM4 are serial devices, LPT1-LPT3 parallel ones
// (or any file that stands for a printer). Each name maps to a device path
// through the string values of the key "Ports" of the local-machine root,
// with the defaults /dev/ttyS0-3 and /dev/lp0-2. A port is opened for
// writing only and exclusively (a port locked by another program is
// refused), its output raw; a write waits at most the key's DWORD value
// "WriteTimeout" (milliseconds, default 30000) for the device to take the
// data, then fails.
#include <cstddef>
#include <cstdint>
#include <string>

namespace desktop {

enum class SerialParity { None, Even, Odd };
enum class SerialHandshake { Hardware, XonXoff };

struct SerialSettings {
    std::uint32_t baud = 9600;
    int dataBits = 8;  // 5 to 8
    bool twoStopBits = false;
    SerialParity parity = SerialParity::None;
    SerialHandshake handshake = SerialHandshake::Hardware;
};

// The terminal settings the port code applies (the fields of the kernel's
// termios2); built apart from any device so that they can be checked.
struct SerialTermios {
    std::uint32_t iflag = 0, oflag = 0, cflag = 0, lflag = 0;
    std::uint8_t startChar = 0, stopChar = 0;
    std::uint32_t ispeed = 0, ospeed = 0;
};
SerialTermios buildSerialTermios(const SerialSettings& settings);

// The device path of a port name ("COM1" ... "LPT3"); empty for another name.
std::string portDevicePath(const std::string& name);

class PlotPort {
public:
    PlotPort() = default;
    ~PlotPort() { close(); }
    PlotPort(const PlotPort&) = delete;
    PlotPort& operator=(const PlotPort&) = delete;

    // Opens the named port; serial ports get the settings (null: a parallel
    // port, taken as it is). False when the device is missing, locked by
    // another program or refuses the settings (nothing then stays open).
    bool open(const std::string& name, const SerialSettings* serial);
    // 0 when every byte was taken, else the error (ETIMEDOUT after the
    // time-out).
    int write(const char* data, std::size_t size);
    // 0, or the error of closing.
    int close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    int timeoutMs_ = 30000;
};

}  // namespace desktop
