// Debian's own package checker on the .deb files: no error and no warning.
// The checker is not a build tool: where it is not installed the test says
// so and is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "pelvane/version.h"
#include "tests/packaging/package_fixture.h"

namespace {

const char kLintian[] = "/usr/bin/lintian";

// The lines of lintian's report that are errors or warnings.
std::string faults_in(const std::string& report) {
    std::istringstream in(report);
    std::string line, faults;
    while (std::getline(in, line))
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) faults += line + "\n";
    return faults;
}

TEST(Lintian, DebPackagesFollowDebiansRules) {
    if (!std::filesystem::exists(kLintian))
        GTEST_SKIP() << "lintian is not installed (Debian package lintian): the .deb files are not checked";
    for (const char* arch : {"amd64", "arm64"}) {
        SCOPED_TRACE(arch);
        PACKAGE_OR_SKIP(deb, std::string("pelvane_") + PELV_VERSION + "_" + arch + ".deb");
        int status = 0;
        const std::string report = output_of({kLintian, "--fail-on", "error,warning", deb}, &status);
        EXPECT_EQ(faults_in(report), "") << report;
        EXPECT_EQ(status, 0) << report;
    }
}

}  // namespace
