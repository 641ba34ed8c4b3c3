/*
 * Applies menu choices to running native modules on a separate thread and hands back what changed.
 * send queues a choice, worker takes one at a time and runs apply_live on it, and drain collects
 * the answers. The choice is made in the first view only, and the resulting state and knob changes
 * are then copied to the further views.
 */
#include "kelplugin/editor/module_options/live.hpp"

#include "native_host/views.hpp"
#include "rovivev/process_end.hpp"
#include "thread.hpp"

#include <span>

namespace kelplugin::editor::module_options {

namespace {

using native_host::Instance;
using native_host::Wait;

struct Outcome {
    std::vector<std::optional<float>> before;
    std::vector<std::optional<float>> after;
    std::optional<std::string> state;
};

void worker(Receiver<LiveChoice> choices, Sender<Chosen> answers) {
    while (std::optional<LiveChoice> choice = choices.receive()) {
        // Held until the end of the loop body, so it spans both the work and the sending of the
        // answer.
        const rovivev::process_end::Pass pass = rovivev::process_end::work();
        if (std::optional<Chosen> chosen = apply_live(*choice))
            answers.send(std::move(*chosen));
    }
}

} // namespace

// nullopt means the choice wasn't made, as with no views or with a first view whose library isn't
// live.
std::optional<Chosen> apply_live(const LiveChoice& choice) {
    if (choice.views.empty())
        return std::nullopt;
    std::optional<Outcome> first;
    native_host::with_view(choice.views.front(), Wait::yes, [&](const Instance& i) {
        if (!i.library().live)
            return;
        Outcome& o = first.emplace();
        // The knobs are read right before and right after choose, because the difference is what
        // tells which ones it moved.
        o.before = i.params();
        i.choose(choice.id, choice.value);
        o.state = i.state();
        o.after = i.params();
    });
    if (!first)
        return std::nullopt;
    const auto further = std::span(choice.views).subspan(1);
    if (first->state)
        for (std::uint64_t view : further)
            native_host::with_view(view, Wait::yes,
                                   [&](const Instance& i) { i.set_state(*first->state); });
    // Knobs are set after the state, so their values stand even if taking in the state moved them.
    KnobChanges changes = changed_knobs(first->before, first->after);
    if (!changes.empty())
        for (std::uint64_t view : further)
            native_host::with_view(view, Wait::yes, [&](const Instance& i) {
                for (const auto& [knob, value] : changes)
                    i.set_param(knob, value);
            });
    return Chosen{std::move(changes), std::move(first->state), choice.module, choice.final};
}

// The first call creates the channels and the thread. If the thread can't be started, choices_
// stays empty and the next call tries again.
bool LiveChoices::send(LiveChoice choice) {
    if (!choices_) {
        auto [choice_tx, choice_rx] = channel<LiveChoice>();
        auto [answer_tx, answer_rx] = channel<Chosen>();
        // The thread owns its ends; shared_ptr lets the function be copied.
        auto ends = std::make_shared<std::pair<Receiver<LiveChoice>, Sender<Chosen>>>(
            std::move(choice_rx), std::move(answer_tx));
        if (!start_detached("module-menu",
                            [ends] { worker(std::move(ends->first), std::move(ends->second)); }))
            return false;
        choices_.emplace(std::move(choice_tx));
        answers_.emplace(std::move(answer_rx));
    }
    return choices_->send(std::move(choice));
}

std::vector<Chosen> LiveChoices::drain() {
    std::vector<Chosen> out;
    // There is no answer channel until a send has started the thread.
    if (!answers_)
        return out;
    while (std::optional<Chosen> c = answers_->try_receive())
        out.push_back(std::move(*c));
    return out;
}

} // namespace kelplugin::editor::module_options
