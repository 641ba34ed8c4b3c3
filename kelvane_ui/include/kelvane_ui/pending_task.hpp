#pragma once

// One background job of the editor: the job runs on a thread of its own and
// its single result is collected in a later frame by polling, never waiting.
//
//     PendingTask<Folder> scan;
//     scan.start([dir] { return walk(dir); });
//     ...each frame:
//     if (auto folder = scan.take()) show(*folder);
//
// The job owns what it uses (copies and shared handles): the thread is never
// joined, and a result that nobody collects any more is dropped on it. Once
// the process ends, a job that hasn't started never does.

#include "rovivev/process_end.hpp"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace kelvane_ui::background {

template <class T> class PendingTask {
public:
    // Starts the job and waits for its result from now on; the result of a job
    // started before is dropped when it comes. Throws "failed to spawn thread"
    // when no thread can be started, and then waits for what it waited for before.
    template <class F> void start(F&& job) {
        static_assert(std::is_convertible_v<std::invoke_result_t<std::decay_t<F>&>, T>);
        auto channel = std::make_shared<Channel>();
        try {
            // One piece of work that the process's end waits for; a result
            // nobody collects is dropped inside it.
            rovivev::process_end::start_detached([channel, job = std::forward<F>(job)]() mutable {
                try {
                    T value = job();
                    std::lock_guard guard(channel->lock);
                    channel->value.emplace(std::move(value));
                } catch (...) {
                    // A job that fails abnormally sends nothing.
                }
                std::lock_guard guard(channel->lock);
                channel->sender_gone = true;
            });
        } catch (const std::system_error&) {
            throw std::runtime_error("failed to spawn thread");
        }
        std::lock_guard guard(lock_);
        receiver_ = std::move(channel);
    }

    // The result when it has arrived; each result is handed over once.
    std::optional<T> take() {
        std::lock_guard guard(lock_);
        if (!receiver_)
            return std::nullopt;
        std::unique_lock channel(receiver_->lock);
        if (receiver_->value) {
            std::optional<T> out = std::move(receiver_->value);
            channel.unlock();
            receiver_.reset();
            return out;
        }
        if (receiver_->sender_gone) {
            channel.unlock();
            receiver_.reset();
        }
        return std::nullopt;
    }

    // Stops waiting: the running job's result, when it comes, is dropped.
    void drop() {
        std::lock_guard guard(lock_);
        receiver_.reset();
    }

    // A job was started and its result has not been collected yet.
    bool pending() const {
        std::lock_guard guard(lock_);
        return receiver_ != nullptr;
    }

private:
    struct Channel {
        std::mutex lock;
        std::optional<T> value;
        bool sender_gone = false;
    };

    mutable std::mutex lock_;
    std::shared_ptr<Channel> receiver_;
};

} // namespace kelvane_ui::background
