// Windows programs started through Wine on this side: where Wine is, the
// environment of every run (one prefix, quiet), a prefix made once and a
// persistent server with Wine's own service processes up, and the command
// line that starts a program.  Used by the tests and the bench; not part
// of the Windows build.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bbsfix {

struct Wine {
    std::string loader;   // "" when Wine is not installed
    std::string server;
    std::string prefix;
};

// Wine on this machine; the prefix is WINEPREFIX when set, else
// default_prefix.
Wine find_wine(const std::string& default_prefix);

// Variables for every Windows program run: the prefix, no debug channels
// (their lines would land on the caller's channel), no desktop, no offer
// to install .NET or a browser engine.  An empty value removes a variable.
std::vector<std::pair<std::string, std::string>> wine_environment(const Wine& wine);

// "" once the prefix exists and a persistent server runs; else why not.
// Several processes may call it at once (a lock file beside the prefix).
std::string prepare_wine(const Wine& wine);

// The loader and its arguments that start `exe` (a path of this side,
// given to Wine as Windows names it) with `args`.
std::vector<std::string> wine_command(const Wine& wine, const std::string& exe, const std::vector<std::string>& args);

}  // namespace bbsfix
