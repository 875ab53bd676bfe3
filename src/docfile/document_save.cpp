#include "docfile/document_save.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "database/document_record.h"
#include "docfile/record_stream.h"
#include "platform/file_object.h"

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The permissions the saved file gets: those of the file it replaces, or
// what a newly created file would get.
mode_t savedFileMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The unique temporary name beside `path`; empty when none could be made.
std::string makeTemporaryBeside(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = folderOf(path) + "/." + base + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return {};
    ::fchmod(fd, savedFileMode(path));
    ::close(fd);
    return name;
}

// Makes the rename itself durable.
void syncFolder(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Pass 2 into the open global file, flushed to the disk; the bytes written.
bool writeStreamToOpenFile(Handle block, bool quiet, std::int32_t& written) {
    int counter = 0;
    written = 0;
    const bool ok = writeSiteModel(0, block, 0, 0, 1, &counter, &written, quiet);
    return globalFile().flushToDisk() && ok;
}

}  // namespace

DocumentSaveResult saveDocumentFile(const char* path, bool quiet) {
    if (!path || !*path || !currentDocument) return DocumentSaveResult::CannotCreate;
    const std::string target(path);
    const std::string temporary = makeTemporaryBeside(target);
    if (temporary.empty()) return DocumentSaveResult::CannotCreate;
    if (openFile(temporary.c_str(), -1, nullptr, false) != 0) {
        std::remove(temporary.c_str());
        return DocumentSaveResult::CannotCreate;
    }

    prepareOwnerStrings();
    Handle block = newHandle(kStreamBlockSize);
    int counter = 0;
    std::int32_t counted = 0;
    std::int32_t written = 0;
    bool ok = serializeSiteModel(block, 0, 0, 1, &counter, &counted, quiet);
    ok = ok && writeStreamToOpenFile(block, quiet, written);
    closeFile();
    disposeHandle(block);
    releaseOwnerStrings();

    ok = ok && counted == written && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        return DocumentSaveResult::WriteFailed;
    }
    syncFolder(target);
    return DocumentSaveResult::Saved;
}
