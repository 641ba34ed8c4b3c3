/*
 * Turns the plugin's parameters and its kept record into the bytes a host stores with a project,
 * and back. The current form is a binary envelope made by write_envelope() and checked by
 * read_envelope(). An earlier form, JSON with further JSON documents inside its strings, is read
 * by from_earlier_state() and written by to_earlier_state(). apply_host_state() tries the envelope
 * first, falls back to the earlier form only when the bytes are no envelope, and changes the
 * plugin only after everything has been read.
 */
#include "kelplugin/host_state.hpp"

#include "kelplugin/kelvane.hpp"
#include "kelplugin/log.hpp"
#include "kelplugin/state.hpp"
#include "rovivev/json/record.hpp"
#include "rovivev/numeric.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kelplugin {

namespace json = rovivev::json;

// A hash of bundle_id that ties an envelope to this plugin. Changing bundle_id would make
// read_envelope() refuse every project saved before.
std::uint64_t plugin_identity() {
    return fnv1a(bundle_id);
}

namespace {

// Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01. get_le()
// relies on this order.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Doesn't check bounds: the caller must know that `size` bytes, at most 8, stand at `at`.
std::uint64_t get_le(std::span<const std::uint8_t> b, std::size_t at, std::size_t size) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i)
        v |= std::uint64_t{b[at + i]} << (8 * i);
    return v;
}

} // namespace

// Layout: 4 bytes of magic, 4 of version, 8 of identity, 4 of parameter count, 12 for each
// parameter, then the length of `extra` in 8, its bytes, and the length of a second block in 8.
// Two parameters and 5 extra bytes make 20 + 24 + 8 + 5 + 8 = 65 bytes.
std::vector<std::uint8_t> write_envelope(const KelParams& params,
                                         std::span<const std::uint8_t> extra) {
    std::vector<std::uint8_t> out{'O', 'A', 'S', 'T'};
    put_u32(out, 1);
    put_u64(out, plugin_identity());
    put_u32(out, static_cast<std::uint32_t>(param_count));
    for (std::size_t i = 0; i < param_count; ++i) {
        put_u32(out, param_descs()[i].id);
        // The double's bits are stored as they are, so a value comes back exactly, with no
        // rounding through text.
        put_u64(out, std::bit_cast<std::uint64_t>(params.plain(i)));
    }
    put_u64(out, extra.size());
    out.insert(out.end(), extra.begin(), extra.end());
    // The second block is written empty, as a length of zero; read_envelope() checks that its
    // length fits but doesn't keep its contents.
    put_u64(out, 0);
    return out;
}

// Callers must look at `state` before `fault`: a successful read leaves `corrupt` in the fault.
// Empty input gives no state and leaves the fault at its default.
EnvelopeResult read_envelope(std::span<const std::uint8_t> b) {
    EnvelopeResult r;
    if (b.empty())
        return r;
    if (b.size() < 8 || std::memcmp(b.data(), "OAST", 4) != 0) {
        r.fault = EnvelopeFault::not_envelope;
        return r;
    }
    r.version = static_cast<std::uint32_t>(get_le(b, 4, 4));
    // Checked before the rest because the layout below holds for version 1 alone. r.version keeps
    // the number found, for the log.
    if (r.version != 1) {
        r.fault = EnvelopeFault::version;
        return r;
    }
    // Set ahead so that every early return below reports damage without naming it again.
    r.fault = EnvelopeFault::corrupt;
    if (b.size() < 20)
        return r;
    std::uint64_t identity = get_le(b, 8, 8);
    std::uint64_t n = get_le(b, 16, 4);
    std::size_t at = 20;
    // Sizes are compared with what is left, so no sum can overflow.
    if (n > (b.size() - at) / 12)
        return r;
    HostState state;
    for (std::uint64_t i = 0; i < n; ++i) {
        auto id = static_cast<std::uint32_t>(get_le(b, at, 4));
        double v = std::bit_cast<double>(get_le(b, at + 4, 8));
        state.params.emplace_back(id, v);
        at += 12;
    }
    if (b.size() - at < 8)
        return r;
    std::uint64_t len = get_le(b, at, 8);
    at += 8;
    if (len > b.size() - at)
        return r;
    // An empty block leaves `extra` unset, which apply_host_state() takes to mean that there is no
    // record to load.
    if (len > 0)
        state.extra = std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at),
                                                b.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += static_cast<std::size_t>(len);
    // An envelope that ends right after `extra`, or with fewer than 8 bytes behind it, is still
    // accepted.
    if (b.size() - at >= 8) {
        std::uint64_t second = get_le(b, at, 8);
        if (second > b.size() - at - 8)
            return r;
    }
    // Compared only after the whole layout has held, so a damaged envelope is reported as corrupt
    // even when its identity differs too.
    if (identity != plugin_identity()) {
        r.fault = EnvelopeFault::other_identity;
        return r;
    }
    r.state = std::move(state);
    return r;
}

