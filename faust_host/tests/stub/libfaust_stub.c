/* A stand-in for libfaust with the entry points the host and the compile
 * program bind. Its behaviour is chosen by the source it compiles ("stub
 * mode N" in it picks mode N), carried through the bitcode into the host's
 * process, and it counts calls so tests can check locking and that every
 * factory and instance is deleted once. */

#include "stub.h"

#include <faust/gui/CInterface.h>

#include <stdbool.h>

#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef void interpreter_dsp_factory;
typedef void interpreter_dsp;

atomic_int stub_inside;      /* calls that create or delete, running now */
atomic_int stub_most_inside; /* the most that ever ran at once */
atomic_int stub_factories;   /* created minus deleted */
atomic_int stub_instances;
atomic_int stub_bad_deletes; /* deletes of something not alive */
atomic_int stub_reads;       /* factories read back from bitcode */
atomic_int stub_held;        /* an instance of mode held holds its thread now */

/* Deleted factories and instances are kept, marked dead, so a second delete
 * is seen; every one made is also on this list, which keeps them reachable
 * and frees them when the library is unloaded. */
static _Atomic(Made*) made;

static void remember(Made* m) {
    Made* head = atomic_load(&made);
    do {
        m->next = head;
    } while (!atomic_compare_exchange_weak(&made, &head, m));
}

__attribute__((destructor)) static void forget_all(void) {
    Made* m = atomic_exchange(&made, NULL);
    while (m) {
        Made* next = m->next;
        free(m);
        m = next;
    }
}

/* libfaust's globals are torn down by exit handlers that its loading
 * registers; so are the stand-in's. A thread inside the library then would
 * run on through freed state: the stand-in says so and ends the process
 * with status 86 instead. */
static void tear_down(void) {
    if (atomic_load(&stub_inside) > 0) {
        static const char says[] = "libfaust stub: torn down while a thread is inside it\n";
        (void)!write(STDERR_FILENO, says, sizeof says - 1);
        _exit(86);
    }
}

__attribute__((constructor)) static void tear_down_at_exit(void) {
    atexit(tear_down);
}

/* Mode held: made in the host, an instance holds its thread inside the
 * library until the process has begun to leave, and then until the thread
 * that leaves waits (for this thread, when the process waits for it as it
 * should) or the library is torn down under it. The process has begun to
 * leave once its exit handlers have begun, the file STUB_HOLD_UNTIL names is
 * there, or the host has put the thread that leaves into stub_leaver; that
 * thread is the one running the exit handlers, else the host's, else the
 * process's main thread. The file STUB_HELD names is made once it holds. Each
 * wait ends at a deadline of a minute. */
atomic_int stub_leaver; /* the thread that leaves, as the host tells it */
static atomic_int leaving;
static atomic_int leaver; /* the thread running the exit handlers */

static void begin_leaving(void) {
    atomic_store(&leaver, (int)syscall(SYS_gettid));
    atomic_store(&leaving, 1);
}

static int began_leaving(void) {
    const char* until = getenv("STUB_HOLD_UNTIL");
    return atomic_load(&leaving) || atomic_load(&stub_leaver) ||
           (until && access(until, F_OK) == 0);
}

/* Whether the thread that leaves is in a futex wait: a lock or a condition. */
static int leaver_waits(void) {
    int tid = atomic_load(&leaver);
    if (!tid)
        tid = atomic_load(&stub_leaver);
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/syscall", tid ? tid : (int)getpid());
    FILE* in = fopen(path, "r");
    if (!in)
        return 0;
    long number = -1;
    const int read = fscanf(in, "%ld", &number);
    fclose(in);
    return read == 1 && number == SYS_futex;
}

static double seconds_now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void wait_for(int (*done)(void)) {
    const double deadline = seconds_now() + 60.0;
    while (!done() && seconds_now() < deadline)
        usleep(1000);
}

static void hold(void) {
    static atomic_int registered;
    if (!atomic_exchange(&registered, 1))
        atexit(begin_leaving); /* after the host's own: it runs before them */
    atomic_store(&stub_held, 1);
    const char* made = getenv("STUB_HELD");
    FILE* mark = made ? fopen(made, "w") : NULL;
    if (mark)
        fclose(mark);
    wait_for(began_leaving);
    wait_for(leaver_waits);
    atomic_store(&stub_held, 0);
}

static int mode_in(const char* text, const char* prefix) {
    const char* at = text ? strstr(text, prefix) : NULL;
    return at ? atoi(at + strlen(prefix)) : normal;
}

static StubFactory* new_factory(int mode) {
    StubFactory* f = calloc(1, sizeof *f);
    remember(&f->made);
    f->magic = 0xfac;
    f->alive = 1;
    f->mode = mode;
    atomic_fetch_add(&stub_factories, 1);
    return f;
}

