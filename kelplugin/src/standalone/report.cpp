/*
 * Reports what the standalone program has opened, and what goes wrong with it. started copies the
 * stored report under its lock, and live brings the copy up to date from the atomics and the input
 * cell. before_block feeds those figures with block lengths, or silences the block when the test
 * switch is on.
 */
#include "kelplugin/standalone/report.hpp"

#include "keyboards/definition.hpp"

#include "kelplugin/shared.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kelplugin::standalone {

StartedSlot STARTED;
std::atomic<bool> STALLED{false};
std::atomic<std::uint32_t> LONGEST{0};

namespace {

std::atomic<const InputCell*> input_{nullptr};

// 0 not read yet, 1 off, 2 on.
std::atomic<std::uint8_t> stalls_{0};

// Quoted and escaped as in the keyboard files' error texts.
void quoted(std::string& out, std::string_view s) {
    out += keyboards::quoted(s);
}

const char* name_of(Input s) {
    switch (s) {
    case Input::Missing:
        return "Missing";
    case Input::Opening:
        return "Opening";
    case Input::Open:
        return "Open";
    case Input::Failed:
        return "Failed";
    }
    return "Missing";
}

template <class T, class F> void optional_of(std::string& out, const std::optional<T>& v, F&& f) {
    if (!v) {
        out += "None";
        return;
    }
    out += "Some(";
    f(*v);
    out += ')';
}

} // namespace

void set_input(InputCell cell) {
    auto* fresh = new InputCell(std::move(cell));
    // The exchange succeeds only while the pointer is null, so the first cell stays and a later
    // one is deleted before any reader sees it.
    const InputCell* none = nullptr;
    // Process-wide and set once: the cell lives until the process ends.
    if (!input_.compare_exchange_strong(none, fresh))
        delete fresh;
}

const InputCell* input_cell() {
    // Acquire pairs with the exchange in set_input: whoever sees the pointer also sees the
    // finished cell.
    return input_.load(std::memory_order_acquire);
}

std::string stopped_sentence(const std::optional<OutputInUse>& output) {
    return (output ? output->name : std::string("The output")) +
           " isn't playing. Is it connected? Or pick another output.";
}

// Works on its own copy, so the stored report keeps its Opening state and is judged afresh at each
// call. An input shown as Failed after 5 seconds therefore shows as Open if it opens later.
Started live(Started report, std::uint32_t longest, bool stalled, const InputCell* input,
             Clock::time_point now) {
    if (report.output)
        report.output->longest = longest;
    if (report.input && report.input->state == Input::Opening && input != nullptr) {
        if (input->controller && input->controller->is_open()) {
            report.input->state = Input::Open;
            if (auto name = input->controller->device_name())
                report.input->name = *name;
        } else if (now - input->since >= std::chrono::seconds(5)) {
            report.input->state = Input::Failed;
        }
    }
    // A problem already in the report takes precedence over the stall sentence.
    if (!report.problem && stalled)
        report.problem = stopped_sentence(report.output);
    return report;
}

std::optional<Started> started() {
    std::optional<Started> copy;
    {
        // The lock covers only the copy; the input controller is asked after it is released.
        std::lock_guard guard(STARTED.lock);
        copy = STARTED.value;
    }
    if (!copy)
        return std::nullopt;
    return live(std::move(*copy), LONGEST.load(), STALLED.load(), input_cell(), Clock::now());
}

// Nested options are spelled out, so an open input named Mic reads: input: Some(("Mic", Open)).
std::string debug_text(const std::optional<Started>& report) {
    std::string out;
    optional_of(out, report, [&](const Started& r) {
        out += "Started { output: ";
        optional_of(out, r.output, [&](const OutputInUse& o) {
            out += '(';
            quoted(out, o.name);
            out += ", " + std::to_string(o.rate) + ", " + std::to_string(o.longest) + ')';
        });
        out += ", input: ";
        optional_of(out, r.input, [&](const InputInUse& i) {
            out += '(';
            quoted(out, i.name);
            out += ", ";
            out += name_of(i.state);
            out += ')';
        });
        out += ", midi: ";
        optional_of(out, r.midi, [&](const std::string& m) { quoted(out, m); });
        out += ", problem: ";
        optional_of(out, r.problem, [&](const std::string& p) { quoted(out, p); });
        out += " }";
    });
    return out;
}

// The first call decides for the whole process. With the variable absent, 0 becomes 1 and the
// answer is false, and a later call with true still gets false. If two threads race, the loser
// reloads the winner's value.
bool stall_switch(bool variable_present) {
    std::uint8_t seen = stalls_.load(std::memory_order_relaxed);
    if (seen == 0) {
        std::uint8_t now = variable_present ? 2 : 1;
        stalls_.compare_exchange_strong(seen, now, std::memory_order_relaxed);
        seen = stalls_.load(std::memory_order_relaxed);
    }
    return seen == 2;
}

// Returns true when it has filled the outputs with silence itself; such a block does not count
// towards LONGEST.
bool before_block(const Block& block) {
    // The environment is only looked at while the switch is unread.
    const bool on = stalls_.load(std::memory_order_relaxed) != 0
                        ? stall_switch(false)
                        : stall_switch(std::getenv("KELVANE_TEST_STALL") != nullptr);
    if (on) {
        for (float* channel : block.outputs)
            if (channel != nullptr)
                std::fill(channel, channel + block.frames, 0.0f);
        return true;
    }
    // The limit keeps the cast from wrapping: 4294967296 frames would otherwise count as 0.
    raise(LONGEST, static_cast<std::uint32_t>(std::min<std::size_t>(block.frames, 0xffffffffu)));
    return false;
}

} // namespace kelplugin::standalone
