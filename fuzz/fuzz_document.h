// What the fuzz targets that read into a document share: one document for
// the whole run, made new again after every input, and the input handed to
// the reader as a file in memory.
#pragma once

#include <cstddef>
#include <cstdint>

// Sets up, on the first call only, the program's resources and the run's
// document (its tables, default layers and line styles), and makes it the
// current document.
void setUpFuzzDocument();
// Writes the input to the run's own file, a file in memory that any reader
// opens by the path returned (nullptr when the write failed).
const char* writeFuzzInputFile(const std::uint8_t* data, std::size_t size);
// Writes the input to the run's own file and reads it into the current
// document: the records only, or with the post-load pass after them.  The
// reader takes the file as it takes any document file.  Returns what the
// read returned.
bool readFuzzInput(const std::uint8_t* data, std::size_t size, bool postLoad);
// Writes the input to the run's own file and reads it as a terrain-model
// file (its SITE stream with the post-load pass, then its parameters).
bool readFuzzPart(const std::uint8_t* data, std::size_t size);
// Makes the current document a new, empty one again; its terrain model is
// made new (in place, keeping its stores' storage) only when the last input
// reached it (a terrain-model record, the post-load pass's surface or
// contour rebuild, or an elevation offset), and a table only when it is no
// longer as new.
void renewFuzzDocument();
