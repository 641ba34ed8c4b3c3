#pragma once

// Builds .pch2 files for tests: fields of any width packed most significant
// bit first, sections framed with their type and length, and a header.

#include "rovivev/pch2/pch2.hpp"

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

namespace pch2_test {

using Bytes = std::vector<std::uint8_t>;

class BitWriter {
public:
    // Appends the low `bits` bits of `value`.
    BitWriter& put(std::uint32_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            if (used_ % 8 == 0)
                bytes_.push_back(0);
            if ((value >> i) & 1u)
                bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (used_ % 8));
            ++used_;
        }
        return *this;
    }
    // Appends a list of fields given as {value, bits} pairs.
    BitWriter& put(std::initializer_list<std::pair<std::uint32_t, unsigned>> fields) {
        for (auto [value, bits] : fields)
            put(value, bits);
        return *this;
    }
    BitWriter& text(std::string_view s) {
        for (char c : s)
            put(static_cast<std::uint8_t>(c), 8);
        return *this;
    }
    // Zero bits up to the next byte boundary.
    BitWriter& pad() {
        while (used_ % 8 != 0)
            put(0, 1);
        return *this;
    }
    std::size_t bits() const { return used_; }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t used_ = 0;
};

inline constexpr std::string_view saved_header = "Version=Nord Modular G2 File Format 1\r\n"
                                                 "Type=Patch\r\nVersion=23\r\nInfo=BUILD 320\r\n";

class FileBuilder {
public:
    explicit FileBuilder(std::uint8_t version = 23, std::uint8_t file_type = 0,
                         std::string_view header = saved_header) {
        bytes_.assign(header.begin(), header.end());
        bytes_.push_back(0);
        bytes_.push_back(version);
        bytes_.push_back(file_type);
    }
    FileBuilder& section(std::uint8_t type, const Bytes& payload) {
        return section(type, payload, payload.size());
    }
    // A section whose length field says `length`, whatever the payload.
    FileBuilder& section(std::uint8_t type, const Bytes& payload, std::size_t length) {
        bytes_.push_back(type);
        bytes_.push_back(static_cast<std::uint8_t>(length >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(length));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        return *this;
    }
    FileBuilder& section(std::uint8_t type, const BitWriter& w) { return section(type, w.bytes()); }
    FileBuilder& raw(const Bytes& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Section payloads in the file's field layout.

// A module list entry.
struct ModuleFields {
    std::uint8_t type = 97;
    std::uint8_t index = 1;
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    std::uint8_t color = 0;
    std::vector<std::uint8_t> modes;
};

inline BitWriter module_list(std::uint8_t location, const std::vector<ModuleFields>& modules) {
    BitWriter w;
    w.put(location, 2).put(static_cast<std::uint32_t>(modules.size()), 8);
    for (const ModuleFields& m : modules) {
        w.put({{m.type, 8}, {m.index, 8}, {m.column, 7}, {m.row, 7}, {m.color, 8}, {0xFF, 8}});
        w.put(static_cast<std::uint32_t>(m.modes.size()), 4);
        for (std::uint8_t mode : m.modes)
            w.put(mode, 6);
    }
    return w;
}

// Module values: per entry the module index and its value list per variation.
struct ValueEntry {
    std::uint8_t index = 1;
    std::vector<std::vector<std::uint8_t>> lists; // one per variation
};

inline BitWriter value_list(std::uint8_t location, std::uint8_t variations,
                            const std::vector<ValueEntry>& entries) {
    BitWriter w;
    w.put(location, 2).put(static_cast<std::uint32_t>(entries.size()), 8).put(variations, 8);
    for (const ValueEntry& e : entries) {
        const std::size_t n = e.lists.empty() ? 0 : e.lists.front().size();
        w.put(e.index, 8).put(static_cast<std::uint32_t>(n), 7);
        for (std::size_t v = 0; v < e.lists.size(); ++v) {
            w.put(static_cast<std::uint32_t>(v), 8);
            for (std::uint8_t x : e.lists[v])
                w.put(x, 7);
        }
    }
    return w;
}

// The description section with its four kept fields.
inline BitWriter description(std::uint8_t voices, std::uint8_t mono_poly, std::uint8_t variation,
                             std::uint8_t category) {
    BitWriter w;
    w.put(0, 32).put(0, 24).put(0x1F, 5).put(voices, 5).put(0x3FFF, 14).put(0, 3).put(0x7F, 7);
    w.put(mono_poly, 2).put(variation, 8).put(category, 8);
    return w;
}

} // namespace pch2_test

namespace rovivev::pch2 {

// Readable failure output for the records tests compare.
inline void PrintTo(const Pch2Target& t, std::ostream* os) {
    *os << "{" << int(t.location) << ", " << int(t.module) << ", " << int(t.param) << "}";
}
inline void PrintTo(const Pch2Label& l, std::ostream* os) {
    PrintTo(l.target, os);
    for (const std::string& t : l.texts)
        *os << " \"" << t << "\"";
}

} // namespace rovivev::pch2
