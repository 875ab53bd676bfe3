/*
 * Carries finished plot data to a port, to a file the user picks, or to the file already open in
 * the global file object, all behind the PlotSink interface. The open functions hand the caller a
 * sink it owns, or null with the outcome in status. The caller then writes and finally calls
 * close, which for a picked file is the step that puts it in place. The two file sinks return 0
 * for success and an errno-style code for a failure, while the port sink passes on the port's own
 * result.
 */
#include "planview/plot/plot_destinations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "desktop/file_dialog.h"
#include "desktop/plot_port.h"
#include "desktop/replacement_file.h"
#include "app/app_services.h"
#include "planview/printing.h"
#include "platform/alerts.h"
#include "platform/file_object.h"

namespace dt = desktop;

namespace {

constexpr int kTextPlotToFile = 9065;
constexpr int kTextPlotterFiles = 9067;
// Baud rates of the list indexes of the settings.
constexpr std::uint32_t kBaudRates[] = {300,  600,  1200, 1800,  2400,  3600,
                                        4800, 7200, 9600, 19200, 38400, 57600};
constexpr int kFirstParallelPort = 4;

// The port is public so that openPlotPort can open it once the sink exists.
class PortSink final : public PlotSink {
public:
    dt::PlotPort port;
    int write(const char* data, std::size_t size) override { return port.write(data, size); }
    int close() override { return port.close(); }
};

// A plot file is written beside its target and put in place when complete,
// so that a failed plot never loses the file it would have replaced.
class FileSink final : public PlotSink {
public:
    bool open(const std::string& target) {
        target_ = target;
        if (!replacement_.create(target)) return false;
        // Binary mode, so that control bytes and line ends reach the file unchanged.
        stream_ = std::fopen(replacement_.temporaryPath().c_str(), "wb");
        return stream_ != nullptr;
    }
    ~FileSink() override {
        // Reached with an open stream when the plot was given up before close; the file is then
        // not put in place, so the target keeps its old content.
        if (stream_) std::fclose(stream_);
    }
    int write(const char* data, std::size_t size) override {
        // Needs a successful open. A short write counts as a failure.
        return std::fwrite(data, 1, size, stream_) == size ? 0 : errorCode();
    }
    int close() override {
        // A second close finds no stream and reports success without replacing anything again.
        if (!stream_) return 0;
        // Flush and close both run, so the stream is released even when flushing fails. The file
        // is put in place after both have succeeded, since a full disk may show up just here.
        const bool flushed = std::fflush(stream_) == 0;
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!flushed || !closed) return errorCode();
        return replacement_.putInPlace("") == dt::ReplaceResult::Replaced ? 0 : errorCode();
    }

private:
    // Falls back to EIO when errno is 0, so that a failure is not reported as success.
    static int errorCode() { return errno != 0 ? errno : EIO; }
    std::string target_;
    dt::ReplacementFile replacement_;
    std::FILE* stream_ = nullptr;
};

class FileObjectSink final : public PlotSink {
public:
    int write(const char* data, std::size_t size) override {
        const auto n = static_cast<std::int32_t>(size);
        return globalFile().write(data, n) == n ? 0 : EIO;
    }
    // The export closes the file itself.
    int close() override { return 0; }
};

dt::SerialSettings serialSettings(const PlotSettings& s) {
    dt::SerialSettings out;
    // The bound 12 must match the length of kBaudRates. Index 8 gives 9600; an index outside the
    // list gives 0.
    out.baud = s.baudChoice >= 0 && s.baudChoice < 12 ? kBaudRates[s.baudChoice] : 0;
    // Choices 0 to 3 mean 5 to 8 data bits, and other values are clamped into that range.
    out.dataBits = 5 + std::clamp(s.dataBitsChoice, 0, 3);
    // One and a half stop bits are sent as two.
    out.twoStopBits = s.stopBitsChoice != 0;
    out.parity = s.parityChoice == 1   ? dt::SerialParity::Even
                 : s.parityChoice == 2 ? dt::SerialParity::Odd
                                       : dt::SerialParity::None;
    // Choice 1 selects XON/XOFF; other values fall back to hardware handshake.
    out.handshake = s.handshakeChoice == 1 ? dt::SerialHandshake::XonXoff : dt::SerialHandshake::Hardware;
    return out;
}

}  // namespace

std::unique_ptr<PlotSink> openPlotPort(const PlotSettings& settings, int& status) {
    auto sink = std::make_unique<PortSink>();
    const bool parallel = settings.portChoice >= kFirstParallelPort;
    // Choices 0 to 3 are the serial ports and 4 upwards the parallel ones: 2 gives COM3, 5 gives
    // LPT2.
    const std::string name = parallel ? "LPT" + std::to_string(settings.portChoice - 3)
                                      : "COM" + std::to_string(settings.portChoice + 1);
    const dt::SerialSettings serial = serialSettings(settings);
    // A parallel port gets a null pointer in place of serial settings.
    if (!sink->port.open(name, parallel ? nullptr : &serial)) {
        status = kPortOpenFailed;
        return nullptr;
    }
    status = 0;
    return sink;
}

std::unique_ptr<PlotSink> openPlotFile(int& status, bool& cancelled) {
    std::string file;
    if (!askOutputFileName(frameWindowHandle(), kTextPlotterFiles, kTextPlotToFile, "PLT", file)) {
        // The extended error is 0 when the user just closed the dialog, which tells a cancel from
        // a failure. cancelled is set in this branch alone, so the caller must clear it
        // beforehand.
        status = static_cast<int>(dt::CommDlgExtendedError());
        cancelled = status == 0;
        return nullptr;
    }
    auto sink = std::make_unique<FileSink>();
    // Cleared so that a failed open does not report an error left by an earlier call.
    errno = 0;
    if (!sink->open(file)) {
        status = errno != 0 ? errno : EIO;
        return nullptr;
    }
    status = 0;
    return sink;
}

std::unique_ptr<PlotSink> fileObjectSink() { return std::make_unique<FileObjectSink>(); }
