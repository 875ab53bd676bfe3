// Documents and scratch files of the benchmarks that build a document through
// the database and write files: a new document and its release, the path of a
// scratch file in TMPDIR (or /tmp) and the size of a written file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/layers.h"
#include "database/line_styles.h"

// A new empty document made current: its tables, default layers and line
// styles, operation serial 1.
inline DocumentRecord* newBenchDocument() {
    auto* doc = new DocumentRecord;
    currentDocument = doc;
    initDocumentDatabase();
    createDefaultLayers();
    createDefaultLineStyles();
    doc->currentSerial = 1;
    return doc;
}

inline void releaseBenchDocument(DocumentRecord* doc) {
    currentDocument = doc;
    releaseDocumentDatabase();
    currentDocument = nullptr;
    delete doc;
}

// "lumbrix-bench-" + name in the scratch folder.
inline std::string benchFilePath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/lumbrix-bench-" + name;
}

inline long benchFileSize(const std::string& path) {
    long size = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        size = std::ftell(f);
        std::fclose(f);
    }
    return size;
}
