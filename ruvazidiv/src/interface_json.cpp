/*
 * Parses an interface from JSON into its structs, one reader for each kind of record.
 * Interface::read takes it as a value inside a larger document, such as a package header, and
 * from_json as a whole text. The readers check form and types only: ranges, counts and names are
 * left to Interface::problem, which nothing here calls, so a caller has to run it on the result.
 * Faults travel as json::Error until from_json gives them back as text.
 */
#include "json_read.hpp"
#include "number.hpp"
#include "ruvazidiv/interface.hpp"

#include "rovivev/json/record.hpp"

namespace ruvazidiv {

namespace json = rovivev::json;

namespace {

// A key's position is the field number in Interface::read, so inserting or moving a key means
// changing that switch and the required list as well. Only module has to be present.
constexpr std::string_view interface_keys[] = {"module", "category",    "inputs", "outputs",
                                               "params", "source_hash", "vendor", "midi"};
constexpr json::Shape interface_shape{"struct Interface", "struct Interface with 8 elements",
                                      interface_keys, json::required({0})};

constexpr std::string_view param_keys[] = {"name", "min",     "max",   "default",
                                           "unit", "scaling", "labels"};
// name, min, max and default are required; unit, scaling and labels otherwise keep what a new
// Param holds.
constexpr json::Shape param_shape{"struct Param", "struct Param with 7 elements", param_keys,
                                  json::required({0, 1, 2, 3})};

constexpr std::string_view input_keys[] = {"name", "pitch", "hidden", "signal"};
constexpr json::Shape input_shape{"struct Port", "struct Port with 4 elements", input_keys,
                                  json::required({0})};

// An output has no pitch or hidden key, so signal is field 1 here but field 3 for an input.
constexpr std::string_view output_keys[] = {"name", "signal"};
constexpr json::Shape output_shape{"struct Port", "struct Port with 2 elements", output_keys,
                                   json::required({0})};

// The two tables run in parallel: the position of the word read picks the Signal. "cv" at 2
// becomes control, and "trigger" at 5 becomes logic, so the finer words are not kept apart after
// reading.
constexpr std::string_view signal_words[] = {"audio", "control", "cv", "logic", "gate", "trigger"};
constexpr Signal signal_of_word[] = {Signal::audio, Signal::control, Signal::control,
                                     Signal::logic, Signal::logic,   Signal::logic};

std::optional<Signal> read_signal(json::Reader& in) {
    return json::read_optional(
        in, [&] { return signal_of_word[json::read_variant(in, signal_words)]; });
}

Input::Port read_input_port(json::Reader& in) {
    Input::Port p;
    json::read_record(in, input_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            p.name = in.read_string();
            break;
        case 1:
            p.pitch = in.read_bool();
            break;
        case 2:
            p.hidden = in.read_bool();
            break;
        default:
            p.signal = read_signal(in);
            break;
        }
    });
    return p;
}

Output::Port read_output_port(json::Reader& in) {
    Output::Port p;
    json::read_record(in, output_shape, [&](std::size_t field) {
        if (field == 0)
            p.name = in.read_string();
        else
            p.signal = read_signal(in);
    });
    return p;
}

// A jack is a name, else the object form. The object is tried on its own
// source text, and any failure of that try is reported as the jack not
// matching either form, where the jack's value ends.
template <class Jack, class ReadPort>
Jack read_jack(json::Reader& in, ReadPort read_port, const char* fault) {
    if (in.peek() == json::Type::string)
        return Jack{in.read_string()};
    // Moves past the whole value and keeps its text, so that in already stands behind the jack
    // when the object is parsed from the copy of the view.
    std::string_view source = in.skip();
    try {
        json::Reader retry(source);
        auto port = read_port(retry);
        // Makes the object account for the whole slice, so leftover text counts as a failed try
        // too.
        retry.finish();
        return Jack{std::move(port)};
    } catch (const json::Error&) {
        // Raised on in, not passed on from retry, whose positions count from the start of the
        // slice and would mislead in the larger document. It throws, so no Jack is returned on
        // this path.
        in.fail(fault);
    }
}

Param read_param(json::Reader& in) {
    Param p;
    json::read_record(in, param_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            p.name = in.read_string();
            break;
        case 1:
            // A value such as 1e39 becomes an infinity here instead of a fault, and
            // Interface::problem refuses it later.
            p.min = read_f64_as_f32(in);
            break;
        case 2:
            p.max = read_f64_as_f32(in);
            break;
        case 3:
            p.default_value = read_f64_as_f32(in);
            break;
        case 4:
            p.unit = in.read_string();
            break;
        case 5:
            p.scaling = in.read_string();
            break;
        default:
            json::read_list(in, [&] { p.labels.push_back(in.read_string()); });
            break;
        }
    });
    return p;
}

} // namespace

// Fields that are absent keep the values a new Interface starts with, so an interface with nothing
// but a module name reads successfully.
Interface Interface::read(json::Reader& in) {
    Interface f;
    json::read_record(in, interface_shape, [&](std::size_t field) {
        switch (field) {
        case 0:
            f.module = in.read_string();
            break;
        case 1:
            f.category = in.read_string();
            break;
        case 2:
            json::read_list(in, [&] {
                // Both kinds of jack share read_jack, so each passes its own record reader and the
                // message that names it.
                f.inputs.push_back(read_jack<Input>(
                    in, read_input_port, "data did not match any variant of untagged enum Input"));
            });
            break;
        case 3:
            json::read_list(in, [&] {
                f.outputs.push_back(
                    read_jack<Output>(in, read_output_port,
                                      "data did not match any variant of untagged enum Output"));
            });
            break;
        case 4:
            json::read_list(in, [&] { f.params.push_back(read_param(in)); });
            break;
        case 5:
            f.source_hash = json::read_optional(in, [&] { return in.read_string(); });
            break;
        case 6:
            f.vendor = in.read_string();
            break;
        default:
            f.midi = in.read_bool();
            break;
        }
    });
    return f;
}

rovivev::Result<Interface, std::string> Interface::from_json(std::string_view text) {
    return read_text<Interface>(text);
}

} // namespace ruvazidiv
