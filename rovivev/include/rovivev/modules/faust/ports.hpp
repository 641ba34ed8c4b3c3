#pragma once

// Port names of modules whose jacks are known by name (Faust scripts, native
// modules, compiled-in Faust kinds): the signal kind guessed from a name or
// taken from a declared list, and the depth knobs and retired inputs a script
// declares. Errors are sentences shown to the user unchanged.

#include "rovivev/result.hpp"
#include "rovivev/spec/spec.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovivev::modules::faust {

using Names = std::span<const std::string>;

// The signal kind of a port, guessed from its name.
spec::Signal signal_of(std::string_view name);

// A declared signal word: none for a blank text, else audio, control (cv) or
// logic (gate, trigger).
Result<std::optional<spec::Signal>, std::string> signal_named(std::string_view word);

// One signal per name: from the comma-separated declaration where it gives one,
// else guessed from the name.
Result<std::vector<spec::Signal>, std::string> signals_of(std::optional<std::string_view> declared,
                                                          Names names);

// Ports named as given, with the guessed signal; inputs named V/Oct carry the
// pitch flag. The names must outlive the ports.
std::vector<spec::PortSpec> input_ports(Names names);
spec::PortSpec output_port(std::string_view name);

// Per input: the index of the knob that is its depth knob, from a declaration
// listing inputs whose same-named knob is their depth.
Result<std::vector<std::optional<std::uint8_t>>, std::string>
depths_of(std::optional<std::string_view> declared, Names inputs, Names knobs);

// Per input: the knob that replaced it, from "Input: Knob, octaves 1[, depth Knob]"
// entries separated by semicolons.
Result<std::vector<std::optional<spec::Retired>>, std::string>
retired_of(std::optional<std::string_view> declared, Names inputs, Names knobs);

// The text between double quotes, with quotes, backslashes and control
// characters escaped.
std::string quoted(std::string_view text);

} // namespace rovivev::modules::faust
