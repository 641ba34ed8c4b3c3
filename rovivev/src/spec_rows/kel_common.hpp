#pragma once

// Building blocks of the kel family's spec rows: the two kinds of knob the family
// uses and the choice lists that several of its kinds share.

#include "spec_rows/rows.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace rovivev::spec::rows::kel {

// A continuous knob: the stored value is the value the module receives.
constexpr ParamSpec knob(std::string_view name, std::string_view unit, float min, float max,
                         float default_, Scaling scaling = Scaling::linear) {
    return {.name = name,
            .unit = unit,
            .min = min,
            .max = max,
            .default_ = default_,
            .mapping = Mapping::direct(),
            .scaling = scaling};
}

// A selector knob: its whole values 0, 1, 2 ... stand for the choices in order.
constexpr ParamSpec choice(std::string_view name, std::span<const std::string_view> choices,
                           std::size_t default_) {
    return {.name = name,
            .choices = choices,
            .min = 0.0f,
            .max = static_cast<float>(choices.size() - 1),
            .default_ = static_cast<float>(default_),
            .mapping = Mapping::plain(),
            .scaling = Scaling::stepped};
}

inline constexpr std::string_view numbers[] = {
    "0",   "1",   "2",   "3",   "4",   "5",   "6",   "7",   "8",   "9",   "10",  "11",  "12",
    "13",  "14",  "15",  "16",  "17",  "18",  "19",  "20",  "21",  "22",  "23",  "24",  "25",
    "26",  "27",  "28",  "29",  "30",  "31",  "32",  "33",  "34",  "35",  "36",  "37",  "38",
    "39",  "40",  "41",  "42",  "43",  "44",  "45",  "46",  "47",  "48",  "49",  "50",  "51",
    "52",  "53",  "54",  "55",  "56",  "57",  "58",  "59",  "60",  "61",  "62",  "63",  "64",
    "65",  "66",  "67",  "68",  "69",  "70",  "71",  "72",  "73",  "74",  "75",  "76",  "77",
    "78",  "79",  "80",  "81",  "82",  "83",  "84",  "85",  "86",  "87",  "88",  "89",  "90",
    "91",  "92",  "93",  "94",  "95",  "96",  "97",  "98",  "99",  "100", "101", "102", "103",
    "104", "105", "106", "107", "108", "109", "110", "111", "112", "113", "114", "115", "116",
    "117", "118", "119", "120", "121", "122", "123", "124", "125", "126", "127", "128"};

// The labels "first" to "last" (both included), for counts, channels and numbers.
constexpr std::span<const std::string_view> numbered(std::size_t first, std::size_t last) {
    return std::span<const std::string_view>(numbers).subspan(first, last - first + 1);
}

inline constexpr std::string_view off_on[] = {"Off", "On"};

// Free-running or following the transport.
inline constexpr std::string_view sync_modes[] = {"Free", "Clock"};

// Note lengths for tempo-synced kinds, longest first; triplets and dotted notes last.
inline constexpr std::string_view divisions[] = {
    "8 bars", "4 bars", "2 bars", "1 bar", "1/2",    "1/4",   "1/8",
    "1/16",   "1/32",   "1/4 T",  "1/8 T", "1/16 T", "1/4 .", "1/8 .",
};

inline constexpr std::string_view volt_ranges[] = {"1 V", "2 V", "5 V", "10 V"};

} // namespace rovivev::spec::rows::kel
