/* Preloaded into a program by the tests: every child process it starts
 * (fork, vfork, posix_spawn, posix_spawnp, system, popen) and every program
 * it runs (the exec calls that take an array) is written as a line, the
 * call's name and what it runs, to the file that KEL_CHILD_LOG names, before
 * the call goes ahead as asked. Threads are not child processes and are not
 * written. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Only calls that are safe between fork and exec. */
static void note(const char* call, const char* what) {
    const char* log = getenv("KEL_CHILD_LOG");
    if (!log)
        return;
    char line[1024];
    size_t n = 0;
    for (const char* part = call; *part && n < 500; ++part)
        line[n++] = *part;
    line[n++] = ' ';
    for (const char* part = what ? what : ""; *part && n < sizeof line - 1; ++part)
        line[n++] = *part;
    line[n++] = '\n';
    const int fd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (syscall(SYS_write, fd, line, n) < 0) {
        }
        syscall(SYS_close, fd);
    }
}

#define REAL(type, name) ((type)dlsym(RTLD_NEXT, name))

typedef pid_t (*fork_fn)(void);
typedef int (*spawn_fn)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                        const posix_spawnattr_t*, char* const[], char* const[]);
typedef int (*exec_fn)(const char*, char* const[]);
typedef int (*exec_env_fn)(const char*, char* const[], char* const[]);

pid_t fork(void) {
    note("fork", "");
    return REAL(fork_fn, "fork")();
}

/* The child of a vfork would return through this function's frame, which the
 * parent still needs: it is started by fork instead, which is always sound. */
pid_t vfork(void) {
    note("vfork", "");
    return REAL(fork_fn, "fork")();
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    note("posix_spawn", path);
    return REAL(spawn_fn, "posix_spawn")(pid, path, actions, attributes, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    note("posix_spawnp", file);
    return REAL(spawn_fn, "posix_spawnp")(pid, file, actions, attributes, argv, envp);
}

int system(const char* command) {
    note("system", command);
    return REAL(int (*)(const char*), "system")(command);
}

FILE* popen(const char* command, const char* type) {
    note("popen", command);
    return REAL(FILE * (*)(const char*, const char*), "popen")(command, type);
}

int execv(const char* path, char* const argv[]) {
    note("execv", path);
    return REAL(exec_fn, "execv")(path, argv);
}

int execvp(const char* file, char* const argv[]) {
    note("execvp", file);
    return REAL(exec_fn, "execvp")(file, argv);
}

int execve(const char* path, char* const argv[], char* const envp[]) {
    note("execve", path);
    return REAL(exec_env_fn, "execve")(path, argv, envp);
}

int execvpe(const char* file, char* const argv[], char* const envp[]) {
    note("execvpe", file);
    return REAL(exec_env_fn, "execvpe")(file, argv, envp);
}
