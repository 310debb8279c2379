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

// Under the sanitizers, a run that opens a GL context ends with a 240-byte leak report whose stack holds
// only the sanitizer runtime and an unnamed driver module, nothing of ours. Such children run without leak
// detection; headless runs and every in-process test keep it.
inline std::string sanitizerEnvFor(const std::string& args) {
    if (args.find("--headless") != std::string::npos) return "";
    const char* asan = std::getenv("ASAN_OPTIONS");
    return " ASAN_OPTIONS=" + shellQuote(std::string(asan ? asan : "") + ":detect_leaks=0");
}

inline ProcessResult runZentra(const std::string& args, const std::string& env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy") {
    ProcessResult r;
    const std::string cmd =
        "env " + env + sanitizerEnvFor(args) + " " + shellQuote(zentraBinary()) + " " + args + " 2>&1";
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
