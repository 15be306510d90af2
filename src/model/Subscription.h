// Change notifications: a Notifier calls every subscriber's handler; the Subscription
// a subscriber holds ends its calls when it goes (or is reset), and can pause them.
// Either side may go first: a subscription outliving its notifier is harmless.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Dorvo {

namespace detail {
struct SlotBase {
    bool paused = false;
    bool cancelled = false;
    virtual ~SlotBase() = default;
};
} // namespace detail

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<detail::SlotBase> slot) : slot_(std::move(slot)) {}
    ~Subscription() { reset(); }
    Subscription(Subscription &&o) noexcept : slot_(std::move(o.slot_)) {}
    Subscription &operator=(Subscription &&o) noexcept
    {
        if (this != &o) {
            reset();
            slot_ = std::move(o.slot_);
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;

    // Ends the calls for good.
    void reset()
    {
        if (slot_)
            slot_->cancelled = true;
        slot_.reset();
    }
    bool connected() const { return slot_ != nullptr; }
    // While paused the handler hears nothing; events of the pause are not replayed.
    void setPaused(bool on)
    {
        if (slot_)
            slot_->paused = on;
    }
    bool paused() const { return slot_ && slot_->paused; }

private:
    std::shared_ptr<detail::SlotBase> slot_;
};

template <typename Event>
class Notifier {
public:
    using Handler = std::function<void(const Event &)>;

    [[nodiscard]] Subscription subscribe(Handler h)
    {
        auto slot = std::make_shared<Slot>();
        slot->handler = std::move(h);
        slots_.push_back(slot);
        return Subscription(slot);
    }

    // Subscribers added by a handler hear the next event, not this one; one cancelled
    // by a handler hears nothing more.
    void notify(const Event &e)
    {
        const size_t n = slots_.size();
        bool cancelled = false;
        struct Depth {
            int &d;
            explicit Depth(int &x) : d(x) { ++d; }
            ~Depth() { --d; }
        };
        {
        const Depth walking(depth_);
        for (size_t i = 0; i < n; ++i) {
            const std::shared_ptr<Slot> s = slots_[i];
            if (s->cancelled) {
                cancelled = true;
                continue;
            }
            if (!s->paused)
                s->handler(e);
        }
        }
        // Slots go only when no walk is under way (a handler may notify again).
        if (cancelled && depth_ == 0)
            slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const auto &s) { return s->cancelled; }),
                         slots_.end());
    }

    int subscriberCount() const
    {
        return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const auto &s) { return !s->cancelled; }));
    }

private:
    struct Slot : detail::SlotBase {
        Handler handler;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    int depth_ = 0;
};

} // namespace Dorvo
