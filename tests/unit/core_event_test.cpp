// A multicast event: who hears an invoke when listeners change the list, invoke again, or destroy the
// event while it is being invoked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/event.hpp"

namespace zen {
namespace {

TEST(Event, ChangesMadeByAListenerApplyFromTheNextInvoke) {
    Event<int> e;
    std::vector<std::string> heard;
    int second = 0, added = 0;
    const int first = e.addListener([&](int n) {
        heard.push_back("first " + std::to_string(n));
        if (n != 1) return;
        e.removeListener(first);   // itself
        e.removeListener(second);  // one still to come in this invoke
        added = e.addListener([&](int m) { heard.push_back("added " + std::to_string(m)); });
    });
    second = e.addListener([&](int n) { heard.push_back("second " + std::to_string(n)); });
    EXPECT_EQ(e.listenerCount(), 2);

    e.invoke(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1"}));
    EXPECT_EQ(e.listenerCount(), 1);

    e.invoke(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "added 2"}));
    e.removeListener(added);
    e.invoke(3);
    EXPECT_EQ(heard.size(), 3u);
}

TEST(Event, AnInvokeInsideAListenerAndTheEventDestroyedByOne) {
    // Nested: the inner invoke hears the list as it is then; the outer one carries on with its own.
    Event<int> e;
    std::vector<int> heard;
    e.addListener([&](int n) {
        heard.push_back(n);
        if (n == 1) {
            e.addListener([&](int m) { heard.push_back(100 + m); });
            e.invoke(2);
        }
    });
    e.addListener([&](int n) { heard.push_back(10 + n); });
    e.invoke(1);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 12, 102, 11}));

    // A listener that drops the object owning the event: the rest of the invoke still runs safely.
    auto owned = std::make_unique<Event<>>();
    int calls = 0;
    owned->addListener([&] {
        ++calls;
        owned.reset();
    });
    owned->addListener([&] { ++calls; });
    owned->invoke();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(owned, nullptr);

    // A copy has listeners of its own: a stateful listener counts apart in each.
    Event<> original;
    std::vector<int> counts;
    original.addListener([n = 0, &counts]() mutable { counts.push_back(++n); });
    Event<> copy = original;
    original.invoke();
    original.invoke();
    copy.invoke();
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
}

}  // namespace
}  // namespace zen
