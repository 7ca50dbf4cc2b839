// The Debian package: its control fields, what it installs, and the
// installed door used the ways the sysop guide describes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "pelvane/version.h"
#include "tests/packaging/package_fixture.h"
#include "tests/support/scratch_files.h"

namespace {

std::string deb_name(const std::string& arch) { return std::string("pelvane_") + PELV_VERSION + "_" + arch + ".deb"; }

std::string field(const std::string& deb, const std::string& name) {
    int status = 0;
    std::string v = output_of({"/usr/bin/dpkg-deb", "-f", deb, name}, &status);
    EXPECT_EQ(status, 0) << name;
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
}

// dpkg -x: the package's files as dpkg would install them, below `root`.
void unpack(const std::string& deb, const std::string& root) {
    ASSERT_EQ(run_argv({"/usr/bin/dpkg", "-x", deb, root}), 0) << deb;
}

TEST(DebPackage, ControlFieldsNameThisVersionAndNoDependency) {
    for (const char* arch : {"amd64", "arm64", "armhf"}) {
        SCOPED_TRACE(arch);
        PACKAGE_OR_SKIP(deb, deb_name(arch));
        EXPECT_EQ(field(deb, "Package"), "pelvane");
        EXPECT_EQ(field(deb, "Version"), PELV_VERSION);
        EXPECT_EQ(field(deb, "Architecture"), arch);
        EXPECT_NE(field(deb, "Maintainer").find('<'), std::string::npos);
        std::string description = field(deb, "Description");
        EXPECT_EQ(description.rfind("Personal address book door", 0), 0u) << description;
        EXPECT_NE(description.find("\n "), std::string::npos) << "no long description";
        // Static programs: nothing to depend on.
        EXPECT_EQ(field(deb, "Depends"), "");
        EXPECT_EQ(field(deb, "Pre-Depends"), "");
    }
}

TEST(DebPackage, InstallsTheProgramsAndTheGuidesOnly) {
    PACKAGE_OR_SKIP(deb, deb_name("amd64"));
    ScratchDir root;
    unpack(deb, root.path());
    std::set<std::string> files;
    for (const std::string& name : tree(root.path()))
        if (std::filesystem::is_regular_file(root / name) && name.find("/img/") == std::string::npos)
            files.insert(name);
    std::set<std::string> expected = {"usr/bin/pelvane", "usr/bin/pelvcnv", "usr/bin/pelvadm",
                                      "usr/share/doc/pelvane/converter.md",
                                      "usr/share/doc/pelvane/sysop-guide.md",
                                      "usr/share/doc/pelvane/copyright",
                                      "usr/share/doc/pelvane/changelog.gz",
                                      "usr/share/lintian/overrides/pelvane"};
    // Every manual page of the source tree's docs/man/.
    for (const auto& page : std::filesystem::directory_iterator(std::string(PELV_SOURCE_DIR) + "/docs/man"))
        if (page.path().extension() == ".1")
            expected.insert("usr/share/man/man1/" + page.path().filename().string() + ".gz");
    EXPECT_TRUE(expected.count("usr/share/man/man1/pelvane.1.gz"));
    EXPECT_EQ(files, expected);
    ElfFacts door = elf_facts(root / "usr/bin/pelvane");
    EXPECT_TRUE(door.elf);
    EXPECT_EQ(door.machine, 62);
    EXPECT_FALSE(door.dynamic);
}

// dpkg itself, into a root of its own: the package installs and removes
// without a maintainer script, and removing it leaves none of its files.
TEST(DebPackage, InstallsAndRemovesWithDpkg) {
    PACKAGE_OR_SKIP(deb, deb_name("amd64"));
    ScratchDir root;
    for (const char* dir : {"var/lib/dpkg/info", "var/lib/dpkg/updates"})
        std::filesystem::create_directories(root / dir);
    write_bytes(root / "var/lib/dpkg/status", "");
    // The host's own dpkg log is not this root's business.
    const std::string dpkg = "/usr/bin/dpkg", at = "--root=" + root.path(), log = "--log=/dev/null";
    ASSERT_EQ(run_argv({dpkg, "--force-not-root", log, at, "-i", deb}), 0);
    for (const char* file : {"usr/bin/pelvane", "usr/share/doc/pelvane/sysop-guide.md",
                             "usr/share/man/man1/pelvane.1.gz", "usr/share/man/man1/pelvcnv.1.gz"})
        EXPECT_TRUE(exists(root / file)) << file;
    int status = 0;
    std::string listed = output_of({dpkg, at, "-L", "pelvane"}, &status);
    EXPECT_NE(listed.find("/usr/bin/pelvcnv\n"), std::string::npos) << listed;

    ASSERT_EQ(run_argv({dpkg, "--force-not-root", log, at, "-r", "pelvane"}), 0);
    for (const char* gone : {"usr/bin/pelvane", "usr/bin/pelvcnv", "usr/bin/pelvadm", "usr/share/doc/pelvane",
                             "usr/share/man/man1/pelvane.1.gz"})
        EXPECT_FALSE(exists(root / gone)) << gone;
}

// The guide's way: the installed program copied into the door's own
// directory, its configuration beside it.
TEST(DebPackage, InstalledDoorCopiedIntoTheDoorDirectoryRunsAVisit) {
    PACKAGE_OR_SKIP(deb, deb_name("amd64"));
    ScratchDir root;
    unpack(deb, root.path());
    PackageVisit v(root / "usr/bin/pelvane");
    RunSpec how;
    how.keys = kVisitKeys;
    expect_one_visit(v, run_door(v.tree, how));
}

// The program left in /usr/bin and started by the BBS in the door's
// directory finds no file beside itself and reads pelvane.cfg there.
TEST(DebPackage, InstalledProgramReadsTheConfigurationOfTheDirectoryItRunsIn) {
    PACKAGE_OR_SKIP(deb, deb_name("amd64"));
    ScratchDir root;
    unpack(deb, root.path());
    PackageVisit v(root / "usr/bin/pelvane");
    RunSpec how;
    how.program = root / "usr/bin/pelvane";
    how.keys = kVisitKeys;
    expect_one_visit(v, run_door(v.tree, how));

    // Without that file it runs on its defaults: no time zone.
    std::filesystem::remove(v.tree.config_path());
    how.keys = "Q";
    RunResult r = run_door(v.tree, how);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.caller.find("Unable to set TZ"), std::string::npos) << r.caller;

