/*
 * Builds a module's description through chained calls and writes it as one JSON object. Every port
 * list has a signal list beside it, and a port and its signal share an index. The written module
 * name is worked out from the stored name and vendor when it is asked for, so the vendor may be
 * set before or after the ports and params.
 */
#include "kelvane_module/spec.hpp"

#include "json_text.hpp"
#include "kelvane_module/text.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace kelvane_module {

namespace {

void add_port(std::vector<std::string>& ports, std::vector<Signal>& signals, std::string port) {
    ports.push_back(std::move(port));
    // The signal list only ever grows here, so signals set for earlier ports survive, and a new
    // port without an entry starts as unstated.
    if (signals.size() < ports.size())
        signals.resize(ports.size(), Signal::unstated);
}

const char* signal_name(Signal s) {
    switch (s) {
    case Signal::audio:
        return "audio";
    case Signal::control:
        return "control";
    case Signal::logic:
        return "logic";
    default:
        // Null tells append_ports() to leave the "signal" member out.
        return nullptr;
    }
}

const char* scaling_name(Scaling s) {
    switch (s) {
    case Scaling::exp:
        return "exp";
    case Scaling::enumeration:
        return "enum";
    default:
        return "lin";
    }
}

void append_ports(std::string& out, const std::vector<std::string>& ports,
                  const std::vector<Signal>& signals) {
    out += '[';
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "{\"name\": ";
        json_text::append_string(out, ports[i]);
        // The index is checked first because the signal list may be shorter than the port list;
        // such a port is written with its name alone.
        if (const char* signal = i < signals.size() ? signal_name(signals[i]) : nullptr) {
            out += ", \"signal\": \"";
            out += signal;
            out += '"';
        }
        out += '}';
    }
    out += ']';
}

void append_param(std::string& out, const Param& p) {
    out += "{\"name\": ";
    json_text::append_string(out, p.name);
    out += ", \"min\": ";
    json_text::append_number(out, p.min);
    out += ", \"max\": ";
    json_text::append_number(out, p.max);
    out += ", \"default\": ";
    json_text::append_number(out, p.default_value);
    out += ", \"unit\": ";
    json_text::append_string(out, p.unit_text);
    out += ", \"scaling\": \"";
    out += scaling_name(p.scaling);
    out += '"';
    if (!p.labels.empty()) {
        out += ", \"labels\": ";
        json_text::append_list(out, p.labels,
                               [&](const std::string& l) { json_text::append_string(out, l); });
    }
    out += '}';
}

} // namespace

Param::Param(std::string name, float min, float max, float default_value)
    : name(std::move(name)), min(min), max(max), default_value(default_value) {}

Param& Param::unit(std::string text) {
    unit_text = std::move(text);
    return *this;
}

// The value of a choice is the index of its label, so three labels give the range 0 to 2. A
// default past the end is lowered to the last label: 5 becomes 2. An empty list gives the range 0
// to 0, as size() - 1 would wrap round to a huge number.
Param Param::choice(std::string name, std::vector<std::string> labels, std::size_t default_index) {
    const std::size_t last = labels.empty() ? 0 : labels.size() - 1;
    Param p(std::move(name), 0, static_cast<float>(last),
            static_cast<float>(std::min(default_index, last)));
    p.labels = std::move(labels);
    p.scaling = Scaling::enumeration;
    return p;
}

Spec::Spec(std::string name) : name(std::move(name)) {}

Spec& Spec::input(std::string port) {
    add_port(inputs, input_signals, std::move(port));
    return *this;
}

Spec& Spec::output(std::string port) {
    add_port(outputs, output_signals, std::move(port));
    return *this;
}

Spec& Spec::input_as(std::string port, Signal signal) {
    input(std::move(port));
    // input() has just made the signal list at least as long as the port list, so this index
    // exists.
    input_signals[inputs.size() - 1] = signal;
    return *this;
}

Spec& Spec::output_as(std::string port, Signal signal) {
    output(std::move(port));
    output_signals[outputs.size() - 1] = signal;
    return *this;
}

Spec& Spec::param(Param knob) {
    params.push_back(std::move(knob));
    return *this;
}

Spec& Spec::vendor(std::string maker) {
    vendor_name = std::move(maker);
    return *this;
}

Spec& Spec::category(std::string key) {
    category_key = std::move(key);
    return *this;
}

// Puts the trimmed vendor into a two-part name: "native/Invert" from "Example" becomes
// "native/Example/Invert". A "faust/" name also comes out under "native/". The name is returned
// unchanged if it has another prefix, if the vendor is blank or if the rest already contains a
// slash.
std::string Spec::full_name() const {
    const std::string_view maker = trim_white_space(vendor_name);
    std::string_view rest;
    if (name.starts_with("native/"))
        rest = std::string_view(name).substr(7);
    else if (name.starts_with("faust/"))
        rest = std::string_view(name).substr(6);
    else
        return name;
    if (maker.empty() || rest.find('/') != std::string_view::npos)
        return name;
    std::string kind = "native/";
    kind += maker;
    kind += '/';
    kind += rest;
    return kind;
}

std::string Spec::to_json() const {
    std::string out = "{\"module\": ";
    json_text::append_string(out, full_name());
    out += ", \"category\": ";
    json_text::append_string(out, category_key);
    out += ", \"inputs\": ";
    append_ports(out, inputs, input_signals);
    out += ", \"outputs\": ";
    append_ports(out, outputs, output_signals);
    out += ", \"params\": ";
    json_text::append_list(out, params, [&](const Param& p) { append_param(out, p); });
    out += ", \"source_hash\": ";
    // Unlike the vendor and midi members below, which are left out when unset, this one is written
    // even without a value.
    if (source_hash)
        json_text::append_string(out, *source_hash);
    else
        out += "null";
    if (const std::string_view maker = trim_white_space(vendor_name); !maker.empty()) {
        out += ", \"vendor\": ";
        json_text::append_string(out, maker);
    }
    if (midi)
        out += ", \"midi\": true";
    out += '}';
    return out;
}

} // namespace kelvane_module
