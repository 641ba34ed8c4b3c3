/*
 * Holds the modules and turns them and the links between them into the flat tables that evaluation
 * runs from. add() appends a module with its knob positions, lights and MIDI roles; prepare() then
 * lays out slots, cable gathers, driven-knob records and the ordered steps, and ends by planning
 * evaluation in blocks. Signal values sit in shared arrays, where out_start and in_start give
 * module m the range from start[m] up to start[m + 1]. After modules or links change, prepare()
 * has to run again before the tables match them, while retag() refreshes only one module's tags
 * and the choice to run in blocks.
 */
#include "rovivev/graph/graph.hpp"

#include "graph/fixed_kinds.hpp"
#include "graph/scale.hpp"

#include <algorithm>
#include <cmath>

namespace rovivev::graph {

ChannelBuffers::ChannelBuffers(std::size_t frames) {
    for (std::vector<float>& c : channels)
        c.assign(frames, 0.0f);
}

// Buffers grow but never shrink, and only the first frames samples are zeroed: clearing 128 frames
// of a 512-frame buffer leaves samples 128 to 511 as they were.
void ChannelBuffers::clear(std::size_t frames) {
    for (std::vector<float>& c : channels) {
        if (c.size() < frames)
            c.resize(frames, 0.0f);
        std::fill_n(c.begin(), frames, 0.0f);
    }
}

Graph::Graph(float rate) : ctx(rate) {}

std::optional<std::size_t> Graph::index_of(std::uint32_t id) const {
    auto it = ids.find(id);
    if (it == ids.end())
        return std::nullopt;
    return it->second;
}

// A module added since the last prepare() has no slots yet and gets an empty span. The span points
// into out_values, so the next prepare() may leave it dangling.
std::span<float> Graph::outputs_of(std::size_t m) {
    if (m + 1 >= out_start.size())
        return {};
    return std::span<float>(out_values).subspan(out_start[m], out_start[m + 1] - out_start[m]);
}

std::span<float> Graph::inputs_of(std::size_t m) {
    if (m + 1 >= in_start.size())
        return {};
    return std::span<float>(in_values).subspan(in_start[m], in_start[m + 1] - in_start[m]);
}

// Takes ownership of the module but keeps only a pointer to spec, which must outlive its use here.
// The index returned is the module's place in modules, specs, lights_of, meter_start,
// position_start and knob_inputs, which each gain one entry per call.
std::size_t Graph::add(module::Box module, const spec::Spec& spec) {
    std::size_t index = modules.size();
    // The seed depends on the index alone, so modules added in the same order get the same seeds
    // each time.
    module->seed(static_cast<std::uint32_t>(fmix64(index)));

    std::span<const LightDesc> lights;
    // Taken before any meter is added, so it marks the module's first one. There is no closing
    // entry: the last module's meters end at meters.size().
    meter_start.push_back(meters.size());
    if (module->n_lights() == 0 && spec.legacy) {
        lights = legacy_lights(spec.legacy_type);
        for (const LightDesc& d : lights)
            if (d.kind == LightDesc::output_meter || d.kind == LightDesc::input_meter) {
                meters.push_back({index, d.kind == LightDesc::input_meter, d.a});
                meter_values.push_back(0.0f);
            }
    }
    lights_of.push_back(lights);

    if (module->takes_midi())
        midi_takers.push_back(index);
    if (module->sends_midi()) {
        midi_senders.push_back(index);
        midi_out.reserve(std::max<std::size_t>(midi_out.capacity(), 512));
    }

    modules.push_back(std::move(module));
    specs.push_back(&spec);
    position_start.push_back(static_cast<std::uint32_t>(positions.size()));
    for (const spec::ParamSpec& p : spec.params)
        positions.push_back(p.position(p.default_));

    std::vector<KnobInput>& inputs = knob_inputs.emplace_back();
    for (std::size_t i = 0; i < spec.inputs.size(); ++i) {
        const spec::PortSpec& port = spec.inputs[i];
        if (!port.knob || !port.adds || *port.knob >= spec.params.size())
            continue;
        const spec::ParamSpec& p = spec.params[*port.knob];
        // The test also keeps the division from a zero range. A port that adds 2 to a knob running
        // from -5 to 5 gets 2 / 10 = 0.2 of the knob's travel.
        if (p.min < p.max)
            inputs.push_back({*port.knob, i, *port.adds / (p.max - p.min)});
    }
    return index;
}

namespace {

// The evaluation order: depth-first over the edges, finishing order reversed.
// An edge to a module already visited or still on the path is passed over, so
// every loop gets its one sample of delay at an edge fixed by index and link
// order alone.
std::vector<std::uint32_t> evaluation_order(std::size_t n,
                                            const std::vector<std::vector<std::size_t>>& next) {
    // With links 0 to 1 and 1 to 0, the walk from 0 finds 1 fresh, then finds 0 still on the path
    // and passes that edge over. 1 finishes first, so the reversed order is 0, 1 and the cable
    // from 1 to 0 carries the delay.
    enum : std::uint8_t { fresh, on_path, done };
    std::vector<std::uint8_t> state(n, fresh);
    std::vector<std::uint32_t> finished;
    finished.reserve(n);
    std::vector<std::pair<std::size_t, std::size_t>> path; // module, next edge to look at
    for (std::size_t start = 0; start < n; ++start) {
        if (state[start] != fresh)
            continue;
        state[start] = on_path;
        path.push_back({start, 0});
        while (!path.empty()) {
            // m and e refer into path, which push_back() may move. So e is advanced before the
            // push, and neither is used after it.
            auto& [m, e] = path.back();
            if (e < next[m].size()) {
                std::size_t s = next[m][e++];
                if (state[s] == fresh) {
                    state[s] = on_path;
                    path.push_back({s, 0});
                }
                continue;
            }
            state[m] = done;
            finished.push_back(static_cast<std::uint32_t>(m));
            path.pop_back();
        }
    }
    std::reverse(finished.begin(), finished.end());
    return finished;
}

} // namespace

// Rebuilds all that is derived from modules and links. The order matters: knob sources and gathers
// need the slot ranges, steps need the gather and knob ranges, and the block plan needs the
// finished steps. It allocates and replaces the value arrays, so signal values start again from
// zero.
void Graph::prepare() {
    const std::size_t n = modules.size();

    output_modules.clear();
    output_kinds_.clear();
    reads_channels = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (modules[i]->role() == module::output) {
            output_modules.push_back(i);
            output_kinds_.push_back(0);
        }
        if (modules[i]->role() == module::input)
            reads_channels = true;
    }

