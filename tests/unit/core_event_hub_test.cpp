// The world's typed messages: who hears a publish, and when a subscription ends.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/event_hub.hpp"

namespace zen {
namespace {

struct Ping {
    int n;
};
struct Other {};

TEST(EventHub, SubscribersOfATypeHearItsPublishesUntilTheirSubscriptionEnds) {
    EventHub hub;
    std::vector<int> heard;
    std::optional<EventHub::Subscription> a = hub.subscribe<Ping>([&](const Ping& p) { heard.push_back(p.n); });
    EventHub::Subscription b = hub.subscribe<Ping>([&](const Ping& p) { heard.push_back(10 * p.n); });
    int others = 0;
    EventHub::Subscription c = hub.subscribe<Other>([&](const Other&) { ++others; });
    hub.publish(Ping{1});
    EXPECT_EQ(heard, (std::vector<int>{1, 10}));
    EXPECT_EQ(others, 0);
    a.reset();  // destroyed: heard no more
    hub.publish(Ping{2});
    EXPECT_EQ(heard, (std::vector<int>{1, 10, 20}));
    EventHub::Subscription moved = std::move(b);  // a move keeps it alive
    hub.publish(Ping{3});
    EXPECT_EQ(heard.back(), 30);
    moved.reset();
    hub.publish(Ping{4});
    EXPECT_EQ(heard.size(), 4u);  // nobody is left to hear the fourth
    EXPECT_EQ(hub.subscriberCount<Ping>(), 0);
}

TEST(EventHub, ChangesMadeDuringAPublishApplyFromTheNextAndASubscriptionMayOutliveItsHub) {
    EventHub::Subscription late;
    EventHub::Subscription survivor;
    {
        EventHub hub;
        int lateHeard = 0, nested = 0;
        EventHub::Subscription first = hub.subscribe<Ping>([&](const Ping& p) {
            if (p.n == 1) late = hub.subscribe<Ping>([&](const Ping&) { ++lateHeard; });
            if (p.n == 1) hub.publish(Ping{2});  // a publish from inside a subscriber reaches everyone
            if (p.n == 2) ++nested;
        });
        hub.publish(Ping{1});
        EXPECT_EQ(nested, 1);
        EXPECT_EQ(lateHeard, 1);  // subscribed before the nested publish began
        hub.publish(Ping{3});
        EXPECT_EQ(lateHeard, 2);
        survivor = hub.subscribe<Other>([](const Other&) {});
        EXPECT_TRUE(survivor.active());
    }
    EXPECT_FALSE(survivor.active());
    late.reset();  // the hub is gone: ending it is harmless
    survivor.reset();
}

}  // namespace
}  // namespace zen
