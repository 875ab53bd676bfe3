/*
 * Turns a string-table text into a finished import message in a single left-to-right pass, then
 * shows it in a message box.
 */
#include "io/import_messages.h"

#include <cstring>

#include "platform/alerts.h"
#include "platform/message_texts.h"

namespace {

constexpr int kButtonsOk = 2;
constexpr int kStringBuffer = 1024;

}  // namespace

std::string fileNameOfPath(const char* path) {
    // A std::string cannot be built from a null pointer, so null gives an empty name.
    if (!path) return {};
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string importMessageText(int id, const std::string& name, std::initializer_list<long long> numbers,
                              std::initializer_list<std::string> words) {
    char buffer[kStringBuffer];
    loadEditionString(id, buffer, kStringBuffer);
    std::string out;
    const long long* next = numbers.begin();
    const std::string* word = words.begin();
    bool nameDone = false;
    // Replacements go straight to out and are not scanned again, so a "%d" inside a file name
    // stays literal.
    for (const char* c = buffer; *c; ++c) {
        if (c[0] == '%' && c[1] == 's' && !nameDone) {
            out += nameForMessage(name);
            nameDone = true;
            ++c;
        } else if (c[0] == '%' && c[1] == 's' && word != words.end()) {
            out += *word++;
            ++c;
        } else if (c[0] == '%' && c[1] == 'd' && next != numbers.end()) {
            out += std::to_string(*next++);
            ++c;
        } else {
            // A placeholder with no value left is copied unchanged: "%d of %d" with {5} gives "5
            // of %d". Surplus numbers are ignored, so callers may pass a fixed four.
            out += *c;
        }
    }
    return out;
}

void alertImportProblem(int id, const std::string& name, std::initializer_list<long long> numbers,
                        std::initializer_list<std::string> words) {
    showMessageBox(kButtonsOk, importMessageText(id, name, numbers, words).c_str());
}
