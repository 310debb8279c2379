/*
 * Parses the command line, then prints usage, runs a profile command or starts the game.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/profile_commands.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const zen::app::ParseResult parsed = zen::app::parseOptions(args);
    // Checked before help, so a parse error exits with 2 even if help was also requested.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "zentra: %s\n%s", parsed.error.c_str(), zen::app::usage().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", zen::app::usage().c_str());
        return 0;
    }
    if (zen::app::wantsProfileCommand(parsed.options)) return zen::app::runProfileCommand(parsed.options);
    return zen::app::run(parsed.options);
}
