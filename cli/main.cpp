// The command line's entry point.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "engine/package/platform.h"
#include "engine/package/xml.h"

namespace {

int run_main(const std::vector<std::string>& arguments) {
    engine::initialise_xml();  // before any thread parses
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
