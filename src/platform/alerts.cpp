#include "platform/alerts.h"
#include "platform/message_texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "desktop/beep.h"
#include "desktop/message_box.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "platform/program_resources.h"

AlertFrameServices alertFrameServices;

namespace {

desktop::HWND frameWindowHandle() {
    return alertFrameServices.frameWindow ? alertFrameServices.frameWindow() : nullptr;
}

// Copies the current document's file name (or title) into buffer; empty
// while the frame has not said how.
void currentDocumentName(void (*source)(char*, int), char* buffer, int size) {
    if (source)
        source(buffer, size);
    else if (size > 0)
        buffer[0] = '\0';
}

constexpr std::string_view kAddOnName = "Veldaroon";
constexpr std::string_view kStandAloneName = "Lumbrix";
constexpr int kFirstEditionText = 8006;
constexpr int kLastEditionText = 12002;

// Copies text into buffer: at most size - 1 characters and a zero.
int copyOut(std::string_view text, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::string lookUpEditionString(int id) {
    std::string text = desktop::loadString(id);
    if (id >= kFirstEditionText && id <= kLastEditionText) {
        const std::size_t at = text.find(kAddOnName);
        if (at != std::string::npos) text.replace(at, kAddOnName.size(), kStandAloneName);
    }
    return text;
}


int styleOfButtonSet(int buttonSet) {
    switch (buttonSet) {
    case 0:
        return desktop::MB_YESNOCANCEL;
    case 1:
        return desktop::MB_YESNO;
    case 3:
        return desktop::MB_OKCANCEL;
    default:
        return desktop::MB_OK;
    }
}

int answerOf(int button) {
    switch (button) {
    case desktop::IDOK:
        return kAnswerOk;
    case desktop::IDCANCEL:
        return kAnswerCancel;
    case desktop::IDYES:
        return kAnswerYes;
    case desktop::IDNO:
        return kAnswerNo;
    default:
        return kAnswerNone;
    }
}

// Length of the conversion that starts at fmt[i] == '%' when it takes one
// integer (flags, width, precision, h/l/ll, then d i u o x X); 0 otherwise.
std::size_t integerConversion(std::string_view fmt, std::size_t i) {
    std::size_t j = i + 1;
    while (j < fmt.size() && std::strchr("-+ #0", fmt[j])) ++j;
    while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) ++j;
    if (j < fmt.size() && fmt[j] == '.') {
        ++j;
        while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) ++j;
    }
    while (j < fmt.size() && (fmt[j] == 'l' || fmt[j] == 'h')) ++j;
    if (j < fmt.size() && std::strchr("diuoxX", fmt[j])) return j - i + 1;
    return 0;
}

// Formats a string-table text that expects one integer argument. Every
// integer conversion takes the value and "%%" gives "%"; anything else after a
// "%" is copied as it stands, so a text that does not fit the argument can
// never read an argument that is not there.
std::string formatWithInt(std::string_view fmt, int value) {
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out.push_back(fmt[i]);
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        const std::size_t n = integerConversion(fmt, i);
        if (n == 0) {
            out.push_back('%');
            continue;
        }
        // Rebuild the conversion for a long argument: flags, width, precision, then 'l'.
        std::string conversion(fmt.substr(i, n - 1));
        while (!conversion.empty() && (conversion.back() == 'l' || conversion.back() == 'h'))
            conversion.pop_back();
        conversion += 'l';
        conversion += fmt[i + n - 1];
        char number[64];
        std::snprintf(number, sizeof number, conversion.c_str(), static_cast<long>(value));
        out += number;
        i += n - 1;
    }
    return out;
}

// Puts the name in place of the first "%s" of the text ("%%" gives "%").
std::string formatWithName(std::string_view fmt, std::string_view name) {
    std::string out;
    bool used = false;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size()) {
            if (fmt[i + 1] == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
            if (fmt[i + 1] == 's' && !used) {
                out += nameForMessage(name);
                used = true;
                ++i;
                continue;
            }
        }
        out.push_back(fmt[i]);
    }
    return out;
}

}  // namespace

// The same strings are asked for over and over (every new document's item
// defaults and layer names): each is looked up once for as long as the
// resources stay as they are.
std::string editionString(int id) {
    ensureProgramResources();
    static std::mutex guard;
    static std::uint64_t cachedGeneration = ~std::uint64_t{0};
    static std::unordered_map<int, std::string> cache;
    const std::lock_guard<std::mutex> lock(guard);
    const std::uint64_t generation = desktop::resourceGeneration();
    if (generation != cachedGeneration) {
        cache.clear();
        cachedGeneration = generation;
    }
    const auto [at, added] = cache.try_emplace(id);
    if (added) at->second = lookUpEditionString(id);
    return at->second;
}

