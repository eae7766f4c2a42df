// A fuzzed package read as the command line reads a rider: its author census, then its story parts.
#include "engine/package/census.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::expect_only_refusals([&] {
        const engine::Package package = fuzz::package_of(data, size);
        engine::author_activity(package);
        engine::load_parts(package);
    });
    return 0;
}
