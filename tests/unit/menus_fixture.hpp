#pragma once
// What the menu tests share: a world with headless services, a hand-set clock and a fresh profile store
// that remembers the order of its writes, and stand-ins for the scenes the menus load.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/platform/clock.hpp"
#include "engine/platform/services.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "support/probe.hpp"

namespace zen::test {

class RecordingStore final : public PrefStore {
public:
    using Values = std::map<std::string, Value>;
    std::vector<std::string> writes;
    std::vector<Type> writeTypes;  // the type of each of `writes`
    std::vector<std::string> deletes;

    // Every value as it stands, to compare two moments of a run.
    const Values& values() const { return values_; }

    bool hasKey(std::string_view key) override { return values_.count(std::string(key)) > 0; }
    void deleteKey(std::string_view key) override {
        deletes.emplace_back(key);
        values_.erase(std::string(key));
    }
    void deleteAll() override {
        deletes.emplace_back("*");
        values_.clear();
    }
    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        for (const auto& [k, v] : values_) out.push_back(k);
        return out;
    }

protected:
    std::optional<Value> read(std::string_view key) override {
        const auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void write(std::string_view key, const Value& value) override {
        writes.emplace_back(key);
        writeTypes.push_back(static_cast<Type>(value.index()));
        values_[std::string(key)] = value;
    }

private:
    Values values_;
};

inline constexpr uint64_t kLaunchTicks = 638'000'000'000'000'000ULL;  // a day in 2022

struct MenusWorld {
    std::shared_ptr<HeadlessServices> app = std::make_shared<HeadlessServices>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kLaunchTicks);
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    World world;

    MenusWorld() {
        world.setApp(app);
        world.setClock(clock);
        PlayerPrefs::setStore(store);
    }
    ~MenusWorld() { PlayerPrefs::setStore(nullptr); }

    // A scene with one marker object, so a test can see which scene is active.
    void standIn(const std::string& name, int index) {
        world.registerScene({name, index, {[name](Scene& s) { s.createObject(name + " marker"); }}});
    }
    bool sceneIs(std::string_view name) { return world.activeScene().name() == name; }
    void frames(int n) { run(world, n); }
    // Runs whole frames until `seconds` of game time have passed.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
};

// Objects for a screen under construction: fields are set before Awake runs.
inline GameObject& object(World& w, const std::string& name, GameObject* parent = nullptr) {
    return w.createObject(name, parent ? &parent->transform() : nullptr);
}
inline Text& textObject(World& w, const std::string& name, GameObject* parent = nullptr) {
    return object(w, name, parent).addComponent<Text>();
}
inline Image& imageObject(World& w, const std::string& name, GameObject* parent = nullptr) {
    return object(w, name, parent).addComponent<Image>();
}

}  // namespace zen::test