std::string messageBoxCaption() {
    const desktop::HWND frame = frameWindowHandle();
    const int length = frame ? desktop::GetWindowTextLength(frame) : 0;
    if (length <= 0) return std::string(kStandAloneName);
    std::string title(static_cast<std::size_t>(length) + 1, '\0');
    title.resize(static_cast<std::size_t>(desktop::GetWindowText(frame, title.data(), length + 1)));
    return title.empty() ? std::string(kStandAloneName) : title;
}

int pollAnswerOfKey(desktop::UINT vk) {
    switch (vk) {
    case desktop::VK_ESCAPE:
    case desktop::VK_CANCEL:
        return kPollCancel;
    case desktop::VK_LEFT:
        return kPollLeft;
    case desktop::VK_RIGHT:
        return kPollRight;
    case desktop::VK_UP:
        return kPollUp;
    case desktop::VK_DOWN:
        return kPollDown;
    default:
        return -1;
    }
}

int loadEditionString(int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    return copyOut(editionString(id), buffer, size);
}

void alertById(int id) {
    beepTimes(1);
    char text[256];
    loadEditionString(id, text, sizeof text);
    desktop::MessageBox(desktop::GetActiveWindow(), text, messageBoxCaption(), desktop::MB_OK);
}

int showMessageBox(int buttonSet, const char* text) {
    if (!text || !*text) return kAnswerNone;
    const int button = desktop::MessageBox(frameWindowHandle(), text, messageBoxCaption(),
                                           styleOfButtonSet(buttonSet) | desktop::MB_ICONEXCLAMATION);
    return answerOf(button);
}

int alertQuestion(int buttonSet, int id) {
    std::string text = editionString(id);
    if (id == 8009 || id == 8055) {
        char name[512];
        currentDocumentName(id == 8009 ? alertFrameServices.documentFileName : alertFrameServices.documentTitle,
                            name, sizeof name);
        text = formatWithName(text, name);
    }
    return showMessageBox(buttonSet, text.c_str());
}

int alertFormatted(int type, int id, int value) {
    const std::string text = formatWithInt(editionString(id), value);
    int style = desktop::MB_OK;
    switch (type) {
    case 0:
        style = desktop::MB_YESNOCANCEL;
        break;
    case 1:
        style = desktop::MB_YESNO;
        break;
    case 3:
        style = desktop::MB_OKCANCEL;
        break;
    default:
        break;
    }
    const int button = desktop::MessageBox(frameWindowHandle(), text, messageBoxCaption(),
                                           style | desktop::MB_ICONEXCLAMATION);
    switch (button) {
    case desktop::IDCANCEL:
        return kAnswerCancel;
    case desktop::IDYES:
        return kAnswerYes;
    case desktop::IDNO:
        return kAnswerNo;
    default:
        return kAnswerNone;  // OK answers 0 here
    }
}

std::string errorReportText(int kind, const char* message, const char* function, const char* file) {
    auto present = [](const char* s) { return s && *s; };
    if (!present(message) && !present(function) && !present(file)) return {};
    const char* kindName = kind == 0 ? "ERROR" : kind == 1 ? "WARNING" : kind == 2 ? "INFORMATION" : nullptr;
    struct Part {
        const char* label;
        const char* value;
    };
    const Part parts[] = {{"type:\t", kindName},
                          {"file:\t", file},
                          {"function:\t", function},
                          {"\nmessage:\t", message}};
    std::string text;
    bool pendingNewline = false;
    for (const Part& p : parts) {
        if (!present(p.value)) continue;
        if (pendingNewline) text += '\n';
        text += p.label;
        text += p.value;
        // Every part but the last one present ends with a newline, unless its
        // value already ends with one.
        pendingNewline = p.value[std::strlen(p.value) - 1] != '\n';
    }
    return text;
}

void showErrorReport(int kind, const char* message, const char* function, const char* file) {
    const std::string text = errorReportText(kind, message, function, file);
    if (!text.empty()) showMessageBox(2, text.c_str());
}

void beepTimes(int n) {
    if (n <= 0) return;
    desktop::Beep(700, static_cast<unsigned>(n) * 30);
}
