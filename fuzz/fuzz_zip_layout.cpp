// A mod archive built from a description (tools/zip_layout.h): the input is a plan of entries, their
// names drawn from what the game reads, their methods, sizes, claims, shared data, attributes and
// zip64 fields a few bytes each, so that mutations change the archive's structure rather than break
// its directory. zip_forge writes the archive, which is then mounted and read as fuzz_mod reads its
// input (mod_support.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "mod_support.h"
#include "tools/zip_layout.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::mod_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string archive = zipforge::build(ziplayout::plan_archive(ziplayout::plan_read(data, size)));
    vekfuzz::mod_read(reinterpret_cast<const uint8_t *>(archive.data()), archive.size());
    return 0;
}
