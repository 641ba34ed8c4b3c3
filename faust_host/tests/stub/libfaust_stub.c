/* A stand-in for libfaust with the entry points the host binds. Its
 * behaviour is chosen through stub_mode, and it counts calls so tests can
 * check locking and that every factory and instance is deleted once. */

#include <faust/gui/CInterface.h>

#include <stdbool.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef void interpreter_dsp_factory;
typedef void interpreter_dsp;

enum {
    normal = 0,
    empty_error = 1,
    unterminated_error = 2,
    no_instance = 3,
    negative_counts = 4,
    soundfile_walked = 5,   /* the C++ walk reports a soundfile (libfaust_stub_ui.cpp) */
    read_outside = 6,       /* the description lists a file outside the folders */
    no_description = 7,     /* the description isn't written */
    soundfile_described = 8 /* the description lists a soundfile */
};

int stub_mode = normal;
atomic_int stub_inside;      /* calls that create or delete, running now */
atomic_int stub_most_inside; /* the most that ever ran at once */
atomic_int stub_factories;   /* created minus deleted */
atomic_int stub_instances;
atomic_int stub_bad_deletes; /* deletes of something not alive */

/* Deleted factories and instances are kept, marked dead, so a second delete
 * is seen; every one made is also on this list, which keeps them reachable
 * and frees them when the library is unloaded. */
typedef struct Made {
    struct Made* next;
} Made;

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

typedef struct {
    Made made;
    int magic;
    int alive;
} Factory;

typedef struct {
    Made made;
    int magic;
    int alive;
    float gain;
} Instance;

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
static void describe(const char* name, int argc, const char* argv[]) {
    const char* folder = NULL;
    int json = 0;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "-json") == 0)
            json = 1;
        if (strcmp(argv[i], "-O") == 0 && i + 1 < argc)
            folder = argv[i + 1];
    }
    if (!json || !folder || stub_mode == no_description)
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s.dsp.json", folder, name);
    FILE* out = fopen(path, "w");
    if (!out)
        return;
    fprintf(out, "{\n\t\"name\": \"%s\",\n\t\"library_list\": [%s],\n\t\"ui\": [ %s ]\n}\n", name,
            stub_mode == read_outside ? "\"/usr/share/faust/x.lib\",\"/etc/passwd\"" : "",
            stub_mode == soundfile_described ? "{ \"type\": \"soundfile\", \"label\": \"s\" }"
                                             : "");
    fclose(out);
}

/* With FAUST_STUB_GATE naming a file, each compile first adds a line to that
 * name with ".compiles" after it, then waits until the file exists (for a
 * minute at most): a slow compile whose end a test of the whole program
 * chooses. */
static void pass_gate(void) {
    const char* gate = getenv("FAUST_STUB_GATE");
    if (!gate)
        return;
    char compiles[4096];
    snprintf(compiles, sizeof compiles, "%s.compiles", gate);
    FILE* out = fopen(compiles, "a");
    if (out) {
        fputs("compile\n", out);
        fclose(out);
    }
    for (int i = 0; i < 6000 && access(gate, F_OK) != 0; ++i)
        usleep(10000);
}

interpreter_dsp_factory* createCInterpreterDSPFactoryFromString(const char* name,
                                                                const char* source, int argc,
                                                                const char* argv[], char* error) {
    (void)source;
    pass_gate();
    enter();
    Factory* f = NULL;
    if (stub_mode == empty_error) {
    } else if (stub_mode == unterminated_error) {
        memset(error, 'x', 4096);
    } else {
        f = calloc(1, sizeof *f);
        remember(&f->made);
        f->magic = 0xfac;
        f->alive = 1;
        atomic_fetch_add(&stub_factories, 1);
        describe(name, argc, argv);
    }
    leave();
    return (interpreter_dsp_factory*)f;
}

bool deleteCInterpreterDSPFactory(interpreter_dsp_factory* factory) {
    enter();
    Factory* f = (Factory*)factory;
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
    (void)factory;
    enter();
    Instance* d = NULL;
    if (stub_mode != no_instance) {
        d = calloc(1, sizeof *d);
        remember(&d->made);
        d->magic = 0xd5b;
        d->alive = 1;
        d->gain = 1.0f;
        atomic_fetch_add(&stub_instances, 1);
    }
    leave();
    return (interpreter_dsp*)d;
}

void deleteCInterpreterDSPInstance(interpreter_dsp* dsp) {
    enter();
    Instance* d = (Instance*)dsp;
    if (!d || d->magic != 0xd5b || !d->alive) {
        atomic_fetch_add(&stub_bad_deletes, 1);
    } else {
        d->alive = 0;
        atomic_fetch_sub(&stub_instances, 1);
    }
    leave();
}

void initCInterpreterDSPInstance(interpreter_dsp* dsp, int rate) {
    (void)dsp;
    (void)rate;
}

void instanceClearCInterpreterDSPInstance(interpreter_dsp* dsp) {
    (void)dsp;
}

int getNumInputsCInterpreterDSPInstance(interpreter_dsp* dsp) {
    (void)dsp;
    return stub_mode == negative_counts ? -3 : 1;
}

int getNumOutputsCInterpreterDSPInstance(interpreter_dsp* dsp) {
    (void)dsp;
    return stub_mode == negative_counts ? -1 : 1;
}

void buildUserInterfaceCInterpreterDSPInstance(interpreter_dsp* dsp, UIGlue* ui) {
    Instance* d = (Instance*)dsp;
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
    Instance* d = (Instance*)dsp;
    for (int i = 0; i < count; ++i)
        out[0][i] = in[0][i] * d->gain;
}
#endif