    // A file beside the installed program is read first, from any directory.
    bbsfix::BbsTree::write_file(root / "usr/bin/pelvane.cfg", "TimeZone TZ=UTC0\r\n");
    r = run_door(v.tree, how);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.caller.find("Unable to set TZ"), std::string::npos) << r.caller;
}

// The configuration editor of the program left in /usr/bin writes beside
// the program, not into the directory it runs in: the guide therefore has
// the sysop copy the program into the door's directory first.
// A symbolic link in the door's directory leads to the same place: the
// program's own path is the file the link names.
TEST(DebPackage, InstalledEditorWritesBesideTheProgram) {
    PACKAGE_OR_SKIP(deb, deb_name("amd64"));
    for (bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "through a link in the door's directory" : "from /usr/bin");
        ScratchDir root;
        unpack(deb, root.path());
        std::string door_dir = root / "door";
        std::filesystem::create_directories(door_dir);
        std::string program = root / "usr/bin/pelvane";
        if (through_link) {
            std::filesystem::create_symlink(program, door_dir + "/pelvane");
            program = door_dir + "/pelvane";
        }
        RunSpec how;
        how.args = {"CONFIG"};
        how.cwd = door_dir;
        how.keys = "Q\r";
        RunResult r = run_program(program, how);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(exists(root / "usr/bin/pelvane.cfg"));
        EXPECT_FALSE(exists(door_dir + "/pelvane.cfg"));
    }
}

}  // namespace
