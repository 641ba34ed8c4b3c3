#include "instance_memory.hpp"

#include "faust_host/bitcode.hpp"

#include <faust/dsp/dsp.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace faust_host::libfaust {

namespace {

// Far more than the library's records beside an instance's heaps (a few
// pointers and counts).
constexpr std::uint64_t records = 64u << 10;
constexpr std::size_t alignment = alignof(std::max_align_t);

// The one manager of every factory (the library shares a factory between
// texts that compile alike, so a manager of each would be replaced under the
// other's feet). The library asks it for memory only inside the calls below,
// which run under LOCK and tell it which block is filled or emptied.
struct Manager final : dsp_memory_manager {
    InstanceMemory* filling = nullptr;
    InstanceMemory* emptying = nullptr;

    void* allocate(size_t size) override {
        if (filling)
            if (void* p = filling->next(size))
                return p;
        return std::malloc(std::max<size_t>(size, 1));
    }
    void destroy(void* p) override {
        if (!emptying || !emptying->holds(p))
            std::free(p);
    }
};

Manager& manager() {
    // Never destroyed: factories may outlive the statics at the process's end.
    static Manager* m = new Manager;
    return *m;
}

// Sets a field of the manager for the time of one library call.
class Using {
public:
    Using(InstanceMemory*& field, InstanceMemory* memory) : field_(field) { field_ = memory; }
    ~Using() { field_ = nullptr; }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;

private:
    InstanceMemory*& field_;
};

} // namespace

std::string mib(std::uint64_t bytes) {
    return std::to_string(bytes / (1u << 20) + (bytes % (1u << 20) != 0)) + " MiB";
}

std::string short_of(std::uint64_t bytes) {
    return "there wasn't " + mib(bytes) + " of memory for an instance";
}

std::uint64_t instance_bytes(const compiler::Instance& found) {
    const std::uint64_t heaps =
        bitcode::heap_bytes(found.int_heap, found.real_heap).value_or(found.memory);
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() - records;
    return std::min(std::max(heaps, found.memory), most) + records;
}

std::unique_ptr<InstanceMemory> InstanceMemory::take(std::uint64_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - alignment)
        return nullptr;
    const auto size = static_cast<std::size_t>(bytes);
    void* start = std::malloc(std::max<std::size_t>(size, 1));
    if (!start)
        return nullptr;
    auto* memory = new (std::nothrow) InstanceMemory(static_cast<std::byte*>(start), size);
    if (!memory)
        std::free(start);
    return std::unique_ptr<InstanceMemory>(memory);
}

InstanceMemory::~InstanceMemory() {
    std::free(start_);
}

void* InstanceMemory::next(std::size_t size) {
    const std::size_t at = (used_ + alignment - 1) / alignment * alignment;
    if (at > size_ || size > size_ - at)
        return nullptr;
    used_ = at + size;
    return start_ + at;
}

bool InstanceMemory::holds(const void* p) const {
    const auto* b = static_cast<const std::byte*>(p);
    return b >= start_ && b < start_ + size_;
}

bool manages_memory(const Faust& faust) {
    return faust.fn().set_memory_manager != nullptr;
}

void manage_memory(const Faust& faust, interpreter_dsp_factory* factory) {
    if (manages_memory(faust))
        faust.fn().set_memory_manager(factory, &manager());
}

interpreter_dsp* make_instance(const Faust& faust, interpreter_dsp_factory* factory,
                               InstanceMemory* memory) {
    const Using filling(manager().filling, memory);
    return faust.fn().create_instance(factory);
}

void delete_instance(const Faust& faust, interpreter_dsp* dsp, InstanceMemory* memory) {
    const Using emptying(manager().emptying, memory);
    faust.fn().delete_instance(dsp);
}

} // namespace faust_host::libfaust