    // Slots, as each module's own port counts answer.
    out_start.assign(1, 0);
    in_start.assign(1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // A module without ports still gets one slot. Output counts of 2, 0 and 3 give starts 0,
        // 2, 3 and 6, and out_values holds 7 floats with the zero slot.
        out_start.push_back(out_start.back() + static_cast<std::uint32_t>(
                                                   std::max<std::size_t>(modules[i]->n_out(), 1)));
        in_start.push_back(in_start.back() + static_cast<std::uint32_t>(
                                                 std::max<std::size_t>(modules[i]->n_in(), 1)));
    }
    out_values.assign(out_start.back() + 1, 0.0f); // + the zero slot
    in_values.assign(in_start.back() + 1, 0.0f);   // + the scratch slot
    auto own_inputs = [&](std::size_t m) { return in_start[m + 1] - in_start[m]; };
    auto own_outputs = [&](std::size_t m) { return out_start[m + 1] - out_start[m]; };

    // Feeds, from the port links.
    feeds.assign(n, {});
    // A link to or from a module that does not exist is dropped here. One that names a missing
    // port still becomes a feed, and turns into an idle gather below.
    for (const Link& l : port_links) {
        if (l.from >= n || l.to >= n)
            continue;
        float gain = 1.0f, offset = 0.0f;
        compute_gain(l.from, l.from_port, l.to, l.dest, l.amount, gain, offset);
        feeds[l.to].push_back({l.dest, l.from, l.from_port, gain, offset});
    }

