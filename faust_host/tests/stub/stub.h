/* What the stand-in for libfaust makes, shared by its C and C++ parts. */

#pragma once

enum {
    normal = 0,
    empty_error = 1,
    unterminated_error = 2,
    no_instance = 3,
    negative_counts = 4,
    soundfile_walked = 5,    /* the C++ walk reports a soundfile (libfaust_stub_ui.cc) */
    read_outside = 6,        /* the description lists a file outside the folders */
    no_description = 7,      /* the description isn't written */
    soundfile_described = 8, /* the description lists a soundfile */
    crash = 9,               /* the compile dies of SIGSEGV */
    spin = 10,               /* the compile never ends */
    no_bitcode = 11,         /* the factory can't be written as bitcode */
    greedy = 12,             /* the compile takes memory until there is none */
    huge = 13,               /* an instance's heap takes 1 GiB */
    uncountable = 14,        /* the heap's size passed what the compiler counts */
    forged_inputs = 15,      /* the bitcode says 1000000 inputs, the instance has 1 */
    forged_cell = 16,        /* the bitcode puts the control's cell past the heap */
    forged_half = 17,        /* the bitcode is cut in half */
    forged_store = 18,       /* an instruction of the bitcode stores past the heap */
    host_throws = 19,        /* an instance made in the host throws std::bad_alloc */
    init_throws = 20,        /* initialising an instance at 12345 Hz throws std::bad_alloc */
    other_version = 21,      /* the bitcode's file version is 9; an instance made of the
                                factory it compiled crashes (its code can't be checked) */
    held = 22,               /* an instance made in the host holds its thread inside the
                                library as the process ends (libfaust_stub.c) */
    new_header = 23          /* the bitcode's file version is 9 and its header has a line
                                more, as a newer libfaust's might; an instance made of the
                                factory it compiled crashes */
};

/* Takes memory with operator new until it fails (libfaust_stub_ui.cc). */
void stub_take_all_memory(void);
/* Throws std::bad_alloc (libfaust_stub_ui.cc). */
void stub_throw_bad_alloc(void);

typedef struct Made {
    struct Made* next;
} Made;

typedef struct {
    Made made;
    int magic;
    int alive;
    int mode;
    int from_bitcode; /* read back from bitcode: in the host */
} StubFactory;

typedef struct {
    Made made;
    int magic;
    int alive;
    int mode;
    float gain;
} StubInstance;
