/*
 * Turns a flat run of floats into entries with a kind, a clip and a payload, so that tests can ask
 * for outlines, colours and strings. Decoding only splits the words; the accessors interpret the
 * payload later by fixed offsets that depend on the kind. Entries copy what they need and outlive
 * the words they came from.
 */
#pragma once

// Reads a screen's draw list back into entries the tests can look at.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace screen_test {

struct Entry {
    int kind = 0; // 1 fill, 2 stroke, 3 text
    std::vector<float> clip;
    std::vector<float> payload;

    // Fill and stroke: the outline's points as x, y pairs.
    std::vector<float> points() const {
        // This index holds the point count n, and the coordinates start two words later: a fill
        // with 4 points uses payload words 21 to 28. Not for texts, which have another layout.
        const std::size_t paint = kind == 2 ? 23 : 19;
        const auto n = static_cast<std::size_t>(payload.at(paint));
        return {payload.begin() + static_cast<std::ptrdiff_t>(paint + 2),
                payload.begin() + static_cast<std::ptrdiff_t>(paint + 2 + 2 * n)};
    }
    // The solid colour of a fill or stroke, or a text's colour.
    std::vector<float> color() const {
        return kind == 3 ? std::vector<float>(payload.begin(), payload.begin() + 4)
                         : std::vector<float>(payload.begin() + 1, payload.begin() + 5);
    }
    std::string text() const {
        std::string s;
        // Each float from index 10 on carries one byte; going through unsigned char keeps values
        // of 128 to 255 intact.
        for (std::size_t i = 10; i < payload.size(); ++i)
            s.push_back(static_cast<char>(static_cast<unsigned char>(payload[i])));
        return s;
    }
    float x() const { return payload.at(6); }
    float y() const { return payload.at(7); }
    // Strokes only: in a fill, index 19 holds the point count.
    float width() const { return payload.at(19); }
};

inline std::vector<Entry> decode(std::span<const float> words) {
    std::vector<Entry> entries;
    std::size_t i = 0;
    // Stops when fewer than six words remain, the size of kind, length and clip.
    while (i + 6 <= words.size()) {
        Entry e;
        e.kind = static_cast<int>(words[i]);
        // The length counts the four clip words and the payload, but not the kind and itself. A
        // text of 3 bytes has 13 payload words, length 17, and takes 19 words. It must be at least
        // 4 and end within the words.
        const auto length = static_cast<std::size_t>(words[i + 1]);
        e.clip.assign(words.begin() + static_cast<std::ptrdiff_t>(i + 2),
                      words.begin() + static_cast<std::ptrdiff_t>(i + 6));
        e.payload.assign(words.begin() + static_cast<std::ptrdiff_t>(i + 6),
                         words.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        entries.push_back(std::move(e));
        i += 2 + length;
    }
    return entries;
}

inline std::vector<std::string> texts(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries)
        if (e.kind == 3)
            out.push_back(e.text());
    return out;
}

} // namespace screen_test
