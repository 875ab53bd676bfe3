// Helpers the per-type readers share.
#pragma once

#include <cstdint>

#include "records/record_codec.h"
#include "docfile/stream_reader.h"

// Makes the record buffer hold n bytes, reads the n bytes of the record (and
// their fill) into it and returns a reader over them in the stream's byte
// order; a failed reader when the buffer or the read fails.
inline RecordReader readRecordInto(std::int32_t file, Handle buffer, std::int32_t n) {
    if (!prepareRecordBuffer(buffer, n) || !readRecordData(file, n, buffer)) {
        RecordReader failed(nullptr, 0, streamByteOrder());
        failed.fail();
        return failed;
    }
    return RecordReader(static_cast<const std::uint8_t*>(buffer->data), static_cast<std::size_t>(n),
                        streamByteOrder());
}