namespace {

// A parameter as the earlier form knows it: its name there, its id here, and how its value is
// written. `written` picks the tag on the way out; on the way in only `gain` matters, as it needs
// converting.
struct OldParam {
    std::string_view name;
    std::uint32_t id;
    enum Written : std::uint8_t { boolean, integer, gain, real } written;
};

// Sorted by name (byte order).
constexpr OldParam old_params[] = {
    {"clock_sync", 7, OldParam::boolean}, {"g2_rate", 8, OldParam::boolean},
    {"gain", 1, OldParam::gain},          {"morph1", 101, OldParam::real},
    {"morph10", 110, OldParam::real},     {"morph11", 111, OldParam::real},
    {"morph12", 112, OldParam::real},     {"morph13", 113, OldParam::real},
    {"morph14", 114, OldParam::real},     {"morph15", 115, OldParam::real},
    {"morph16", 116, OldParam::real},     {"morph2", 102, OldParam::real},
    {"morph3", 103, OldParam::real},      {"morph4", 104, OldParam::real},
    {"morph5", 105, OldParam::real},      {"morph6", 106, OldParam::real},
    {"morph7", 107, OldParam::real},      {"morph8", 108, OldParam::real},
    {"morph9", 109, OldParam::real},      {"mpe", 2, OldParam::boolean},
    {"run", 4, OldParam::boolean},        {"sync_daw", 6, OldParam::boolean},
    {"tempo", 5, OldParam::integer},      {"variation", 3, OldParam::integer},
};

const OldParam* old_param(std::string_view name) {
    for (const auto& p : old_params)
        if (p.name == name)
            return &p;
    return nullptr;
}

double read_f64(json::Reader& in) {
    std::string_view text = in.skip();
    double v = 0.0;
    // from_chars ignores the locale, so a host that sets a decimal comma changes nothing. A number
    // outside the range of a double leaves v at 0.0.
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// A tagged value: {"f32": n} or {"i32": n} or {"bool": b}, the first that
// applies; when none does, why not.
struct Tagged {
    std::optional<double> value;
    std::string why;
};

Tagged read_tagged(json::Reader& in) {
    // The order matters: the callbacks get an index into this list, and the switch below and the
    // messages of `wrong` both go by it.
    static constexpr std::string_view keys[] = {"f32", "i32", "bool"};
    static constexpr json::Shape shape{"struct Tagged", "struct Tagged with 3 elements", keys};
    std::optional<double> f, i, b;
    std::string why;
    // A member of the wrong kind is passed over; the first is remembered.
    auto wrong = [&](std::size_t field, const char* wanted) {
        const std::string_view text = in.skip();
        if (why.empty())
            why = "\"" + std::string(keys[field]) + "\" holds " + std::string(text) + ", not " +
                  wanted;
    };
    auto number = [&](std::size_t field) -> std::optional<double> {
        if (in.peek() == json::Type::number)
            return read_f64(in);
        wrong(field, "a number");
        return std::nullopt;
    };
    json::read_record(in, shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            f = number(field);
            break;
        case 1:
            i = number(field);
            break;
        case 2:
            if (in.peek() == json::Type::boolean)
                b = in.read_bool() ? 1.0 : 0.0;
            else
                wrong(field, "true or false");
            break;
        }
    });
    // f32 wins over i32, and i32 over bool, whatever their order in the text: {"i32": 3, "f32":
    // 2.5} gives 2.5. A misfit beside a usable value is forgotten, since `why` is returned only
    // when no value was found.
    if (f)
        return {f, {}};
    if (i)
        return {i, {}};
    if (b)
        return {b, {}};
    return {std::nullopt, why.empty() ? "it holds none of \"f32\", \"i32\" and \"bool\"" : why};
}

// The earlier document before its meaning is worked out: tagged parameter values by name, and
// fields whose strings are themselves JSON documents.
struct Old {
    std::map<std::string, Tagged> params;
    std::map<std::string, std::string> fields;
};

