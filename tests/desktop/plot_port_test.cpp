// The plotter ports over a pseudo-terminal pair: the port code opens the
// slave as COM1 and the test reads what reaches the master.
#include "desktop/plot_port.h"

#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/registry.h"
#include "scoped_config_home.h"

namespace {

using namespace desktop;

// Gives each test a fresh pseudo-terminal pair and a registry entry that maps COM1 to its slave
// side. What the port writes to the slave can be read from the master.
class PlotPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        // The slave can be opened only after access to it has been granted and the pair unlocked,
        // so these calls come first.
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        ASSERT_EQ(ptsname_r(master_, slaveName_, sizeof slaveName_), 0);
        // The test keeps its own descriptor of the slave. It reads the terminal settings through
        // it, and it keeps the slave side open after the port closes, when reading the master
        // could otherwise fail.
        slave_ = ::open(slaveName_, O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        mapPort("COM1", slaveName_);
    }
    void TearDown() override {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    static void mapPort(const char* name, const std::string& path) {
        HKEY key = nullptr;
        ASSERT_EQ(regCreateKey(HKEY_LOCAL_MACHINE, "Ports", &key), kRegOk);
        regSetString(key, name, path);
        regCloseKey(key);
    }
    // Sets the write timeout in milliseconds, under the same key as the port names.
    static void setTimeout(std::uint32_t ms) {
        HKEY key = nullptr;
        ASSERT_EQ(regCreateKey(HKEY_LOCAL_MACHINE, "Ports", &key), kRegOk);
        regSetValue(key, "WriteTimeout", kRegDword, &ms, sizeof ms);
        regCloseKey(key);
    }
    // Collects output until at least the wanted number of bytes is there. It gives up after two
    // seconds without data or on a failed read, so lost output shows as a short string instead of
    // a hanging test. The result may be longer than asked for, since a read takes whatever is
    // waiting.
    std::string readMaster(std::size_t want) {
        std::string out;
        char buffer[4096];
        while (out.size() < want) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) break;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    ScopedConfigHome home_{"lumbrix-ports"};
    // The value -1 means not opened, so TearDown can run even when SetUp stopped early.
    int master_ = -1, slave_ = -1;
    char slaveName_[256] = {};
};

TEST_F(PlotPortTest, NamesMapToDevicesWithDefaults) {
    // The entry made in SetUp wins over the default for COM1. The defaults count from 0 while the
    // names count from 1, so COM3 is ttyS2 and LPT2 is lp1. Names outside the known ones give an
    // empty path.
    EXPECT_EQ(portDevicePath("COM1"), slaveName_);
    EXPECT_EQ(portDevicePath("COM3"), "/dev/ttyS2");
    EXPECT_EQ(portDevicePath("LPT2"), "/dev/lp1");
    EXPECT_EQ(portDevicePath("LPT4"), "");
    EXPECT_EQ(portDevicePath("COM0"), "");
    EXPECT_EQ(portDevicePath("AUX"), "");
}

// The settings reach the device: the speed (also one termios has no
// constant for), stop bits, odd parity, flow control, raw output.
TEST_F(PlotPortTest, SerialSettingsReachTheTerminal) {
    SerialSettings s;
    s.baud = 3600;
    s.twoStopBits = true;
    s.parity = SerialParity::Odd;
    s.handshake = SerialHandshake::XonXoff;
    PlotPort port;
    ASSERT_TRUE(port.open("COM1", &s));
    struct termios2 t {};
    // The settings belong to the terminal and not to one descriptor, so those made through the
    // port are visible through the test's own slave.
    ASSERT_EQ(ioctl(slave_, TCGETS2, &t), 0);
    EXPECT_EQ(t.c_ospeed, 3600u);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    // 17 and 19 are the XON and XOFF control characters.
    EXPECT_EQ(t.c_cc[VSTART], 17);
    EXPECT_EQ(t.c_cc[VSTOP], 19);
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);

