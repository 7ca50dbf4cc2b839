// The guide's install section lists every package scripts/package.sh makes,
// by its file name, so that a sysop finds the one for the machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/packaging/package_fixture.h"
#include "tests/support/scratch_files.h"

namespace {

bool is_package(const std::string& name) {
    for (const char* ending : {".deb", ".tar.gz", ".zip"}) {
        std::string e = ending;
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

TEST(PackageList, TheGuideNamesEveryPackage) {
    PACKAGE_OR_SKIP(dist, "");
    const std::string guide = read_bytes(std::string(PELV_SOURCE_DIR) + "/docs/sysop-guide.md");
    ASSERT_FALSE(guide.empty());
    int packages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dist)) {
        std::string name = entry.path().filename().string();
        if (!is_package(name)) continue;
        packages++;
        EXPECT_NE(guide.find("`" + name + "`"), std::string::npos) << name << " is not in the guide's list";
    }
    EXPECT_GT(packages, 0);
}

}  // namespace
