/*
 * Starts programs through posix_spawn and translates errno values into the ps codes. Both public
 * calls go through Spawn and, when it fails, CodeOf; they differ in who runs Wait, a detached
 * thread or the caller itself. The child gets this process's environment.
 */
#include "platform/process.h"

#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

int CodeOf(int err)
{
    switch (err) {
    case ENOENT:
        return psFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return psPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return psAccessDenied;
    case ENOEXEC:
    case E2BIG:
        return psBadFormat;
    default:
        return psNoResources;
    }
}

// Spawns the program; 0 and the child's id, or the errno.
int Spawn(const std::vector<std::string> &Argv, pid_t &Pid)
{
    if (Argv.empty() || Argv[0].empty())
        return ENOENT;
    const std::string &prog = Argv[0];
    if (prog.find('/') != std::string::npos) {
        // A directory would be reported as access denied by exec; report what the user sees.
        struct stat st;
        if (stat(prog.c_str(), &st) != 0)
            return errno;
        if (S_ISDIR(st.st_mode))
            return EACCES;
    }
    // The pointers refer to the strings in Argv, which must stay unchanged until the spawn call
    // returns; a null pointer ends the list.
    std::vector<char *> args;
    args.reserve(Argv.size() + 1);
    for (const std::string &a : Argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // Both calls return the error number instead of setting errno.
    int rc = prog.find('/') != std::string::npos
                 ? posix_spawn(&Pid, prog.c_str(), nullptr, nullptr, args.data(), environ)
                 : posix_spawnp(&Pid, prog.c_str(), nullptr, nullptr, args.data(), environ);
    return rc;
}

int Wait(pid_t Pid)
{
    int status = 0;
    // A signal handled by this process can interrupt the wait, which is then repeated.
    while (waitpid(Pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by signal 9 gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

int StartProgram(const std::vector<std::string> &Argv)
{
    pid_t pid;
    int err = Spawn(Argv, pid);
    if (err)
        return CodeOf(err);
    // Nobody waits for the program; reap it when it ends so that it leaves no zombie.
    try {
        // The id is captured by value because this function returns before the thread ends.
        std::thread([pid] { Wait(pid); }).detach();
    } catch (...) {
    }
    return psStarted;
}

int StartProgramAndWait(const std::vector<std::string> &Argv, int &ExitCode)
{
    pid_t pid;
    int err = Spawn(Argv, pid);
    if (err)
        return CodeOf(err);
    ExitCode = Wait(pid);
    return psStarted;
}
