/* Preloaded into a compile program by the tests: appends the full path of
 * every file the process opens successfully, one a line, to the file that
 * KEL_OPEN_LOG names. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Opens, writes and closes the log through raw system calls, because a call to open or openat here
   would land in the wrappers below and come back into this function without end. */
static void note(int dir, const char* path) {
    const char* log = getenv("KEL_OPEN_LOG");
    if (!log || !path)
        return;
    /* Holds the longest case: a folder of PATH_MAX bytes, a slash, a path of PATH_MAX bytes and
       the newline. No terminating null is kept, as the length travels in n. */
    char line[2 * PATH_MAX + 2];
    size_t n = 0;
    /* An absolute path is taken as it is and `dir` is ignored, as openat itself does. */
    if (path[0] != '/') {
        /* Relative to the current folder or to the folder `dir` is open on. */
        char link[64];
        ssize_t got;
        if (dir == AT_FDCWD) {
            got = getcwd(line, PATH_MAX) ? (ssize_t)strlen(line) : -1;
        } else {
            /* The kernel shows each open descriptor as a link here, and reading the link gives the
               folder's path. */
            snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
            got = syscall(SYS_readlinkat, AT_FDCWD, link, line, PATH_MAX);
        }
        /* In /tmp, "a.dsp" becomes "/tmp/a.dsp" and a newline, 11 bytes. If the folder can't be
           found, n stays 0 and the path is logged as the caller gave it. Nothing is normalised, so
           ".." stays in the line. */
        if (got > 0) {
            n = (size_t)got;
            line[n++] = '/';
        }
    }
    const size_t len = strnlen(path, PATH_MAX);
    memcpy(line + n, path, len);
    n += len;
    line[n++] = '\n';
    /* O_APPEND puts each write at the file's current end, so processes that share the log don't
       overwrite one another's lines. That also needs the line to go out in a single write. */
    const int fd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    /* A failed write loses this line only; the caller still gets its open file. */
    if (syscall(SYS_write, fd, line, n) < 0) {
    }
    syscall(SYS_close, fd);
}

static mode_t mode_of(int flags, va_list args) {
    /* With none of these bits set, as in a plain O_RDONLY, no variadic argument is read and 0 is
       passed on. */
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(args, int) : 0;
}

/* Defines a function under the C library's own name, which a preloaded library puts ahead of it.
   RTLD_NEXT then finds the definition that comes after this one, and the static pointer keeps it
   for later calls. The note is made after the real call, so a failed open leaves no line. */
#define OPEN(name)                                                                                 \
    int name(const char* path, int flags, ...) {                                                   \
        static int (*real)(const char*, int, ...);                                                 \
        if (!real)                                                                                 \
            real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #name);                        \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = mode_of(flags, args);                                                  \
        va_end(args);                                                                              \
        const int fd = real(path, flags, mode);                                                    \
        if (fd >= 0)                                                                               \
            note(AT_FDCWD, path);                                                                  \
        return fd;                                                                                 \
    }

/* Hands its `dir` on to the note, so a relative path is resolved against that folder and not the
   current one. */
#define OPENAT(name)                                                                               \
    int name(int dir, const char* path, int flags, ...) {                                          \
        static int (*real)(int, const char*, int, ...);                                            \
        if (!real)                                                                                 \
            real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, #name);                   \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = mode_of(flags, args);                                                  \
        va_end(args);                                                                              \
        const int fd = real(dir, path, flags, mode);                                               \
        if (fd >= 0)                                                                               \
            note(dir, path);                                                                       \
        return fd;                                                                                 \
    }

/* Needed beside the open wrappers because the C library's fopen opens its file internally, without
   calling the public open. */
#define FOPEN(name)                                                                                \
    FILE* name(const char* path, const char* how) {                                                \
        static FILE* (*real)(const char*, const char*);                                            \
        if (!real)                                                                                 \
            real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, #name);                 \
        FILE* f = real(path, how);                                                                 \
        if (f)                                                                                     \
            note(AT_FDCWD, path);                                                                  \
        return f;                                                                                  \
    }

/* The forms that glibc's fortified headers call for an open without a mode, hence no variadic
   part. */
#define OPEN_2(name)                                                                               \
    int name(const char* path, int flags) {                                                        \
        static int (*real)(const char*, int);                                                      \
        if (!real)                                                                                 \
            real = (int (*)(const char*, int))dlsym(RTLD_NEXT, #name);                             \
        const int fd = real(path, flags);                                                          \
        if (fd >= 0)                                                                               \
            note(AT_FDCWD, path);                                                                  \
        return fd;                                                                                 \
    }

/* The 64 names are symbols of their own, called by programs built for large file offsets, so each
   needs its wrapper. */
OPEN(open)
OPEN(open64)
OPENAT(openat)
OPENAT(openat64)
OPEN_2(__open_2)
OPEN_2(__open64_2)
FOPEN(fopen)
FOPEN(fopen64)
