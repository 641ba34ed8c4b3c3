#pragma once

// A ring buffer of fixed length with fractional reads, for delays, chorus,
// reverb and strings. The memory is taken once, at construction; reading and
// writing never allocate.

#include <cstddef>
#include <memory>

namespace rovivev::modules::kel {

class DelayLine {
public:
    // A zeroed line of `length` samples (at least 4). Throws std::bad_alloc when
    // the memory cannot be had; the factory turns that into "no module".
    explicit DelayLine(std::size_t length);

    std::size_t size() const { return n_; }

    // Stores a sample at the write position and advances it.
    void write(float v) {
        data_[pos_] = v;
        pos_ = pos_ + 1 == n_ ? 0 : pos_ + 1;
    }

    // The sample k whole samples back (1 = the newest); k is taken in [1, n].
    float at(std::size_t k) const {
        if (k < 1)
            k = 1;
        else if (k > n_)
            k = n_;
        return data_[(pos_ + n_ - k) % n_];
    }

    // The value d samples back with 4-point cubic (Catmull-Rom) interpolation;
    // d is clamped to [1, n - 3] so a read never leaves the line.
    float read(float d) const;

private:
    std::unique_ptr<float[]> data_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// The length of a line that must hold `samples` (a product of a rate and a time,
// possibly fractional): ceil(max(samples, 1)) + 4, saturating.
std::size_t line_length(double samples);

} // namespace rovivev::modules::kel
