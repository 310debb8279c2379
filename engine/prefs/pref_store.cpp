/*
 * Puts typed getters and setters over the untyped read and write that a concrete store supplies,
 * with an in-memory store and the process-wide access point. A getter falls back to the caller's
 * default when the key is absent or holds another type, and the latter is logged through warnOnce.
 * Setters clear a key's remembered warnings before writing. PlayerPrefs keeps the current store
 * and a generation number that moves when the store is replaced.
 */
#include "engine/prefs/pref_store.hpp"

#include <cmath>

#include "engine/platform/log.hpp"

namespace zen {

const char* PrefStore::typeName(const Value& value) {
    switch (value.index()) {
        case 0: return "int";
        case 1: return "float";
        default: return "string";
    }
}

// Remembers the full message text per key, so two different complaints about one key both reach
// the log, while a repeat of either stays silent.
void PrefStore::warnOnce(std::string_view key, const std::string& message) {
    auto it = warned_.find(key);
    if (it == warned_.end()) it = warned_.emplace(std::string(key), std::set<std::string>{}).first;
    if (it->second.insert(message).second) log::warn("{}", message);
}

void PrefStore::forgetWarnings(std::string_view key) {
    if (warned_.empty()) return;
    const auto it = warned_.find(key);
    if (it != warned_.end()) warned_.erase(it);
}

void PrefStore::warnWrongType(std::string_view key, const Value& stored, Type wanted) {
    // Indexed by Type, so the order must follow that enum. Reading a stored 1.5f through getInt
    // says the key holds a float, not an int.
    static constexpr const char* kWanted[] = {"an int", "a float", "a string"};
    warnOnce(key, fmt::format("Preferences: key '{}' holds a {}, not {}; reading the default", key,
                              typeName(stored), kWanted[static_cast<int>(wanted)]));
}

int PrefStore::getInt(std::string_view key, int def) {
    const std::optional<Value> v = read(key);
    if (!v) return def;
    if (std::holds_alternative<std::int32_t>(*v)) return std::get<std::int32_t>(*v);
    warnWrongType(key, *v, Type::Int);
    return def;
}

float PrefStore::getFloat(std::string_view key, float def) {
    const std::optional<Value> v = read(key);
    if (!v) return def;
    if (std::holds_alternative<float>(*v)) return std::get<float>(*v);
    warnWrongType(key, *v, Type::Float);
    return def;
}

std::string PrefStore::getString(std::string_view key, std::string_view def) {
    std::optional<Value> v = read(key);
    if (!v) return std::string(def);
    // The optional is a local copy, so its string can be moved out without touching the store.
    if (std::holds_alternative<std::string>(*v)) return std::move(std::get<std::string>(*v));
    warnWrongType(key, *v, Type::String);
    return std::string(def);
}

void PrefStore::setInt(std::string_view key, int value) {
    forgetWarnings(key);
    // The index fixes the stored alternative outright and must agree with the cases in typeName.
    write(key, Value(std::in_place_index<0>, value));
}

void PrefStore::setFloat(std::string_view key, float value) {
    // Checked before forgetWarnings, so a refused write changes neither the value nor the
    // remembered warnings.
    if (std::isnan(value)) {
        log::warn("Preferences: refused to store NaN under key '{}'; it keeps its previous value", key);
        return;
    }
    forgetWarnings(key);
    write(key, Value(std::in_place_index<1>, value));
}

void PrefStore::setString(std::string_view key, std::string_view value) {
    forgetWarnings(key);
    write(key, Value(std::in_place_index<2>, std::string(value)));
}

// ---- MemoryPrefStore ----

std::optional<PrefStore::Value> MemoryPrefStore::read(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryPrefStore::write(std::string_view key, const Value& value) {
    // The lookup works on the string_view itself; a key string is built only for a new entry.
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
// A function-local static is built on first use, so code running during static initialisation can
// already reach the store.
std::shared_ptr<PrefStore>& currentStore() {
    static std::shared_ptr<PrefStore> store;
    return store;
}
std::uint64_t& storeGeneration() {
    static std::uint64_t generation = 1;
    return generation;
}
}  // namespace

void PlayerPrefs::setStore(std::shared_ptr<PrefStore> store) {
    currentStore() = std::move(store);
    // A null store counts as a change too; the next store() call then creates the memory store and
    // raises the number again, for example from 1 to 2 to 3.
    ++storeGeneration();
}

PrefStore& PlayerPrefs::store() {
    std::shared_ptr<PrefStore>& current = currentStore();
    if (!current) {
        current = std::make_shared<MemoryPrefStore>();
        ++storeGeneration();
    }
    return *current;
}

// Does not create a store. Call store() first, or the number read here may go up on the first
// access.
std::uint64_t PlayerPrefs::generation() { return storeGeneration(); }

}  // namespace zen