    // Knob mods, from the knob links: records and sources in link order.
    std::vector<std::vector<std::pair<std::size_t, std::vector<KnobSource>>>> mods(n);
    for (const Link& l : knob_links) {
        if (l.from >= n || l.to >= n || l.dest >= specs[l.to]->params.size())
            continue;
        // The factor turns a signal into knob travel, 10 units being the whole of it at amount 1.
        // At amount 0.5 a source that is not legacy gets 0.05, so a signal of 4 moves a knob from
        // 0.3 to 0.5.
        float factor = l.amount * (specs[l.from]->legacy ? legacy_to_volts : 1.0f) / 10.0f;
        auto& records = mods[l.to];
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const auto& r) { return r.first == l.dest; });
        if (it == records.end()) {
            records.push_back({l.dest, {}});
            // push_back() may have moved the records, so the iterator is taken anew.
            it = records.end() - 1;
        }
        std::uint32_t slot = l.from_port < own_outputs(l.from)
                                 ? out_start[l.from] + static_cast<std::uint32_t>(l.from_port)
                                 : zero_slot();
        it->second.push_back({l.from, l.from_port, factor, slot});
    }
    knob_mods.clear();
    knob_sources.clear();
    knob_mod_start.assign(1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (auto& [knob, sources] : mods[i]) {
            KnobMod record;
            record.knob = knob;
            record.param = &specs[i]->params[knob];
            // The logarithm is worked out once here, as driven_value() needs it at each move. For
            // a knob from 20 to 20480 it is 10, and position 0.5 gives 20 x 2^5 = 640.
            if (record.param->exponential_taper()) {
                record.tapered = true;
                record.taper_min = record.param->min;
                record.taper_log2 =
                    std::log2(static_cast<double>(record.param->max / record.param->min));
            }
            record.sources_begin = static_cast<std::uint32_t>(knob_sources.size());
            knob_sources.insert(knob_sources.end(), sources.begin(), sources.end());
            record.sources_end = static_cast<std::uint32_t>(knob_sources.size());
            knob_mods.push_back(record);
        }
        knob_mod_start.push_back(static_cast<std::uint32_t>(knob_mods.size()));
    }

    // Normals and gathers.
    normals.assign(in_values.size(), 0.0f);
    gathers.clear();
    gather_start.assign(1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < own_inputs(i); ++j) {
            bool fed = std::any_of(feeds[i].begin(), feeds[i].end(),
                                   [&](const Feed& f) { return f.input == j; });
            // loop_frame() adds an input's first cable onto its normal, so an input with a feed
            // keeps 0 here; otherwise the normal would be mixed into the signal.
            if (!fed && j < specs[i]->inputs.size())
                normals[in_start[i] + j] = specs[i]->inputs[j].normal;
        }
        // Each feed makes exactly one gather, idle if a port is missing, so gather gather_start[i]
        // + k always belongs to feeds[i][k].
        for (const Feed& f : feeds[i]) {
            if (f.input < own_inputs(i) && f.source_output < own_outputs(f.source))
                gathers.push_back(
                    {in_start[i] + static_cast<std::uint32_t>(f.input),
                     out_start[f.source] + static_cast<std::uint32_t>(f.source_output), f.gain,
                     f.offset});
            else
                gathers.push_back({scratch_slot(), zero_slot(), 0.0f, 0.0f});
        }
        gather_start.push_back(static_cast<std::uint32_t>(gathers.size()));
    }
    std::vector<std::uint32_t> cables(in_values.size(), 0);
    for (const Gather& g : gathers)
        ++cables[g.in_slot];
    // The scratch slot is left out because idle gathers of unrelated modules share it.
    for (Gather& g : gathers)
        g.alone = g.in_slot != scratch_slot() && cables[g.in_slot] == 1;
    in_source_.assign(in_values.size(), no_source);

    // Connected flags, then tell every module.
    connected_start.assign(1, 0);
    // Counted by n_in() itself, without the minimum of one slot, so a module with no inputs is
    // told of an empty span.
    for (std::size_t i = 0; i < n; ++i)
        connected_start.push_back(connected_start.back() +
                                  static_cast<std::uint32_t>(modules[i]->n_in()));
    // make_unique() starts every flag at false. A std::vector<bool> could not back the span of
    // bool handed to the modules.
    connected = std::make_unique<bool[]>(std::max<std::size_t>(connected_start.back(), 1));
    for (std::size_t i = 0; i < n; ++i) {
        bool* flags = connected.get() + connected_start[i];
        std::size_t count = connected_start[i + 1] - connected_start[i];
        for (const Feed& f : feeds[i])
            if (f.input < count)
                flags[f.input] = true;
        modules[i]->set_connected(std::span<const bool>(flags, count));
    }

    // Evaluation order over port links, then knob links.
    std::vector<std::vector<std::size_t>> next(n);
    // Port links go in first, so they are followed before knob links; swapping the two could move
    // a loop's delay to another cable.
    for (const std::vector<Link>* links : {&port_links, &knob_links})
        for (const Link& l : *links)
            if (l.from < n && l.to < n)
                next[l.from].push_back(l.to);
    steps.clear();
    for (std::uint32_t i : evaluation_order(n, next)) {
        steps.push_back({i, in_start[i], in_start[i + 1], out_start[i], out_start[i + 1],
                         gather_start[i], gather_start[i + 1],
                         knob_mod_start[i] != knob_mod_start[i + 1]});
        tag(steps.back());
    }
    // note_copies() works each gather's late mark into its source index, so the marks must be
    // settled before it runs.
    mark_late();
    for (Step& s : steps)
        s.copies_only = note_copies(s.module);
    plan_blocks();
}

