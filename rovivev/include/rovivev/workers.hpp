#pragma once

// Running the independent jobs of one block side by side: the engine hands the
// voices of a block to a `Workers` object, which the plug-in's voice pool
// implements.

#include "rovivev/function_ref.hpp"

#include <cstddef>

namespace rovivev {

using Job = FunctionRef<void(std::size_t)>;

class Workers {
public:
    virtual ~Workers() = default;
    // Calls job(i) exactly once for every i below count, possibly several at a
    // time on other threads (the calling thread may take part), and returns when
    // every call has returned. A fault raised by a call is raised again here
    // once all calls are done.
    virtual void run(std::size_t count, Job job) = 0;
};

} // namespace rovivev