static void enter(void) {
    int now = atomic_fetch_add(&stub_inside, 1) + 1;
    int most = atomic_load(&stub_most_inside);
    while (now > most && !atomic_compare_exchange_weak(&stub_most_inside, &most, now)) {
    }
    /* Stay inside long enough for an unlocked caller to overlap. */
    for (volatile int i = 0; i < 20000; ++i) {
    }
}

static void leave(void) {
    atomic_fetch_sub(&stub_inside, 1);
}

const char* getCLibFaustVersion(void) {
    return "0.0-stub";
}

bool startMTDSPFactories(void) {
    return true;
}

/* Writes the JSON description asked for with -json and -O, as libfaust does:
 * its paths without escapes. */
static void describe(int mode, const char* name, int argc, const char* argv[]) {
    const char* folder = NULL;
    int json = 0;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "-json") == 0)
            json = 1;
        if (strcmp(argv[i], "-O") == 0 && i + 1 < argc)
            folder = argv[i + 1];
    }
    if (!json || !folder || mode == no_description)
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s.dsp.json", folder, name);
    FILE* out = fopen(path, "w");
    if (!out)
        return;
    fprintf(out, "{\n\t\"name\": \"%s\",\n\t\"library_list\": [%s],\n\t\"ui\": [ %s ]\n}\n", name,
            mode == read_outside ? "\"/usr/share/faust/x.lib\",\"/etc/passwd\"" : "",
            mode == soundfile_described ? "{ \"type\": \"soundfile\", \"label\": \"s\" }" : "");
    fclose(out);
}

interpreter_dsp_factory* createCInterpreterDSPFactoryFromString(const char* name,
                                                                const char* source, int argc,
                                                                const char* argv[], char* error) {
    const int mode = mode_in(source, "stub mode ");
    /* "gate=PATH": the compile adds a line to PATH.compiles, so that a test
     * can count the compiles begun, then waits until PATH is there. (Taken
     * from the source, as the compile program's environment is empty.) */
    const char* gate = source ? strstr(source, "gate=") : NULL;
    if (gate) {
        char path[4096];
        size_t n = strcspn(gate + 5, " \t\r\n");
        n = n < sizeof path - 20 ? n : sizeof path - 20;
        memcpy(path, gate + 5, n);
        strcpy(path + n, ".compiles");
        FILE* compiles = fopen(path, "a");
        if (compiles) {
            fputs("compile\n", compiles);
            fclose(compiles);
        }
        path[n] = 0;
        while (access(path, F_OK) != 0)
            usleep(10000);
    }
    if (mode == crash)
        raise(SIGSEGV);
    if (mode == greedy)
        stub_take_all_memory();
    while (mode == spin)
        pause();
    enter();
    StubFactory* f = NULL;
    if (mode == empty_error) {
    } else if (mode == unterminated_error) {
        memset(error, 'x', 4096);
    } else {
        f = new_factory(mode);
        describe(mode, name, argc, argv);
    }
    leave();
    return (interpreter_dsp_factory*)f;
}

/* Bitcode in libfaust's own layout, so that the host's checks read it; the
 * mode travels in its metadata. The forging modes break what they say. */
char* writeCInterpreterDSPFactoryToBitcode(interpreter_dsp_factory* factory) {
    StubFactory* f = (StubFactory*)factory;
    if (f->mode == no_bitcode)
        return NULL;
    const int ports = f->mode == negative_counts ? 0 : 1;
    const long long real_heap = f->mode == huge          ? 1LL << 28
                                : f->mode == uncountable ? -2147483647LL
                                                         : 1;
    char dsp[512] = "block_size 1\n";
    if (ports)
        snprintf(dsp, sizeof dsp,
                 "block_size 5\n"
                 "opcode 1 kInt32Value int 0 real 0 offset1 -1 offset2 -1\n"
                 "opcode 24 kLoadInput int 0 real 0 offset1 0 offset2 0\n"
                 "opcode 1 kInt32Value int 0 real 0 offset1 -1 offset2 -1\n"
                 "opcode 25 kStoreOutput int 0 real 0 offset1 0 offset2 0\n");
    const char* ret = "opcode 275 kReturn int 0 real 0 offset1 -1 offset2 -1\n";
    char* out = malloc(4096);
    snprintf(out, 4096,
             "interpreter_dsp_factory float\n"
             "file_version %d\n"
             "Faust version 0.0-stub\n"
             "compile_options -lang interp\n"
             "name Stub\n"
             "sha_key 0\n"
             "opt_level 0\n"
             "%s"
             "inputs %d outputs %d\n"
             "int_heap_size 2 real_heap_size %lld sr_offset 0 count_offset 1 iota_offset -1\n"
             "meta_block\nblock_size 1\nmeta key \"stub mode\" value \"%d\"\n"
             "user_interface_block\nblock_size 1\n"
             "opcode 286 kAddHorizontalSlider offset %d label \"Gain\" key \"\" value \"\" "
             "init 1 min 0 max 4 step 0.1\n"
             "static_init_block\nblock_size 1\n%s"
             "constants_block\nblock_size 1\n%s"
             "reset_ui\nblock_size 1\n%s"
             "clear_block\nblock_size 1\n%s"
             "control_block\nblock_size 1\n%s"
             "dsp_block\n%s%s",
             f->mode == other_version || f->mode == new_header ? 9 : 8,
             f->mode == new_header ? "precision single\n" : "",
             f->mode == forged_inputs ? 1000000 : ports, ports,
             real_heap, f->mode, f->mode == forged_cell ? 7 : 0, ret, ret, ret, ret,
             f->mode == forged_store ? "opcode 6 kStoreReal int 0 real 0 offset1 1 offset2 0\n"
                                     : ret,
             dsp, ret);
    if (f->mode == forged_half)
        out[strlen(out) / 2] = 0;
    return out;
}

