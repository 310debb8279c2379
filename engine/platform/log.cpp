/*
 * Hands a message to the live captures and, when level and echo allow, to standard error. Captures
 * register themselves on construction and leave on destruction, so the global list holds raw
 * pointers it does not own.
 */
#include "engine/platform/log.hpp"

#include <algorithm>
#include <cstdio>

namespace zen::log {
namespace {
Level g_threshold = Level::Info;
bool g_echo = true;
std::vector<Capture*> g_captures;

const char* prefix(Level level) {
    switch (level) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "?";
}
}  // namespace

void setThreshold(Level level) { g_threshold = level; }
void setEcho(bool on) { g_echo = on; }

void write(Level level, std::string_view message) {
    for (Capture* capture : g_captures) capture->lines_.push_back({level, std::string(message)});
    if (g_echo && level >= g_threshold) {
        // A string_view need not end in a null byte, so its length goes along.
        std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(message.size()), message.data());
    }
}

Capture::Capture() { g_captures.push_back(this); }
Capture::~Capture() { g_captures.erase(std::remove(g_captures.begin(), g_captures.end(), this), g_captures.end()); }

bool Capture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts lines, not occurrences: one line holding the fragment twice adds 1.
int Capture::count(std::string_view fragment) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const Line& l) { return l.text.find(fragment) != std::string::npos; }));
}

}  // namespace zen::log
