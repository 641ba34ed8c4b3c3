/*
 * Carries screen input to module instances on a helper thread, so that the caller needn't wait for
 * an instance's lock. post() numbers a job and sends it through one channel; worker() runs it and
 * sends a ScreenAnswer with the same number back through another. The caller collects answers with
 * drain(), or inside send() when it needs to know at once whether the input was used. Knob
 * snapshots live in the worker alone and last from a starting job to a finishing one.
 */
#include "kelplugin/editor/module_options/screen.hpp"

#include "rovivev/process_end.hpp"
#include "thread.hpp"

#include <memory>

namespace kelplugin::editor::module_options {

namespace {

using native_host::Instance;
using native_host::PointerEvent;

using Job = std::pair<std::uint64_t, ScreenJob>;

// Has no overload for key events, which go to the instance by another call.
struct PointerOf {
    PointerEvent operator()(const Press& e) const {
        return PointerEvent::down(e.button, e.modifiers, e.x, e.y);
    }
    PointerEvent operator()(const Release& e) const {
        return PointerEvent::up(e.button, e.modifiers, e.x, e.y);
    }
    PointerEvent operator()(const Move& e) const {
        return PointerEvent::move(e.x, e.y, e.dx, e.dy);
    }
    PointerEvent operator()(const Wheel& e) const {
        return PointerEvent::scroll(e.x, e.y, e.dx, e.dy);
    }
    PointerEvent operator()(const DoubleClick& e) const {
        return PointerEvent::double_click(e.x, e.y);
    }
    PointerEvent operator()(const Leave&) const { return PointerEvent::leave(); }
};

bool deliver(const Instance& instance, const ScreenInput& input) {
    if (const auto* key = std::get_if<native_host::KeyEvent>(&input))
        return instance.key_asking(*key);
    // pointer_event() is empty only for a key event, and those have returned above, so the
    // dereference holds.
    return instance.pointer_asking(*pointer_event(input));
}

void worker(Receiver<Job> jobs, Sender<ScreenAnswer> answers) {
    Snapshots kept;
    while (std::optional<Job> job = jobs.receive()) {
        // Taken after receive() and released after the answer is sent, so a thread idling for its
        // next job holds no pass.
        const rovivev::process_end::Pass pass = rovivev::process_end::work();
        answers.send(run_job(kept, job->first, job->second));
    }
}

} // namespace

std::optional<PointerEvent> pointer_event(const ScreenInput& input) {
    if (std::holds_alternative<native_host::KeyEvent>(input))
        return std::nullopt;
    return std::visit(
        [](const auto& e) -> std::optional<PointerEvent> {
            // The branch must be constexpr: PointerOf can't be called with a KeyEvent, so an
            // ordinary if wouldn't compile.
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, native_host::KeyEvent>)
                return std::nullopt;
            else
                return PointerOf{}(e);
        },
        input);
}

// Runs one job under the slot's lock. An answer is returned in each case, if only with the number,
// so the sender can match it. The slot may be found and still be gone, which is why that is
// checked once the lock is held.
ScreenAnswer run_job(Snapshots& kept, std::uint64_t number, const ScreenJob& job) {
    ScreenAnswer answer{.number = number};
    std::shared_ptr<native_host::Slot> slot = native_host::VIEWS.find(job.view);
    if (!slot)
        return answer;
    std::unique_lock lock(slot->lock);
    if (slot->gone)
        return answer;
    const Instance instance(slot->library, slot->instance, slot->param_count);
    const bool live = slot->library->live;
    // Knobs are compared for live libraries and for instances that turn knobs themselves; for
    // others a start stores an empty snapshot and a finish reports nothing.
    const bool watch = live || instance.turns_knobs();
    if (job.start)
        kept[job.view] = watch ? instance.params() : std::vector<std::optional<float>>{};
    bool any = false;
    for (std::size_t i = 0; i < job.events.size(); ++i) {
        const bool used = deliver(instance, job.events[i]);
        // The answer speaks for the first event only, while any covers the whole job and decides
        // below whether there is something to report.
        if (i == 0)
            answer.used = used;
        any = any || used;
    }
    // A job that both starts and finishes reports only if one of its events was used. One that
    // finishes an earlier start reports regardless, since an event in a previous job may have been
    // used.
    if (!job.finish || !watch || !(any || !job.start))
        return answer;
    std::optional<std::string> state = live ? instance.state() : std::nullopt;
    const std::vector<std::optional<float>> after = instance.params();
    // State and knobs have been read, so the comparison needn't hold up others who want the slot.
    lock.unlock();
    std::vector<std::optional<float>> before;
    if (auto it = kept.find(job.view); it != kept.end()) {
        before = std::move(it->second);
        kept.erase(it);
    }
    answer.chosen = Chosen{changed_knobs(before, after), std::move(state), job.module, true};
    return answer;
}

std::optional<std::uint64_t> ScreenEvents::post(ScreenJob job) {
    if (!jobs) {
        auto [job_tx, job_rx] = channel<Job>();
        auto [answer_tx, answer_rx] = channel<ScreenAnswer>();
        // std::function needs a copyable callable, so the lambda captures a shared pointer to the
        // channel ends and moves them out when it runs.
        auto ends = std::make_shared<std::pair<Receiver<Job>, Sender<ScreenAnswer>>>(
            std::move(job_rx), std::move(answer_tx));
        if (!start_detached("module-screen",
                            [ends] { worker(std::move(ends->first), std::move(ends->second)); }))
            return std::nullopt;
        // Set only once the thread runs, so after a failed start the next post() tries again.
        jobs.emplace(std::move(job_tx));
        answers.emplace(std::move(answer_rx));
    }
    const std::uint64_t number = ++count;
    // Entered before the job is moved away. Only a job that begins with a press is remembered, so
    // only a press can change taken.
    if (!job.events.empty() && std::holds_alternative<Press>(job.events.front()))
        pending[number] = {job.module, job.view};
    if (!jobs->send({number, std::move(job)})) {
        pending.erase(number);
        return std::nullopt;
    }
    return number;
}

// Returns false if the job couldn't be posted, and true if no answer came within the wait. Answers
// to earlier jobs that arrive meanwhile are handled as drain() would.
bool ScreenEvents::send(ScreenJob job, std::chrono::milliseconds wait) {
    const std::optional<std::uint64_t> number = post(std::move(job));
    if (!number)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    if (!answers)
        return false;
    // Taken out for the wait: answered() below may not touch it.
    Receiver<ScreenAnswer> receiver = std::move(*answers);
    answers.reset();
    std::optional<bool> used;
    while (!used) {
        std::optional<ScreenAnswer> a = receiver.receive_until(deadline);
        if (!a)
            break;
        if (a->number == *number)
            used = a->used;
        answered(std::move(*a));
    }
    // Put back after a timeout too, so a late answer is still found by drain().
    answers.emplace(std::move(receiver));
    return used.value_or(true);
}

void ScreenEvents::answered(ScreenAnswer answer) {
    if (answer.chosen)
        chosen.push_back(std::move(*answer.chosen));
    // Choices are kept for whichever job they came from; from here on only remembered presses
    // matter, and an unused one leaves taken as it was.
    auto it = pending.find(answer.number);
    if (it == pending.end())
        return;
    if (answer.used)
        taken = it->second;
    pending.erase(it);
}

void ScreenEvents::drain() {
    if (!answers)
        return;
    while (std::optional<ScreenAnswer> a = answers->try_receive())
        answered(std::move(*a));
}

} // namespace kelplugin::editor::module_options