void freeCMemory(void* ptr) {
    free(ptr);
}

interpreter_dsp_factory* readCInterpreterDSPFactoryFromBitcode(const char* bitcode, char* error) {
    (void)error;
    if (!bitcode || strncmp(bitcode, "interpreter_dsp_factory float\n", 30) != 0)
        return NULL;
    const int mode = mode_in(bitcode, "\"stub mode\" value \"");
    atomic_fetch_add(&stub_reads, 1);
    enter();
    StubFactory* f = new_factory(mode);
    f->from_bitcode = 1;
    leave();
    return (interpreter_dsp_factory*)f;
}

bool deleteCInterpreterDSPFactory(interpreter_dsp_factory* factory) {
    enter();
    StubFactory* f = (StubFactory*)factory;
    if (!f || f->magic != 0xfac || !f->alive) {
        atomic_fetch_add(&stub_bad_deletes, 1);
    } else {
        f->alive = 0;
        atomic_fetch_sub(&stub_factories, 1);
    }
    leave();
    return true;
}

interpreter_dsp* createCInterpreterDSPInstance(interpreter_dsp_factory* factory) {
    const StubFactory* f = (const StubFactory*)factory;
    if (f->mode == host_throws && f->from_bitcode)
        stub_throw_bad_alloc();
    if ((f->mode == other_version || f->mode == new_header) && !f->from_bitcode)
        raise(SIGSEGV);
    enter();
    if (f->mode == held && f->from_bitcode)
        hold();
    StubInstance* d = NULL;
    if (f->mode != no_instance) {
        d = calloc(1, sizeof *d);
        remember(&d->made);
        d->magic = 0xd5b;
        d->alive = 1;
        d->mode = f->mode;
        d->gain = 1.0f;
        atomic_fetch_add(&stub_instances, 1);
    }
    leave();
    return (interpreter_dsp*)d;
}

void deleteCInterpreterDSPInstance(interpreter_dsp* dsp) {
    enter();
    StubInstance* d = (StubInstance*)dsp;
    if (!d || d->magic != 0xd5b || !d->alive) {
        atomic_fetch_add(&stub_bad_deletes, 1);
    } else {
        d->alive = 0;
        atomic_fetch_sub(&stub_instances, 1);
    }
    leave();
}

void initCInterpreterDSPInstance(interpreter_dsp* dsp, int rate) {
    if (((StubInstance*)dsp)->mode == init_throws && rate == 12345)
        stub_throw_bad_alloc();
}

void instanceClearCInterpreterDSPInstance(interpreter_dsp* dsp) {
    (void)dsp;
}

int getNumInputsCInterpreterDSPInstance(interpreter_dsp* dsp) {
    return ((StubInstance*)dsp)->mode == negative_counts ? -3 : 1;
}

int getNumOutputsCInterpreterDSPInstance(interpreter_dsp* dsp) {
    return ((StubInstance*)dsp)->mode == negative_counts ? -1 : 1;
}

void buildUserInterfaceCInterpreterDSPInstance(interpreter_dsp* dsp, UIGlue* ui) {
    StubInstance* d = (StubInstance*)dsp;
    ui->declare(ui->uiInterface, &d->gain, "unit", "x");
    ui->addHorizontalSlider(ui->uiInterface, "Gain", &d->gain, 1.0f, 0.0f, 4.0f, 0.1f);
}

void metadataCInterpreterDSPInstance(interpreter_dsp* dsp, MetaGlue* meta) {
    (void)dsp;
    meta->declare(meta->metaInterface, "name", "Stub");
}

#ifndef STUB_WITHOUT_COMPUTE
void computeCInterpreterDSPInstance(interpreter_dsp* dsp, int count, FAUSTFLOAT** in,
                                    FAUSTFLOAT** out) {
    StubInstance* d = (StubInstance*)dsp;
    for (int i = 0; i < count; ++i)
        out[0][i] = in[0][i] * d->gain;
}
#endif
