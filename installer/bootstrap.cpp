/*
 * Unpacks the setup program into a fresh temporary folder, runs it as a child process and removes
 * the folder afterwards. A per-user lock file, held until the function returns, keeps a second run
 * out. A pipe between parent and child tells whether the program really started, which fork alone
 * cannot show. The order matters: the child has to end before the cleanup deletes the file it runs
 * from.
 */
#include "installer/bootstrap.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "installer/decompress.h"

namespace {

// A relative TMPDIR is ignored, since its meaning would change with the working directory.
std::string TempRoot()
{
    const char *t = std::getenv("TMPDIR");
    return t && *t == '/' ? t : "/tmp";
}

// Holds an exclusive lock for the run; false when another INSTALL holds it.
bool LockInstance(int &Fd)
{
    const char *rt = std::getenv("XDG_RUNTIME_DIR");
    std::string name = (rt && *rt == '/' ? std::string(rt) : TempRoot()) + "/orvande-install-" +
                       std::to_string(getuid()) + ".lock";
    // O_NOFOLLOW refuses a symbolic link in place of the lock file, and O_CLOEXEC keeps the
    // descriptor, and with it the lock, from passing on to SETUP.
    Fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0)
        return true; // no lock to be had: run alone
    // LOCK_NB makes a second instance fail at once instead of waiting for the first to finish.
    return ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

int RunBootstrap(const std::string &OwnDir, const std::function<void(const std::string &)> &Report)
{
    int lock = -1;
    if (!LockInstance(lock)) {
        ::close(lock);
        return 1;
    }
    // Closes the descriptor on every way out, which releases the lock; -1 means that no lock file
    // could be opened.
    struct Unlock {
        int fd;
        ~Unlock()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } unlock{lock};

    std::string dir = OwnDir;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    const std::string source = dir + "SETUP.EX_";
    std::string tmpl = TempRoot() + "/STPXXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // zero-terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) {
        Report("Couldn't create destination file:\r" + tmpl);
        return 2;
    }
    const std::string tempDir = buf.data();
    const std::string temp = tempDir + "/setup";
    auto cleanup = [&] {
        std::error_code ec;
        std::filesystem::remove_all(tempDir, ec);
    };
    try {
        TDecompressEngine engine;
        engine.CopyFile(source, temp);
    } catch (const EDeCompressError &e) {
        Report(e.what());
        cleanup();
        return 2;
    }
    ::chmod(temp.c_str(), 0700);
    // The pipe closes on a successful exec; a failed one writes its errno into it.
    int fds[2];
    bool started = ::pipe2(fds, O_CLOEXEC) == 0;
    pid_t pid = started ? ::fork() : -1;
    if (pid == 0) {
        // The second entry is the medium's folder, ending in "/", which SETUP takes as its source.
        char *argv[] = {const_cast<char *>(temp.c_str()), const_cast<char *>(dir.c_str()), nullptr};
        ::execv(temp.c_str(), argv);
        // Saved at once, because the write below may change errno.
        int err = errno;
        (void)!::write(fds[1], &err, sizeof err);
        ::_exit(127);
    }
    // The parent has to close its own writing end first, or the read would never see the end of
    // the pipe.
    if (started) {
        ::close(fds[1]);
        int err = 0;
        ssize_t n;
        while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
        }
        ::close(fds[0]);
        // Reading 0 bytes means the pipe closed without an error report. A failed fork also gives
        // 0 bytes, so pid has to be checked too.
        started = pid > 0 && n == 0;
        int status = 0;
        // Waits until SETUP ends and starts again when a signal interrupts the wait.
        while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    cleanup();
    if (!started) {
        Report("Unable to start installation program!");
        return 2;
    }
    return 0;
}
