#include "rovivev/modules/kel/samples.hpp"

#include "modules/kel/files.hpp"
#include "rovivev/modules/kel/wav.hpp"
#include "rovivev/numeric.hpp"

#include <new>
#include <stdexcept>

namespace rovivev::modules::kel::samples {

namespace {

Result<Sample, std::string> decode(const std::filesystem::path& path) {
    std::string name = files::lossy(files::stem(path.filename().string()));
    auto bytes = files::read_whole(path);
    if (!bytes)
        return fail(bytes.error());
    // Decode no more than a sample keeps: 600 seconds at the file's rate.
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    if (auto layout = wav::chunks(*bytes))
        limit = numeric::sat_cast<std::uint64_t>(600.0 * static_cast<double>(layout->rate));
    auto audio = wav::audio(*bytes, limit);
    if (!audio)
        return fail(audio.error());
    bytes->clear();
    bytes->shrink_to_fit();
    return Sample(std::move(name), std::move(audio->samples), audio->channels, audio->rate);
}

} // namespace

// A file too large for memory is one failed sample, not the end of the host.
Result<Sample, std::string> read_sample(const std::filesystem::path& path) {
    try {
        return decode(path);
    } catch (const std::bad_alloc&) {
        return fail(std::string("not enough memory to load it"));
    } catch (const std::length_error&) {
        return fail(std::string("not enough memory to load it"));
    }
}

} // namespace rovivev::modules::kel::samples
