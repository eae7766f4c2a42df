// The example rider carried into a fuzzed main document, every author selected.
#include "engine/package/census.h"
#include "engine/transfer/driver.h"
#include "fuzz/fuzz_support.h"

// Collects the example rider's authors, derives two options from the input's length, and runs the
// transfer with the engine's refusals tolerated.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::expect_only_refusals([&] {
        const engine::Package main = fuzz::package_of(data, size);
        std::set<std::string> authors;
        for (const auto& [author, activity] : engine::author_activity(fuzz::example_rider())) authors.insert(author);
        engine::TransferOptions options;
        // The two lowest bits of the length decide: size 5 cleans lists only, size 6 keeps
        // formatting only.
        options.clean_lists = (size & 1) != 0;
        options.keep_rider_formatting = (size & 2) != 0;
        engine::transfer_documents(fuzz::example_rider(), main, fuzz::scratch() / "out.docx", authors, options);
    });
    return 0;
}
