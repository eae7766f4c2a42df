// What the fuzz targets share: packages from fuzzed bytes, the fixed documents, a scratch folder, and a
// mutator that changes the entries inside a package rather than only its ZIP bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/package/package.h"

namespace fuzz {

// The fuzzed bytes as a package named "fuzzed.docx" in messages.
engine::Package package_of(const std::uint8_t* data, std::size_t size);
// The example documents of the project, read once.
const engine::Package& example_rider();
const engine::Package& example_main();
// A folder of this process's own for outputs, made on first use.
const std::filesystem::path& scratch();

// Runs one step on hostile input: a stop of the engine's own (a refusal worded for the user) is the
// expected end; anything else escaping is a finding, and ends the run as a crash.
void expect_only_refusals(const std::function<void()>& step);

}  // namespace fuzz
