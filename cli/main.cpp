// The command line's entry point.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "engine/package/xml.h"

int main(int argc, char** argv) {
    engine::initialise_xml();  // before any thread parses
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return cli::run_command(arguments, std::cin, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