void Graph::tag(Step& s) const {
    const module::Module& m = *modules[s.module];
    s.fixed = static_cast<std::uint8_t>(fixed_kind(m, *specs[s.module]));
    // The slot count alone will not do: a module with no inputs owns one slot but runs with 0. The
    // slot bound also keeps a module whose port count has grown since prepare() inside its own
    // range.
    s.run_ins = static_cast<std::uint8_t>(std::min<std::size_t>({m.n_in(), s.in_end - s.in_begin, 64}));
    s.run_outs =
        static_cast<std::uint8_t>(std::min<std::size_t>({m.n_out(), s.out_end - s.out_begin, 64}));
}

// Port counts and type are read afresh, but the slots stay as prepare() laid them out. The block
// check must follow, since tag() overwrites the tag that check may have given an output module.
void Graph::retag(std::size_t m) {
    for (Step& s : steps)
        if (s.module == m)
            tag(s);
    check_block_kinds();
}

// Leaves block evaluation off, with its buffers empty, when a module sends MIDI or a kind cannot
// run in blocks. Only the second case sets block_shape_.
void Graph::plan_blocks() {
    block_shape_ = false;
    by_block_ = false;
    block_ins_.clear();
    block_outs_.clear();
    block_channels_.clear();
    items_.clear();
    loop_members_.clear();
    if (!midi_senders.empty())
        return;
    block_shape_ = true;
    output_rank_.assign(modules.size(), no_rank);
    for (std::size_t o = 0; o < output_modules.size(); ++o)
        output_rank_[output_modules[o]] = static_cast<std::uint32_t>(o);
    if (!kinds_allow_blocks())
        return;
    // in_values has at least the scratch slot, so block_ins_ is non-empty exactly when planning
    // got this far; check_block_kinds() relies on that.
    block_ins_.assign(block_frames * in_values.size(), 0.0f);
    block_outs_.assign(out_stride * out_values.size(), 0.0f);
    block_channels_.assign(output_modules.size() * block_frames * Context::channel_count, 0.0f);
    // Nothing writes the frames of an input no cable feeds: they hold its normal for good.
    std::vector<bool> fed(in_values.size(), false);
    for (const Gather& g : gathers)
        fed[g.in_slot] = true;
    for (std::size_t slot = 0; slot < in_values.size(); ++slot)
        if (!fed[slot])
            std::fill_n(block_ins_.begin() + static_cast<std::ptrdiff_t>(slot * block_frames),
                        block_frames, normals[slot]);
    size_plan();
    plan_items();
    check_block_kinds();
}

