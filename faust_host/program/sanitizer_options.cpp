// The compile program's own settings for the sanitizers, built into it in the
// sanitizers' builds only. The program runs with an empty environment, so no
// settings given to the tests reach it; these make a compile end as it does
// in the plain build, which is what the program that started it reads:
// - no leak check at the end: the program leaves through _Exit on its way,
//   and what libfaust keeps is libfaust's;
// - a crash ends it by its signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL), which the
//   starting program reports as a crash, instead of a report and status 1;
// - memory it can't have is answered with null, as the plain build's memory
//   limit makes the allocator answer (the limit itself can't be set here: the
//   sanitizers reserve far more address space than they use), and so is a
//   single block larger than the products' limit of 3 GiB; the compile then
//   ends as out of memory;
// - a library preloaded before the sanitizer's own (the tests preload one that
//   logs what the compiler opens) doesn't stop it at its start.

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=3072:"
           "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:verify_asan_link_order=0";
}

extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}
