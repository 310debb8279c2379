#pragma once
// What the crash-test writer writes: write number `seq` goes to one key with one value, both worked out
// from `seq` alone, so the test that kills the writer can tell exactly which values a key may hold.
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/prefs/pref_store.hpp"

namespace zen::test::writer_plan {

enum class Kind { Int, Float, String, Long };

struct Key {
    const char* name;
    Kind kind;
};

// A mix of the profile's own keys and one long value that spans several database pages, so a write cut
// short in the middle of a page chain would show as a value that is not any value ever written.
inline constexpr Key kKeys[] = {
    {"Cash", Kind::Int},
    {"PlayerName", Kind::String},
    {"Volume", Kind::Float},
    {"LastChestOpen", Kind::String},
    {"Energy", Kind::Int},
    {"Replay", Kind::Long},
};
inline constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);

inline const Key& keyOf(std::uint64_t seq) { return kKeys[seq % kKeyCount]; }

inline std::string textOf(std::uint64_t seq) {
    if (keyOf(seq).kind != Kind::Long) return fmt::format("v{}", seq);
    // 4 to 12 KiB, with the number at both ends and all through the middle.
    const std::string unit = fmt::format("<{}>", seq);
    std::string out(4096 + (seq % 3) * 4096, ' ');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = unit[i % unit.size()];
    return out;
}

// Seqs stay far below 2^24, where every whole number is an exact float.
inline float floatOf(std::uint64_t seq) { return static_cast<float>(seq) + 0.5f; }

inline void write(PrefStore& store, std::uint64_t seq) {
    const Key& key = keyOf(seq);
    switch (key.kind) {
        case Kind::Int: store.setInt(key.name, static_cast<int>(seq)); break;
        case Kind::Float: store.setFloat(key.name, floatOf(seq)); break;
        case Kind::String:
        case Kind::Long: store.setString(key.name, textOf(seq)); break;
    }
}

// Whether the store holds exactly what write `seq` put under its key.
inline bool holds(PrefStore& store, std::uint64_t seq) {
    const Key& key = keyOf(seq);
    switch (key.kind) {
        case Kind::Int: return store.getInt(key.name, -1) == static_cast<int>(seq);
        case Kind::Float: return store.getFloat(key.name, -1.0f) == floatOf(seq);
        case Kind::String:
        case Kind::Long: return store.getString(key.name, "") == textOf(seq);
    }
    return false;
}

}  // namespace zen::test::writer_plan
