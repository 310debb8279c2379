#pragma once
// Runs the zentra binary that ctest names in ZENTRA_BINARY and collects its exit status and output.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace zen::test {

struct ProcessResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

inline std::string zentraBinary() {
    const char* path = std::getenv("ZENTRA_BINARY");
    return path ? path : "";
}

inline std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline ProcessResult runZentra(const std::string& args, const std::string& env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy") {
    ProcessResult r;
    const std::string cmd = "env " + env + " " + shellQuote(zentraBinary()) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

}  // namespace zen::test
