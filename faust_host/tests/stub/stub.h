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
    greedy = 12              /* the compile takes memory until there is none */
};

/* Takes memory with operator new until it fails (libfaust_stub_ui.cc). */
void stub_take_all_memory(void);

typedef struct Made {
    struct Made* next;
} Made;

typedef struct {
    Made made;
    int magic;
    int alive;
    int mode;
} StubFactory;

typedef struct {
    Made made;
    int magic;
    int alive;
    int mode;
    float gain;
} StubInstance;
