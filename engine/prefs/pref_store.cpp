#include "engine/prefs/pref_store.hpp"

#include <cmath>

#include "engine/platform/log.hpp"

namespace zen {

int PrefStore::getInt(std::string_view key, int def) {
    const std::optional<Value> v = read(key);
    if (v && std::holds_alternative<std::int32_t>(*v)) return std::get<std::int32_t>(*v);
    return def;
}

float PrefStore::getFloat(std::string_view key, float def) {
    const std::optional<Value> v = read(key);
    if (v && std::holds_alternative<float>(*v)) return std::get<float>(*v);
    return def;
}

std::string PrefStore::getString(std::string_view key, std::string_view def) {
    std::optional<Value> v = read(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::move(std::get<std::string>(*v));
    return std::string(def);
}

void PrefStore::setInt(std::string_view key, int value) { write(key, Value(std::in_place_index<0>, value)); }

void PrefStore::setFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        log::warn("Preferences: refused to store NaN under key '{}'; it keeps its previous value", key);
        return;
    }
    write(key, Value(std::in_place_index<1>, value));
}

void PrefStore::setString(std::string_view key, std::string_view value) {
    write(key, Value(std::in_place_index<2>, std::string(value)));
}

// ---- MemoryPrefStore ----

std::optional<PrefStore::Value> MemoryPrefStore::read(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryPrefStore::write(std::string_view key, const Value& value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
}

bool MemoryPrefStore::hasKey(std::string_view key) { return values_.find(key) != values_.end(); }

void MemoryPrefStore::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MemoryPrefStore::deleteAll() { values_.clear(); }

std::vector<std::string> MemoryPrefStore::keys() {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
}

// ---- PlayerPrefs ----

namespace {
std::shared_ptr<PrefStore>& currentStore() {
    static std::shared_ptr<PrefStore> store;
    return store;
}
}  // namespace

void PlayerPrefs::setStore(std::shared_ptr<PrefStore> store) { currentStore() = std::move(store); }

PrefStore& PlayerPrefs::store() {
    std::shared_ptr<PrefStore>& current = currentStore();
    if (!current) current = std::make_shared<MemoryPrefStore>();
    return *current;
}

}  // namespace zen
