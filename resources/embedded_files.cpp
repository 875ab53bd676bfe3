/*
 * Looks a path up by walking the table until an entry's path is null.
 */
#include "resources/embedded_files.h"

namespace resources {

const EmbeddedFile* findEmbeddedFile(std::string_view path) {
    for (const EmbeddedFile* f = kEmbeddedFiles; f->path; ++f)
        if (path == f->path) return f;
    return nullptr;
}

}  // namespace resources