    // Written bytes arrive unchanged: no newline translation.
    const std::string text = "IN;LT;\nPA 0,0;\r\x03";
    // The text holds a newline, a carriage return and a control character. With output processing
    // on, the newline could arrive as two characters and the comparison would fail.
    EXPECT_EQ(port.write(text.data(), text.size()), 0);
    EXPECT_EQ(readMaster(text.size()), text);
    EXPECT_EQ(port.close(), 0);
}

TEST_F(PlotPortTest, TheBuiltSettingsFollowEveryChoice) {
    struct Case {
        int dataBits;
        SerialParity parity;
        SerialHandshake handshake;
        tcflag_t size;
        tcflag_t parityFlags;
    };
    const Case cases[] = {
        {5, SerialParity::None, SerialHandshake::Hardware, CS5, 0},
        {6, SerialParity::Even, SerialHandshake::XonXoff, CS6, PARENB},
        {7, SerialParity::Odd, SerialHandshake::Hardware, CS7, PARENB | PARODD},
        {8, SerialParity::Even, SerialHandshake::Hardware, CS8, PARENB},
    };
    for (const Case& c : cases) {
        SerialSettings s;
        s.baud = 7200;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.handshake = c.handshake;
        const SerialTermios t = buildSerialTermios(s);
        EXPECT_EQ(t.cflag & CSIZE, c.size);
        EXPECT_EQ(t.cflag & (PARENB | PARODD), c.parityFlags);
        EXPECT_EQ((t.cflag & CRTSCTS) != 0, c.handshake == SerialHandshake::Hardware);
        EXPECT_EQ((t.iflag & (IXON | IXOFF)) != 0, c.handshake == SerialHandshake::XonXoff);
        // BOTHER says that the speed is taken as a plain number from the speed field, which is how
        // rates without a constant of their own are set.
        EXPECT_EQ(t.cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
        EXPECT_EQ(t.ospeed, 7200u);
        EXPECT_EQ(t.oflag, 0u);
        EXPECT_FALSE(t.cflag & CSTOPB);
    }
}

TEST_F(PlotPortTest, APortLockedElsewhereIsRefused) {
    // A lock made with flock belongs to the opened file and not to the process, so this separate
    // open conflicts with the port even within one program. Closing it frees the lock, and the
    // same PlotPort object can then be opened.
    const int other = ::open(slaveName_, O_WRONLY | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    SerialSettings s;
    PlotPort port;
    EXPECT_FALSE(port.open("COM1", &s));
    EXPECT_FALSE(port.isOpen());
    ::close(other);
    EXPECT_TRUE(port.open("COM1", &s));
}

TEST_F(PlotPortTest, AWriteThatIsNeverTakenTimesOut) {
    setTimeout(200);
    SerialSettings s;
    s.handshake = SerialHandshake::XonXoff;
    PlotPort port;
    ASSERT_TRUE(port.open("COM1", &s));
    // Nothing reads the master, so a block of 1048576 bytes overfills the terminal's buffer and
    // the write stalls until the 200 ms are over.
    const std::string block(1 << 20, 'x');
    EXPECT_EQ(port.write(block.data(), block.size()), ETIMEDOUT);
}

TEST_F(PlotPortTest, AFileMayStandForAParallelPort) {
    const std::string file = home_.folder() + "/lpt2.out";
    std::ofstream(file).close();
    mapPort("LPT2", file);
    PlotPort port;
    // A parallel port has no serial settings, so a null pointer is passed.
    ASSERT_TRUE(port.open("LPT2", nullptr));
    EXPECT_EQ(port.write("SP 1;", 5), 0);
    EXPECT_EQ(port.close(), 0);
    std::ifstream in(file);
    std::string got;
    std::getline(in, got);
    EXPECT_EQ(got, "SP 1;");
    // A port is never made: a missing device is refused.
    mapPort("LPT3", home_.folder() + "/missing");
    EXPECT_FALSE(port.open("LPT3", nullptr));
    EXPECT_FALSE(std::filesystem::exists(home_.folder() + "/missing"));
}

}  // namespace
