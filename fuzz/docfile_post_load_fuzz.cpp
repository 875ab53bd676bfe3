// Feeds arbitrary bytes to the document reader as a whole document file and,
// when its records read, runs the post-load pass on what they left: the
// conversions of older file versions, the layer merge and, where the file
// asks for them, the surface and contour rebuilds.  The document is set up
// once; each input is read into an empty one.  Every input must end the
// read without a crash, a leak or a hang, and leave a document that can be
// released.
#include "fuzz_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpFuzzDocument();
    readFuzzInput(data, size, true);
    renewFuzzDocument();
    return 0;
}
