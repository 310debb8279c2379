#pragma once
// A multicast event, the engine's equivalent of a button's click list.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zen {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    // A copy gets listeners of its own, as copies of the callables.
    Event(const Event& other) : nextId_(other.nextId_) { copyFrom(other); }
    Event& operator=(const Event& other) {
        if (this != &other) {
            listeners_.clear();
            nextId_ = other.nextId_;
            copyFrom(other);
        }
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    int addListener(Listener fn) {
        listeners_.push_back({nextId_, std::make_shared<const Listener>(std::move(fn))});
        return nextId_++;
    }
    void removeListener(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void removeAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Listeners added or removed by a listener take effect on the next invoke. The listeners of this
    // invoke are held on a stack shared by every event of this signature (an invoke inside a listener
    // stacks its own above), so a listener may remove itself or even destroy the event, and invoking
    // allocates nothing once the stack has grown.
    void invoke(Args... args) const {
        if (listeners_.empty()) return;
        std::vector<std::shared_ptr<const Listener>>& stack = invokeStack();
        const size_t begin = stack.size();
        for (const Entry& e : listeners_) stack.push_back(e.fn);
        const size_t end = stack.size();
        struct Unwind {
            std::vector<std::shared_ptr<const Listener>>& stack;
            size_t begin;
            ~Unwind() { stack.resize(begin); }
        } unwind{stack, begin};
        // By index: a listener's own invoke may grow (and move) the stack.
        // The listener itself stays where it is, kept alive by its entry until this invoke unwinds.
        for (size_t i = begin; i < end; ++i) {
            const Listener* fn = stack[i].get();
            (*fn)(args...);
        }
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<const Listener> fn;
    };
    void copyFrom(const Event& other) {
        listeners_.reserve(other.listeners_.size());
        for (const Entry& e : other.listeners_) listeners_.push_back({e.id, std::make_shared<const Listener>(*e.fn)});
    }
    static std::vector<std::shared_ptr<const Listener>>& invokeStack() {
        thread_local std::vector<std::shared_ptr<const Listener>> stack;
        return stack;
    }
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace zen
