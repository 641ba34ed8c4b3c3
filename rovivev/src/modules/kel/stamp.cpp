/*
 * Reads a file's size and write time through error codes, so a file that vanishes midway gives
 * none and not an exception. A time that can't be read is left out while the size still counts.
 */
#include "modules/kel/stamp.hpp"

#include <chrono>

namespace rovivev::modules::kel {

std::optional<FileState> file_state(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return std::nullopt;
    FileState state;
    state.size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (!ec) {
        using namespace std::chrono;
        const auto since =
            duration_cast<nanoseconds>(file_clock::to_sys(written).time_since_epoch());
        // Rounding down keeps the nanoseconds from 0 to 999999999 even before 1970: half a second
        // earlier is -1 second and 500000000 nanoseconds.
        const auto secs = floor<seconds>(since);
        state.time = FileTime{static_cast<std::int64_t>(secs.count()),
                              static_cast<std::uint32_t>((since - secs).count())};
    }
    return state;
}

} // namespace rovivev::modules::kel
