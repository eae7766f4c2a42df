// The bare input and output work of a whole transfer, in its own process: what no transfer can go below.
//
// Run: transfer_floor RIDER MAIN OUT. Both packages are unzipped and their story parts parsed twice
// each, with the lifetimes a transfer gives them: the rider once on its own and freed (as the command
// line reads it to count its authors), then the rider and the main document kept for the whole run,
// then the main document a second time and freed (a reference to check the result against). The text of
// every paragraph of every tree is walked (visible_text of each w:p), and the kept main document is
// serialised and zipped to OUT (save_document). Time it as a whole process, with /usr/bin/time, beside
// the command-line transfer of the same pair: bench/run_transfer_bench.sh does both.
#include <exception>
#include <filesystem>
#include <iostream>

#include "engine/package/package.h"
#include "engine/package/text.h"
#include "engine/package/xml.h"

namespace {

// The characters of every paragraph's accept-all text, so the walk cannot be optimised away.
long long walk_paragraphs(const engine::PartsMap& parts) {
    long long characters = 0;
    for (const auto& [name, part] : parts)
        for (engine::Element paragraph : part.root().descendants(engine::w("p")))
            characters += engine::length_of(engine::visible_text(paragraph));
    return characters;
}

// Loads a package's story parts and walks them, then frees them again.
long long read_and_walk(const std::filesystem::path& path) { return walk_paragraphs(engine::load_parts(path)); }

}  // namespace

int main(int argc, char** argv) {
    engine::initialise_xml();  // before any thread parses
    if (argc != 4) {
        std::cerr << "Usage: " << argv[0] << " RIDER MAIN OUT\n";
        return 1;
    }
    const std::filesystem::path rider_path = argv[1];
    const std::filesystem::path main_path = argv[2];
    const std::filesystem::path out_path = argv[3];
    try {
        long long characters = read_and_walk(rider_path);
        const engine::PartsMap rider = engine::load_parts(rider_path);
        const engine::Package main_package = engine::Package::open(main_path);
        const engine::PartsMap main = engine::load_parts(main_package);
        characters += walk_paragraphs(rider) + walk_paragraphs(main);
        characters += read_and_walk(main_path);
        engine::save_document(main_package, out_path, main, engine::ExtraMap{});
        std::cout << "walked " << characters << " characters of paragraph text\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
