// The frame-rate cap and the battery saver as the profile holds them: what a stored value means, and
// that a value this build does not know reads as the default instead of an odd cap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "engine/prefs/pref_store.hpp"
#include "game/misc/ComfortSettings.hpp"

using namespace zen;
using C = ComfortSettings;

namespace {

struct Profile {
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    Profile() { PlayerPrefs::setStore(store); }
    ~Profile() { PlayerPrefs::setStore(nullptr); }
};

using Stored = std::variant<std::monostate, int, float, std::string>;

void put(std::string_view key, const Stored& v) {
    if (const int* i = std::get_if<int>(&v)) PlayerPrefs::setInt(key, *i);
    if (const float* f = std::get_if<float>(&v)) PlayerPrefs::setFloat(key, *f);
    if (const std::string* s = std::get_if<std::string>(&v)) PlayerPrefs::setString(key, *s);
}

}  // namespace

TEST(ComfortSettings, StoredValuesGiveTheLoopItsCapAndScale) {
    struct Case {
        Stored cap, saver;
        int fps;
        float scale;
    };
    const Case cases[] = {
        {{}, {}, 60, 1.0f},                     // a fresh profile: 60 in a window, no saver
        {0, 0, 30, 1.0f},
        {1, 0, 60, 1.0f},
        {2, 0, 0, 1.0f},                        // unlimited
        {2, 1, 30, C::kBatterySaverRenderScale},  // the saver wins over any cap
        {0, 1, 30, C::kBatterySaverRenderScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fps " << c.fps);
        Profile p;
        put(C::kFrameRateCapKey, c.cap);
        put(C::kBatterySaverKey, c.saver);
        EXPECT_EQ(C::framesPerSecondCap(), c.fps);
        EXPECT_FLOAT_EQ(C::renderScaleFactor(), c.scale);
    }
}

TEST(ComfortSettings, AValueOutOfRangeOrOfAnotherTypeReadsAsTheDefault) {
    struct Case {
        std::string_view key;
        Stored value;
    };
    const Case cases[] = {
        {C::kFrameRateCapKey, -1},   {C::kFrameRateCapKey, 3},    {C::kFrameRateCapKey, 1000000},
        {C::kFrameRateCapKey, 0.0f}, {C::kFrameRateCapKey, std::string("0")},
        {C::kBatterySaverKey, -1},   {C::kBatterySaverKey, 2},    {C::kBatterySaverKey, 1.0f},
        {C::kBatterySaverKey, std::string("on")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " stored as alternative " << c.value.index());
        Profile p;
        put(c.key, c.value);
        EXPECT_EQ(C::GetFrameRateCap(), C::kDefaultFrameRateCap);
        EXPECT_FALSE(C::GetBatterySaver());
        EXPECT_EQ(C::framesPerSecondCap(), 60);
        EXPECT_FLOAT_EQ(C::renderScaleFactor(), 1.0f);
        // Reading never rewrites what is stored: a newer build's value survives this one.
        EXPECT_TRUE(PlayerPrefs::hasKey(c.key));
    }
}

TEST(ComfortSettings, SettersStoreKnownValuesAndRefuseOthers) {
    Profile p;
    C::SetFrameRateCap(C::Cap30);
    C::SetBatterySaver(true);
    EXPECT_EQ(PlayerPrefs::getInt(C::kFrameRateCapKey, -9), 0);
    EXPECT_EQ(PlayerPrefs::getInt(C::kBatterySaverKey, -9), 1);
    C::SetFrameRateCap(7);
    EXPECT_EQ(C::GetFrameRateCap(), C::Cap30);
    C::SetBatterySaver(false);
    EXPECT_EQ(C::framesPerSecondCap(), 30);
}
