// A fuzzed document renamed: its first author (in the census's order) becomes another name.
#include "engine/rename/rename.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::expect_only_refusals([&] {
        const engine::Package input = fuzz::package_of(data, size);
        const std::map<std::string, int> authors = engine::document_authors(input);
        const std::string old_name = authors.empty() ? "Unknown" : authors.begin()->first;
        engine::rename_authors(input, fuzz::scratch() / "renamed.docx", {old_name}, "Ann Example", std::string("AE"));
    });
    return 0;
}
