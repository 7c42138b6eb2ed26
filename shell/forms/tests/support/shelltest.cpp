/*
 * Gives the shell tests a throwaway home and one application object for the whole run. The
 * environment registered with GoogleTest makes the folder, points the home, configuration and
 * runtime variables into it, then creates the application and collects the startup steps in a
 * shared trace. The path and trace helpers work on that state, so they are useful only once the
 * environment is set up. Tests clear the trace themselves before the steps they want to compare.
 */
#include "support/shelltest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/forms/application.h"
#include "shell/forms/startup.h"
#include "shell/settings/config.h"

namespace {

// A function-local static is built on first use, so it does not depend on the order of static
// initialisation.
std::string &home()
{
    static std::string h;
    return h;
}

std::vector<std::string> &trace()
{
    static std::vector<std::string> t;
    return t;
}

struct ShellEnv : ::testing::Environment {
    // Qt refers to argc and argv for the application's whole life, so they are members and not
    // locals.
    int argc = 1;
    char name[16] = "shell_test";
    char *argv[2] = {name, nullptr};
    TOrvandeApplication *app = nullptr;
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place and needs a writable array.
        char dir[] = "/tmp/orvande-test-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        home() = dir;
        ::setenv("HOME", dir, 1);
        ::setenv("XDG_CONFIG_HOME", (home() + "/.config").c_str(), 1);
        ::mkdir((home() + "/run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (home() + "/run").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Created after the variables are set, since Qt picks its platform while the application
        // is constructed.
        app = new TOrvandeApplication(argc, argv);
        SetStartupTrace([](const std::string &Step) { trace().push_back(Step); });
    }
    void TearDown() override
    {
        // Pending deletions run while the application still exists.
        ProcessEvents();
        SetStartupTrace(nullptr);
        delete app;
        std::error_code ec;
        std::filesystem::remove_all(home(), ec);
    }
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object.
const auto *env = ::testing::AddGlobalTestEnvironment(new ShellEnv);

} // namespace

int ShellTestAnchor()
{
    return 0;
}

const std::string &TestHome()
{
    return home();
}

std::string TestConfigDir()
{
    return home() + "/.config/orvande";
}

std::string TestRuntimeDir()
{
    return home() + "/run";
}

std::string TestProgramName()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

std::vector<std::string> &Trace()
{
    return trace();
}

void ClearTrace()
{
    trace().clear();
}

std::vector<std::string> TraceFrom(const std::string &From)
{
    // A step that was never traced gives an empty vector.
    auto it = std::find(trace().begin(), trace().end(), From);
    return std::vector<std::string>(it, trace().end());
}

void WriteTestConfig(bool ShowWelcome, bool AutoSaveDesktop)
{
    TConfig config(ConfigFileName(TestConfigDir(), TestProgramName()));
    config.ShowWelcome = ShowWelcome ? 1 : 0;
    config.AutoSaveDesktop = AutoSaveDesktop ? 1 : 0;
    config.Save();
}

bool FileExists(const std::string &Path)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0;
}

void RemoveFile(const std::string &Path)
{
    ::unlink(Path.c_str());
}

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) {
        // Deferred deletions are sent explicitly, as processEvents alone may leave them waiting.
        // Three rounds also catch events that earlier ones post.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
