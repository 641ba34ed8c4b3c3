/*
 * Builds the table of built-in specs from the row fragments and finds a kind's index by name. The
 * search runs over a compile-time array of indices sorted by kind, so kind_table itself keeps its
 * own order. The spec table is filled on first use and follows the order of kind_table, not that
 * of the fragments.
 */
#include "rovivev/spec/table.hpp"

#include "spec_rows/rows.hpp"

#include <algorithm>
#include <vector>

namespace rovivev::spec {

namespace {

using Fragment = std::span<const Spec> (*)();

constexpr Fragment fragments[] = {
    rows::rows_custom,        rows::rows_legacy_io,    rows::rows_legacy_mixer,
    rows::rows_legacy_switch, rows::rows_legacy_env,   rows::rows_legacy_lfo,
    rows::rows_legacy_random, rows::rows_legacy_seq,   rows::rows_legacy_note,
    rows::rows_legacy_logic,  rows::rows_legacy_level, rows::rows_legacy_audio,
    rows::rows_faust,         rows::rows_kel_osc,      rows::rows_kel_expr,
    rows::rows_kel_sampler,   rows::rows_kel_vocoder,  rows::rows_kel_delay,
    rows::rows_kel_basic,     rows::rows_kel_io,       rows::rows_kel_seq,
    rows::rows_kel_filter,
};

// Kinds sorted by (length, bytes) with their table position, for an
// allocation-free exact lookup.
struct Sorted {
    std::array<std::uint16_t, built_in_count> order{};
    constexpr Sorted() {
        for (std::size_t i = 0; i < built_in_count; ++i)
            order[i] = static_cast<std::uint16_t>(i);
        std::sort(order.begin(), order.end(), [](std::uint16_t a, std::uint16_t b) {
            return less(kind_table[a].kind, kind_table[b].kind);
        });
    }
    // Length decides first, bytes only on a tie: "kel/LFO" (7) comes before "kel/ADSR" (8).
    // Sorting and searching must share this order, or lower_bound would miss entries.
    static constexpr bool less(std::string_view a, std::string_view b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

constexpr Sorted sorted;

struct Table {
    std::vector<const Spec*> specs;
    Table() {
        std::vector<const Spec*> by_index(built_in_count, nullptr);
        for (Fragment f : fragments)
            for (const Spec& s : f()) {
                int i = built_in_index(s.kind);
                // Kinds absent from kind_table are skipped, and the first spec found for a kind
                // wins.
                if (i >= 0 && by_index[i] == nullptr)
                    by_index[i] = &s;
            }
        // Kinds without a spec leave no gap, so a position in specs equals built_in_index only
        // while no earlier kind lacks one.
        for (const Spec* s : by_index)
            if (s != nullptr)
                specs.push_back(s);
    }
};

} // namespace

int built_in_index(std::string_view kind) {
    auto it = std::lower_bound(
        sorted.order.begin(), sorted.order.end(), kind,
        [](std::uint16_t i, std::string_view k) { return Sorted::less(kind_table[i].kind, k); });
    // lower_bound stops at the first kind not less than the wanted one, which may be a different
    // kind.
    if (it == sorted.order.end() || kind_table[*it].kind != kind)
        return -1;
    return *it;
}

std::span<const Spec* const> built_in_table() {
    static const Table table;
    return table.specs;
}

} // namespace rovivev::spec
