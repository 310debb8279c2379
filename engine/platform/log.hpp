#pragma once
// The engine's log. Every subsystem writes here; tests capture the lines to check what was said.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace zen::log {

enum class Level { Debug, Info, Warning, Error };

void write(Level level, std::string_view message);

// Lines below this level are dropped (the capture still sees them). Default: Info.
void setThreshold(Level level);
// Silences the standard error echo (tests that expect many lines keep the output readable).
void setEcho(bool on);

template <class... Args> void debug(fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Debug, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args> void info(fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args> void warn(fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args> void error(fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Error, fmt::format(f, std::forward<Args>(args)...));
}

struct Line {
    Level level;
    std::string text;
};

// While a Capture lives, every line written is also kept in it. Captures nest; each sees all lines.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    int count(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    friend void write(Level, std::string_view);
    std::vector<Line> lines_;
};

}  // namespace zen::log
