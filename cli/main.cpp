// The command line's entry point.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#ifdef CORVALEN_MIMALLOC
#include <mimalloc.h>
#endif

#include "cli/options.h"
#include "cli/run.h"
#include "engine/package/platform.h"
#include "engine/package/xml.h"

namespace {

int run_main(const std::vector<std::string>& arguments) {
    engine::initialise_xml();  // before any thread parses
    // The process ends after its one run: its trees go back to the system with it.
    engine::keep_documents_until_exit();
#ifdef CORVALEN_MIMALLOC
    // Linked ahead of the C library, mimalloc serves every allocation, libxml2's trees included.
    // Pages a stage has freed go back to the system at once rather than after a delay, by when the
    // next stage has already taken fresh ones: the rider's markup shed while it is parsed, and its
    // trees once they are done with, would otherwise be counted twice at the run's peak.
    mi_option_set_default(mi_option_decommit_delay, 0);
    const int version = mi_version();
    cli::set_allocator_name("mimalloc " + std::to_string(version / 100) + "." + std::to_string(version / 10 % 10) + "." +
                            std::to_string(version % 10));
#endif
    try {
        return cli::run_command(arguments, std::cin, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}

}  // namespace

#ifdef _WIN32
// main() would get the arguments in the ANSI code page, which cannot hold every file name.
int wmain(int argc, wchar_t** argv) {
    engine::use_utf8_console();
    return run_main(engine::utf8_arguments(argc, argv));
}
#else
int main(int argc, char** argv) { return run_main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