Old read_old(json::Reader& in) {
    static constexpr std::string_view keys[] = {"params", "fields"};
    static constexpr json::Shape shape{"struct Old", "struct Old with 2 elements", keys};
    Old old;
    json::read_record(in, shape, [&](std::size_t field) {
        std::string_view key;
        if (field == 0) {
            in.begin_object("a map");
            while (in.next_key(key)) {
                std::string name(key);
                // When a name comes twice, the later value replaces the earlier one.
                old.params.insert_or_assign(name, read_tagged(in));
            }
        } else {
            in.begin_object("a map");
            while (in.next_key(key)) {
                std::string name(key);
                old.fields.insert_or_assign(name, in.read_string());
            }
        }
    });
    return old;
}

template <class F> auto read_text(const std::string& text, F&& read) {
    return json::read_document(text, std::forward<F>(read));
}

} // namespace

// Gives nothing only when the outer document doesn't read. Beyond that it saves what it can:
// unknown parameters are skipped, and a field or known value that doesn't read is listed in
// `dropped` with its reason while the rest goes on.
std::optional<HostState> from_earlier_state(std::span<const std::uint8_t> blob) {
    std::span<const std::uint8_t> doc = blob;
    if (blob.size() >= 8 && blob[0] != '{') {
        std::uint64_t n = get_le(blob, 0, 8);
        // A count larger than the bytes behind it can't be a length, so the whole blob stays the
        // document.
        if (n <= blob.size() - 8)
            doc = blob.subspan(8, static_cast<std::size_t>(n));
    }
    std::string text(doc.begin(), doc.end());
    auto old = json::read_document(text, [](json::Reader& in) { return read_old(in); });
    if (!old)
        return std::nullopt;

    HostState state;
    // A known value that doesn't read keeps the parameter as it is, and is
    // named after the fields.
    std::vector<std::pair<std::string, std::string>> unread_params;
    for (const auto& [name, tagged] : old->params) {
        const OldParam* p = old_param(name);
        if (p == nullptr)
            continue;
        if (!tagged.value) {
            unread_params.emplace_back(name, tagged.why);
            continue;
        }
        double v = *tagged.value;
        // The earlier form holds gain as a linear factor, while the parameter is in decibels: 1.0
        // becomes 0 and 0.5 about -6.02. The floor of 0.000001 keeps the logarithm finite, so
        // zero, negative values and NaN all become -120.
        if (p->written == OldParam::gain)
            v = 20.0 * std::log10(std::isnan(v) ? 0.000001 : std::max(v, 0.000001));
        state.params.emplace_back(p->id, v);
    }
    Kept kept;
    // Each field is parsed on its own, so a broken patch doesn't cost the play data or the window
    // size. The reason is described against the field's inner text, which is what was parsed.
    if (auto it = old->fields.find("patch"); it != old->fields.end()) {
        auto r = read_text(it->second, [](json::Reader& in) {
            return json::read_optional(in, [&] { return read_patch_file(in); });
        });
        if (r)
            kept.patch = std::move(r).value();
        else
            state.dropped.emplace_back("patch", r.error().describe(it->second));
    }
    if (auto it = old->fields.find("play"); it != old->fields.end()) {
        auto r = read_text(it->second, [](json::Reader& in) {
            return json::read_optional(in, [&] { return read_saved_play(in); });
        });
        if (r)
            kept.play = std::move(r).value();
        else
            state.dropped.emplace_back("play", r.error().describe(it->second));
    }
    if (auto it = old->fields.find("editor-state"); it != old->fields.end()) {
        auto r = read_text(it->second, [](json::Reader& in) {
            static constexpr std::string_view keys[] = {"size"};
            static constexpr json::Shape shape{
                "struct OldWindow", "struct OldWindow with 1 element", keys, json::required({0})};
            // `size` is required by the shape, so a document without it is a failed read and never
            // leaves this default size in use.
            WindowSize w;
            json::read_record(in, shape, [&](std::size_t) { w = read_window_size(in); });
            return w;
        });
        if (r)
            kept.window = r.value();
        else
            state.dropped.emplace_back("editor-state", r.error().describe(it->second));
    }
    state.dropped.insert(state.dropped.end(), unread_params.begin(), unread_params.end());
    // The fields are packed into the same kind of record an envelope carries, so
    // apply_host_state() treats both forms alike from here on. `extra` is set even when no field
    // was found.
    std::string record = write_kept(kept, true);
    state.extra = std::vector<std::uint8_t>(record.begin(), record.end());
    return state;
}

