// Feeds arbitrary bytes to the document reader as a whole document file and
// reads its records only; bytes that open with a byte-order mark ("WW" or
// "MM") go to the terrain-model reader instead: the post-load pass, with its surface and contour
// rebuilds, has a target of its own (docfile_post_load_fuzz).  The document
// is set up once; each input is read into an empty one.  Every input must
// end the read (success or failure) without a crash, a leak or a hang, and
// leave a document that can be released.
#include "fuzz_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpFuzzDocument();
    const bool part = size >= 2 && data[0] == data[1] && (data[0] == 'W' || data[0] == 'M');
    if (part)
        readFuzzPart(data, size);
    else
        readFuzzInput(data, size, false);
    renewFuzzDocument();
    return 0;
}
