/*
 * Steps over a nested record: a peek confirms that an expected type stands next, then the head
 * gives the length to skip.
 */
#include "docfile/nested_skip.h"

#include <vector>

#include "docfile/stream_reader.h"

bool skipNestedRecord(std::int32_t file, Handle buffer, std::initializer_list<std::int16_t> types) {
    std::vector<std::int16_t> list(types);
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, static_cast<int>(list.size()), list.data(), found)) return false;
    RecordHead head;
    Handle headBuffer = newHandle(8);
    const bool ok = readRecordHeader(file, headBuffer, head);
    disposeHandle(headBuffer);
    // A length under 8 could not even cover the head.
    return ok && head.length >= 8 && skipRecord(file, head.length);
}
