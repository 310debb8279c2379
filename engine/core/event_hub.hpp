#pragma once
// Typed messages within one world. A part that must tell others something publishes a value of a type of its
// own; whoever cares subscribes to that type. Neither knows the other, so a lower part of the game can tell a
// higher one without including it.
//
//   struct Died { Ref<GameObject> victim; };
//   EventHub::Subscription sub = world.events().subscribe<Died>([](const Died& d) { ... });
//   world.events().publish(Died{victim});
//
// A Subscription ends when it is destroyed or reset (keep it as a member of the component that listens); it
// may outlive the hub. Subscribers added or ended during a publish take effect from the next publish.
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zen {

class EventHub {
    struct ChannelBase {
        virtual ~ChannelBase() = default;
        virtual void remove(int id) = 0;
    };
    template <class T>
    struct Channel final : ChannelBase {
        struct Entry {
            int id;
            std::function<void(const T&)> fn;
        };
        std::vector<Entry> entries;
        std::vector<Entry> scratch;  // a publish walks this copy; kept to avoid allocating per publish
        int depth = 0;
        void remove(int id) override {
            std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
        }
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& o) noexcept : channel_(std::move(o.channel_)), id_(std::exchange(o.id_, 0)) {}
        Subscription& operator=(Subscription&& o) noexcept {
            if (this != &o) {
                reset();
                channel_ = std::move(o.channel_);
                id_ = std::exchange(o.id_, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset() {
            if (auto c = channel_.lock(); c && id_) c->remove(id_);
            channel_.reset();
            id_ = 0;
        }
        bool active() const { return id_ != 0 && !channel_.expired(); }

    private:
        friend class EventHub;
        Subscription(std::weak_ptr<ChannelBase> c, int id) : channel_(std::move(c)), id_(id) {}
        std::weak_ptr<ChannelBase> channel_;
        int id_ = 0;
    };

    template <class T>
    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> fn) {
        auto& ch = channel<T>();
        const int id = nextId_++;
        ch.entries.push_back({id, std::move(fn)});
        return Subscription(channels_[typeid(T)], id);
    }

    template <class T>
    void publish(const T& message) {
        auto it = channels_.find(typeid(T));
        if (it == channels_.end()) return;
        auto keep = it->second;  // a subscriber may clear the hub
        auto& ch = static_cast<Channel<T>&>(*keep);
        if (ch.entries.empty()) return;
        if (ch.depth > 0) {  // published from inside a subscriber: walk a copy of its own
            const auto copy = ch.entries;
            for (const auto& e : copy) e.fn(message);
            return;
        }
        ++ch.depth;
        ch.scratch.assign(ch.entries.begin(), ch.entries.end());
        for (const auto& e : ch.scratch) e.fn(message);
        ch.scratch.clear();
        --ch.depth;
    }

    template <class T>
    int subscriberCount() const {
        auto it = channels_.find(typeid(T));
        return it == channels_.end() ? 0 : static_cast<int>(static_cast<Channel<T>&>(*it->second).entries.size());
    }

    // Ends every subscription (their handles become inert).
    void clear() { channels_.clear(); }

private:
    template <class T>
    Channel<T>& channel() {
        auto& slot = channels_[typeid(T)];
        if (!slot) slot = std::make_shared<Channel<T>>();
        return static_cast<Channel<T>&>(*slot);
    }
    std::unordered_map<std::type_index, std::shared_ptr<ChannelBase>> channels_;
    int nextId_ = 1;
};

}  // namespace zen
