// The .tar.gz of the static Linux programs, for amd64, arm64 and 32-bit
// ARM: what it holds and a visit of its door (the arm64 one under
// qemu-user; the 32-bit ones on two processors: arm32_test.cpp).
#include <gtest/gtest.h>

#include <set>

#include "pelvane/version.h"
#include "tests/packaging/package_fixture.h"
#include "tests/support/scratch_files.h"

namespace {

// Unpacks the Linux archive of each machine into a scratch folder and tests what comes out.
// archive_name gives both the file's name in dist/ and the name of the folder inside it, so unpack
// can tell where the programs landed. One test reads ELF headers and looks for the guides; the
// other two build a PackageVisit from the unpacked door, run it and leave the verdict to
// expect_one_visit.
std::string archive_name(const std::string& arch) {
    return std::string("pelvane-") + PELV_VERSION + "-linux-" + arch;
}

// Unpacks the archive into `into`; the folder it unpacked to.
std::string unpack(const std::string& archive, const std::string& arch, const std::string& into) {
    // A failed tar does not stop the test here: the path is returned all the same, and the checks
    // on its files fail after it.
    EXPECT_EQ(run_argv({"/bin/tar", "-xzf", archive, "-C", into}), 0) << archive;
    return into + "/" + archive_name(arch);
}

TEST(LinuxArchive, HoldsStaticProgramsForItsMachineAndTheGuides) {
    struct {
        const char* arch;
        int machine;
        int bits;
    } cases[] = {{"amd64", 62, 64}, {"arm64", 183, 64}, {"arm32", 40, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arch);
        PACKAGE_OR_SKIP(archive, archive_name(c.arch) + ".tar.gz");
        ScratchDir scratch;
        std::string top = unpack(archive, c.arch, scratch.path());
        for (const char* program : {"bin/pelvane", "bin/pelvcnv", "bin/pelvadm"}) {
            SCOPED_TRACE(program);
            ElfFacts f = elf_facts(top + "/" + program);
            EXPECT_TRUE(f.elf);
            EXPECT_EQ(f.machine, c.machine);
            EXPECT_EQ(f.bits, c.bits);
            EXPECT_FALSE(f.dynamic);
        }
        EXPECT_TRUE(exists(top + "/share/doc/pelvane/sysop-guide.md"));
        EXPECT_TRUE(exists(top + "/share/doc/pelvane/converter.md"));
        EXPECT_TRUE(exists(top + "/share/man/man1/pelvane.1.gz"));
        EXPECT_TRUE(exists(top + "/share/man/man1/pelvcnv.1.gz"));
        for (const char* tool : {"mkbbs", "rundoor", "bbsnode", "baja"}) EXPECT_FALSE(exists(top + "/bin/" + tool)) << tool;
    }
}

TEST(LinuxArchive, Amd64DoorRunsAVisit) {
    PACKAGE_OR_SKIP(archive, archive_name("amd64") + ".tar.gz");
    ScratchDir scratch;
    PackageVisit v(unpack(archive, "amd64", scratch.path()) + "/bin/pelvane");
    RunSpec how;
    how.keys = kVisitKeys;
    expect_one_visit(v, run_door(v.tree, how));
}

TEST(LinuxArchive, Arm64DoorRunsAVisitUnderQemu) {
    PACKAGE_OR_SKIP(archive, archive_name("arm64") + ".tar.gz");
    const std::string qemu = "/usr/bin/qemu-aarch64-static";
    if (!exists(qemu)) {
        if (packages_required()) FAIL() << qemu << " is missing (scripts/install-deps.sh installs it)";
        GTEST_SKIP() << qemu << " is missing";
    }
    ScratchDir scratch;
    PackageVisit v(unpack(archive, "arm64", scratch.path()) + "/bin/pelvane");
    RunSpec how;
    // The host starts qemu, not the door, so the door's path comes first in the arguments and the
    // door's own argument, EMAIL, after it.
    how.program = qemu;
    how.args = {v.tree.door_path(), "EMAIL"};
    how.keys = kVisitKeys;
    how.timeout_ms = 60000;
    expect_one_visit(v, run_door(v.tree, how));
}

}  // namespace
