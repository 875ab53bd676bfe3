#include "platform/log_entry.h"

#include "platform/alerts.h"

namespace {

bool present(const char* s) { return s && *s; }

const char* kindName(int kind) {
    switch (kind) {
    case kLogError:
        return "ERROR";
    case kLogWarning:
        return "WARNING";
    case kLogInformation:
        return "INFORMATION";
    default:
        return nullptr;
    }
}

}  // namespace

std::string logEntryText(int kind, const char* message, const char* function, const char* file) {
    struct Part {
        const char* label;
        const char* value;
    };
    const Part parts[] = {{"type:\t", kindName(kind)},
                          {"file:\t", file},
                          {"function:\t", function},
                          {"\nmessage:\t", message}};
    std::string text;
    for (const Part& p : parts) {
        if (!present(p.value)) continue;
        // The break that ends the previous part goes in only when another
        // part follows it.
        if (!text.empty()) text += '\n';
        text += p.label;
        text += p.value;
    }
    return text;
}

void WriteLogEntry(int kind, const char* message, const char* function, const char* file) {
    const std::string text = logEntryText(kind, message, function, file);
    // Button set 2: OK alone, with the warning icon and an empty caption.
    if (!text.empty()) showMessageBox(2, text.c_str());
}
