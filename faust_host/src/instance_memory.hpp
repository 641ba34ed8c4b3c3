#pragma once

// The memory of interpreter instances in the host. libfaust 2.54 doesn't
// survive an allocation that fails while it makes an instance (its clean-up
// crashes the process), but its factories take a memory manager: each
// instance is made in one block taken here first, so that a want of memory is
// found before libfaust is asked for anything, and libfaust never meets it.

#include "faust_host/libfaust.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace faust_host::libfaust {

// The bytes one instance's block needs: what the compile program found an
// instance to take, or its heaps when those are more, with room for the
// library's own small records.
std::uint64_t instance_bytes(const compiler::Instance& found);

// The bytes in whole MiB, rounded up: "61 MiB".
std::string mib(std::uint64_t bytes);
// Why no instance was made when its block couldn't be had.
std::string short_of(std::uint64_t bytes);

// One instance's block.
class InstanceMemory {
public:
    // None when there isn't that much memory to have.
    static std::unique_ptr<InstanceMemory> take(std::uint64_t bytes);
    ~InstanceMemory();
    InstanceMemory(const InstanceMemory&) = delete;
    InstanceMemory& operator=(const InstanceMemory&) = delete;

    // The next piece, aligned for anything; null when the block is used up.
    void* next(std::size_t size);
    bool holds(const void* p) const;

private:
    InstanceMemory(std::byte* start, std::size_t size) : start_(start), size_(size) {}
    std::byte* start_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// Whether the library takes a memory manager; without one its instances take
// their own memory, and no block is taken for them.
bool manages_memory(const Faust& faust);

// Hands the factory's instances their memory from the blocks below from now
// on, where the library takes a manager. With LOCK held.
void manage_memory(const Faust& faust, interpreter_dsp_factory* factory);

// Makes an instance of the factory in `memory` (none where the library takes
// no manager), with LOCK held; null when the library made none. What the
// library throws goes through.
interpreter_dsp* make_instance(const Faust& faust, interpreter_dsp_factory* factory,
                               InstanceMemory* memory);
// Deletes an instance made in `memory`, with LOCK held; the block goes after.
void delete_instance(const Faust& faust, interpreter_dsp* dsp, InstanceMemory* memory);

} // namespace faust_host::libfaust
