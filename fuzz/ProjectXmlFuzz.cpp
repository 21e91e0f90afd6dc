// Any bytes as a project description, read as an open reads it: a damaged project is refused
// with its own exception, anything else opens.
#include "fuzz/ProjectInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::OpenProjectXml(data, size);
    return 0;
}
