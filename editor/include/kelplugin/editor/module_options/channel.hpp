#pragma once

// A one-way channel without a capacity limit between the editor and one of its
// helper threads. Both ends share the queue; dropping the sender closes the
// channel (the receiver sees the end once it is empty), dropping the receiver
// makes every later send fail.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kelplugin::editor::module_options {

namespace detail {

template <class T> struct Queue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<T> items;
    bool sender_gone = false;
    bool receiver_gone = false;
};

} // namespace detail

template <class T> class Sender {
public:
    explicit Sender(std::shared_ptr<detail::Queue<T>> queue) : queue_(std::move(queue)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            close();
            queue_ = std::move(other.queue_);
        }
        return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    // False, dropping the value, when the receiver is gone.
    bool send(T value) {
        {
            std::lock_guard guard(queue_->lock);
            if (queue_->receiver_gone)
                return false;
            queue_->items.push_back(std::move(value));
        }
        queue_->ready.notify_one();
        return true;
    }

private:
    void close() {
        if (!queue_)
            return;
        {
            std::lock_guard guard(queue_->lock);
            queue_->sender_gone = true;
        }
        queue_->ready.notify_all();
        queue_.reset();
    }
    std::shared_ptr<detail::Queue<T>> queue_;
};

template <class T> class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::Queue<T>> queue) : queue_(std::move(queue)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            queue_ = std::move(other.queue_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // The next value, waiting as long as it takes; none once the sender is
    // gone and nothing is left.
    std::optional<T> receive() {
        std::unique_lock guard(queue_->lock);
        queue_->ready.wait(guard, [&] { return !queue_->items.empty() || queue_->sender_gone; });
        return take();
    }
    // The next value when one is there now.
    std::optional<T> try_receive() {
        std::lock_guard guard(queue_->lock);
        return take();
    }
    // The next value, waiting until the deadline at most.
    std::optional<T> receive_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock guard(queue_->lock);
        queue_->ready.wait_until(guard, deadline,
                                 [&] { return !queue_->items.empty() || queue_->sender_gone; });
        return take();
    }

private:
    std::optional<T> take() {
        if (queue_->items.empty())
            return std::nullopt;
        std::optional<T> out(std::move(queue_->items.front()));
        queue_->items.pop_front();
        return out;
    }
    void close() {
        if (!queue_)
            return;
        {
            std::lock_guard guard(queue_->lock);
            queue_->receiver_gone = true;
            queue_->items.clear();
        }
        queue_.reset();
    }
    std::shared_ptr<detail::Queue<T>> queue_;
};

template <class T> std::pair<Sender<T>, Receiver<T>> channel() {
    auto queue = std::make_shared<detail::Queue<T>>();
    return {Sender<T>(queue), Receiver<T>(queue)};
}

} // namespace kelplugin::editor::module_options
