/*
 * Replaces the program's global operator new and delete with versions that count their calls while
 * the calling thread is inside an AudioPathScope. The forms of new end in allocate() and those of
 * delete in release(), which add to per-thread counters when the thread is armed. A scope notes
 * the counters when it is built and reports how far they have moved since. Memory taken straight
 * from malloc is not counted.
 */
#include "kel_testing/alloc_trap.hpp"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_armed = false;
thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_frees = 0;

void* allocate(std::size_t size, std::size_t align) {
    if (t_armed)
        ++t_allocations;
    // Operator new must return a non-null pointer even for a size of zero, which malloc need not
    // do.
    if (size == 0)
        size = 1;
    // Rounds the size up to a multiple of the alignment, as aligned_alloc requires: 100 bytes at
    // 64 become 163 / 64 * 64 = 128. Plain requests pass an alignment of 0 and go to malloc.
    void* p = align > alignof(std::max_align_t)
                  ? std::aligned_alloc(align, (size + align - 1) / align * align)
                  : std::malloc(size);
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr)
        return;
    if (t_armed)
        ++t_frees;
    std::free(p);
}

} // namespace

namespace kel_testing {

// Only the outermost scope on a thread finds it unarmed and so disarms it later; an inner scope
// that ends leaves the outer one counting.
AudioPathScope::AudioPathScope()
    : start_allocations_(t_allocations), start_frees_(t_frees), outer_(!t_armed) {
    t_armed = true;
}

AudioPathScope::~AudioPathScope() {
    if (outer_)
        t_armed = false;
}

std::size_t AudioPathScope::allocations() const {
    return t_allocations - start_allocations_;
}
std::size_t AudioPathScope::frees() const {
    return t_frees - start_frees_;
}

} // namespace kel_testing

void* operator new(std::size_t size) {
    if (void* p = allocate(size, 0))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t al) {
    if (void* p = allocate(size, static_cast<std::size_t>(al)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return operator new(size, al);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(al));
}

void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
