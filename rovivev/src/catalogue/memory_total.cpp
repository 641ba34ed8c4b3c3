/*
 * Gives a memory total in bytes: the value set by a caller, or else half of what the process may
 * use.
 */
#include "rovivev/manifest.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace rovivev::external {

namespace {

// Marks "nothing set".
constexpr std::uint64_t standard = std::numeric_limits<std::uint64_t>::max();
std::atomic<std::uint64_t> chosen{standard};

// The machine's memory, or the address-space limit the process was started
// with (ulimit -v) when that is lower.
std::uint64_t memory_of_the_process() {
    std::uint64_t memory = std::numeric_limits<std::uint64_t>::max();
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 on failure; the total then stays at the maximum until the limit below
    // lowers it.
    if (pages > 0 && page > 0)
        memory = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        memory = std::min<std::uint64_t>(memory, limit.rlim_cur);
    return memory;
}

} // namespace

std::uint64_t memory_total() {
    const std::uint64_t set = chosen.load();
    return set != standard ? set : memory_of_the_process() / 2;
}

void set_memory_total(std::optional<std::uint64_t> bytes) {
    // The largest value is the mark for "nothing set", so an explicit request for it is stored one
    // lower.
    chosen = bytes ? std::min(*bytes, standard - 1) : standard;
}

} // namespace rovivev::external
