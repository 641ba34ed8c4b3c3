#pragma once

// The blob a host keeps in its project: the state envelope with the parameter
// values and the saved-state record, and the import of the earlier layout.

#include "kelplugin/params.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelplugin {

class Kelvane;

// The product's bundle identifier; its FNV-1a hash marks our envelopes.
inline constexpr std::string_view bundle_id = "com.kelvane.rivirav";
std::uint64_t plugin_identity();

struct HostState {
    std::vector<std::pair<std::uint32_t, double>> params;
    std::optional<std::vector<std::uint8_t>> extra; // the saved-state record
    // Fields of an earlier-format record that were there but did not read
    // ("patch", "play", "editor-state"), then parameters of a known name whose
    // value did not read ("tempo", ...), each with why; they are left out.
    std::vector<std::pair<std::string, std::string>> dropped;
};

// The envelope: magic "OAST", version 1, identity, the 26 parameter values in
// id order, the extra bytes and an empty second string.
std::vector<std::uint8_t> write_envelope(const KelParams& params,
                                         std::span<const std::uint8_t> extra);

enum class EnvelopeFault : std::uint8_t {
    empty,          // an empty blob
    not_envelope,   // goes to the import of the earlier layout
    version,        // a version other than 1
    corrupt,        // a field running past the end
    other_identity, // written by another plug-in
};

struct EnvelopeResult {
    std::optional<HostState> state;
    EnvelopeFault fault = EnvelopeFault::empty;
    std::uint32_t version = 0;
};

// Reads an envelope; every length is checked against the blob's size without
// overflow.
EnvelopeResult read_envelope(std::span<const std::uint8_t> blob);

// The earlier layout: a JSON document (optionally behind an 8-byte length)
// with "params" and "fields". None when the blob is not such a document.
std::optional<HostState> from_earlier_state(std::span<const std::uint8_t> blob);
// Writes the earlier layout from the parameter values and a saved-state record.
std::string to_earlier_state(const KelParams& params, std::span<const std::uint8_t> kept);

// Applies a host blob: an envelope, else the earlier layout. The record is read
// first; only when it reads do the parameters take their values and the record
// go to `load_state`. False when the blob is refused (logged, except for a blob
// that is neither an envelope nor the earlier layout, or an envelope of another
// plug-in); the running state is then untouched.
bool apply_host_state(KelParams& params, Kelvane& plugin, std::span<const std::uint8_t> blob);

// The log line of a saved state that is refused: "Warning: The project's state
// didn't read: " and why.
void log_unread_state(std::string_view why);

} // namespace kelplugin
