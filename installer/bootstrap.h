#pragma once
// INSTALL's run: unpack "SETUP.EX_" from its own folder into a private temporary folder, start it
// with that folder as its only argument, wait for it to end, remove the temporary copy.
#include <functional>
#include <string>

// OwnDir: INSTALL's folder. Report shows a message (caption "Error"). The exit code: 0 after SETUP
// ran, 1 for a second instance, 2 when SETUP.EX_ could not be unpacked or SETUP not be started.
int RunBootstrap(const std::string &OwnDir, const std::function<void(const std::string &)> &Report);
