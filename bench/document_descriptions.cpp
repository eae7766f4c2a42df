// The two descriptions the desktop application shows when a document is chosen, each made as the
// window's reading task makes it, in a process of its own: bench/run_transfer_bench.sh times them
// beside the transfer's floor.
//
// Run: document_descriptions main|rider PATH
#include <any>
#include <exception>
#include <iostream>
#include <string>

#include "app/transfer_tasks.h"
#include "engine/package/xml.h"

int main(int argc, char** argv) {
    engine::initialise_xml();
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "main" && kind != "rider") {
        std::cerr << "Usage: " << argv[0] << " main|rider PATH\n";
        return 1;
    }
    try {
        if (kind == "main") {
            const app::Event event = app::read_main(argv[2]);
            std::cout << std::any_cast<const app::MainInfo&>(event.payload).description << '\n';
        } else {
            const app::Event event = app::read_rider(argv[2]);
            for (const auto& [author, count] : std::any_cast<const app::RiderInfo&>(event.payload).counts)
                std::cout << author << "  (" << count << ")\n";
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
