#pragma once
// A component that writes every hook it receives into a shared journal, for lifecycle tests.
#include <string>
#include <vector>

#include "engine/core/engine.hpp"

namespace zen::test {

struct Journal {
    std::vector<std::string> lines;
    int count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines) n += l == line;
        return n;
    }
    bool has(const std::string& line) const { return count(line) > 0; }
};

class Probe : public Component {
public:
    Journal* journal = nullptr;
    std::string label = "probe";
    std::function<void(Probe&)> onUpdate;

protected:
    void note(const char* hook) {
        if (journal) journal->lines.push_back(label + "." + hook);
    }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void start() override { note("start"); }
    void update() override {
        note("update");
        if (onUpdate) onUpdate(*this);
    }
    void onDestroy() override { note("destroy"); }
};

// Steps a world at a fixed 60 Hz.
inline void run(World& world, int frames, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) world.step(dt);
}

}  // namespace zen::test