bool Graph::kinds_allow_blocks() const {
    return std::all_of(steps.begin(), steps.end(),
                       [](const Step& s) {
                           return static_cast<Fixed>(s.fixed) != Fixed::none &&
                                  s.in_end - s.in_begin <= 64 && s.out_end - s.out_begin <= 64;
                       }) &&
           std::all_of(output_modules.begin(), output_modules.end(), [&](std::size_t m) {
               // Asked of the module and not read from its step, whose tag check_block_kinds() may
               // have replaced with framed.
               const Fixed f = fixed_kind(*modules[m], *specs[m]);
               return f == Fixed::out2 || f == Fixed::legacy_out || f == Fixed::framed;
           });
}

void Graph::check_block_kinds() {
    // Block slots come only from prepare(): a playing graph allocates nothing.
    by_block_ = block_shape_ && !block_ins_.empty() && kinds_allow_blocks();
    // A legacy output whose knobs cables drive may change its gain or channels
    // within a block.
    block_outputs_ = true;
    for (std::size_t o = 0; o < output_modules.size(); ++o) {
        const std::size_t m = output_modules[o];
        const Fixed f = fixed_kind(*modules[m], *specs[m]);
        output_kinds_[o] = static_cast<std::uint8_t>(f);
        block_outputs_ &= f == Fixed::out2 ||
                          (f == Fixed::legacy_out && knob_mod_start[m] == knob_mod_start[m + 1]);
    }
    // Else every output module writes its channel frames, frame by frame.
    for (Step& s : steps)
        if (by_block_ && output_rank_[s.module] != no_rank)
            s.fixed = static_cast<std::uint8_t>(
                block_outputs_ ? fixed_kind(*modules[s.module], *specs[s.module]) : Fixed::framed);
}

// Returns true for a module with no gathers. An input whose lone cable stops copying goes back to
// no_source, so a repeated call leaves no stale index.
bool Graph::note_copies(std::size_t m) {
    bool all = true;
    for (std::uint32_t i = gather_start[m]; i < gather_start[m + 1]; ++i) {
        Gather& g = gathers[i];
        g.update_copies();
        all &= g.copies;
        if (g.alone)
            in_source_[g.in_slot] =
                g.copies ? g.out_slot * static_cast<std::uint32_t>(out_stride) + 1 - g.late
                         : no_source;
    }
    return all;
}

// The pitch conversion needs a pitch port at both ends, and a port number out of range counts as
// none. The amount scales the offset too, so a cable at amount 0 adds nothing.
void Graph::compute_gain(std::size_t from, std::size_t from_port, std::size_t to, std::size_t input,
                         float amount, float& gain, float& offset) const {
    const spec::Spec& src = *specs[from];
    const spec::Spec& dst = *specs[to];
    bool pitch = from_port < src.outputs.size() && src.outputs[from_port].pitch &&
                 input < dst.inputs.size() && dst.inputs[input].pitch;
    Conversion c = conversion(src.scale(), dst.scale(), pitch);
    gain = c.gain * amount;
    offset = c.offset * amount;
}

} // namespace rovivev::graph
