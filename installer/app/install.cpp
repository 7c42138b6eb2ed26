// INSTALL: starts SETUP from the medium.
#include <cstdio>
#include <filesystem>
#include <string>

#include "installer/bootstrap.h"

int main(int, char **)
{
    std::error_code ec;
    // Finds the folder of the running program whatever the working directory is; a failure goes
    // into ec instead of being thrown.
    std::string own = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    return RunBootstrap(own, [](const std::string &Message) {
        std::string m = Message;
        // Messages break lines with a carriage return, which on a terminal would overwrite the
        // line.
        for (char &c : m)
            if (c == '\r')
                c = '\n';
        std::fprintf(stderr, "Error: %s\n", m.c_str());
    });
}