// The counterpart of from_earlier_state(), giving plain text with no length in front. Kept bytes
// that don't read aren't an error: patch and play are then written as null and the window is left
// out.
std::string to_earlier_state(const KelParams& params, std::span<const std::uint8_t> kept_bytes) {
    json::Writer out(json::Layout::compact);
    out.begin_object(); // keys in ascending order at every level
    std::optional<Kept> kept;
    if (auto r = read_kept({reinterpret_cast<const char*>(kept_bytes.data()), kept_bytes.size()}))
        kept = std::move(r).value();
    out.key("fields");
    out.begin_object();
    // Builds a field's inner document as text; out.string() then writes it as a JSON string, which
    // read_old() expects of every field.
    auto text_of = [](auto&& write) {
        json::Writer w(json::Layout::compact);
        write(w);
        return w.take();
    };
    // A window with a zero side is left out rather than written as a size.
    if (kept && kept->window && kept->window->width != 0 && kept->window->height != 0) {
        out.key("editor-state");
        out.string("{\"size\":[" + std::to_string(kept->window->width) + "," +
                   std::to_string(kept->window->height) + "]}");
    }
    out.key("patch");
    out.string(text_of([&](json::Writer& w) {
        if (kept && kept->patch)
            write_patch_file(w, *kept->patch);
        else
            w.null();
    }));
    out.key("play");
    out.string(text_of([&](json::Writer& w) {
        if (kept && kept->play)
            write_saved_play(w, *kept->play);
        else
            w.null();
    }));
    out.end_object();
    out.key("params");
    out.begin_object();
    // The table's byte order gives the ascending keys, with morph10 before morph2. Every id in it
    // must be one param_index() knows, since the result is used unchecked.
    for (const auto& p : old_params) {
        double v = params.plain(*param_index(p.id));
        out.key(p.name);
        out.begin_object();
        switch (p.written) {
        case OldParam::boolean:
            out.key("bool");
            // read_tagged() turns true into 1.0 and false into 0.0, so a switch survives the trip;
            // a value of exactly 0.5 is written as false.
            out.boolean(v > 0.5);
            break;
        case OldParam::integer:
            out.key("i32");
            out.number(rovivev::numeric::sat_round<std::int32_t>(v));
            break;
        case OldParam::gain:
        case OldParam::real: {
            out.key("f32");
            // Gain goes back to a linear factor: 0 dB gives 1.0 and -6 dB about 0.501. Infinity
            // and NaN end up as null, which read_tagged() reports as a value that doesn't read.
            auto f = static_cast<float>(p.written == OldParam::gain ? std::pow(10.0, v / 20.0) : v);
            // The single-precision value, widened: readers see exactly what was kept.
            if (std::isfinite(f))
                out.number_f64(static_cast<double>(f));
            else
                out.null();
            break;
        }
        }
        out.end_object();
    }
    out.end_object();

    out.key("version");
    out.string("1.2.0");
    out.end_object();
    return out.take();
}

void log_unread_state(std::string_view why) {
    log_line("Warning: The project's state didn't read: " + std::string(why));
}

// Returns false with parameters and plugin untouched when the blob is refused.
bool apply_host_state(KelParams& params, Kelvane& plugin, std::span<const std::uint8_t> blob) {
    EnvelopeResult r = read_envelope(blob);
    std::optional<HostState> state = std::move(r.state);
    if (!state) {
        switch (r.fault) {
        case EnvelopeFault::not_envelope:
            // Logs nothing on failure: a blob that is neither form is refused silently.
            state = from_earlier_state(blob);
            break;
        case EnvelopeFault::version:
            log_unread_state("its envelope has version " + std::to_string(r.version) +
                             ", and only version 1 is read");
            break;
        case EnvelopeFault::corrupt:
            log_unread_state("it is a corrupt envelope");
            break;
        // Reached for an empty blob and for another plugin's envelope, both refused without a line
        // in the log.
        default:
            break;
        }
    }
    if (!state)
        return false;
    // The record is read before anything is applied: a state whose record
    // doesn't read is refused whole, its parameter values too.
    if (state->extra) {
        const auto& extra = *state->extra;
        // This result serves only as a check; load_state() gets the raw bytes again below.
        auto kept = read_kept({reinterpret_cast<const char*>(extra.data()), extra.size()});
        if (!kept) {
            log_unread_state(kept.error());
            return false;
        }
    }
    params.restore_values(state->params);
    params.snap_smoothers();
    // Without a record only the parameters change, and the plugin keeps what it had loaded.
    if (state->extra)
        plugin.load_state(*state->extra);
    return true;
}

} // namespace kelplugin
