// The 32-bit ARM packages (the armhf .deb and the arm32 .tar.gz) on the
// processors of the Raspberry Pis that run a 32-bit system: the ARM1176
// (ARMv6) of the Pi Zero and Pi 1, and the Cortex-A7 (ARMv7) of the Pi 2,
// each under qemu-arm's user-mode emulation of that very processor.  Each
// program of each package does its real work there: a whole visit, the
// configuration editor's first screen, a converted book, a check of a
// set-up.  An instruction the processor lacks ends the program on SIGILL,
// and that fails the test whatever the program had printed before.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <tuple>

#include "pelvane/version.h"
#include "tests/packaging/package_fixture.h"
#include "tests/support/scratch_files.h"

namespace {

namespace fs = std::filesystem;

const char kQemu[] = "/usr/bin/qemu-arm-static";
// e_flags of an ARM program: EABI version 5 in the top byte, and the
// soft-float calling convention (Debian's armel port) rather than armhf's.
constexpr uint32_t kArmEabiVersionShift = 24;
constexpr uint32_t kArmEabi5 = 5;
constexpr uint32_t kArmSoftFloat = 0x200;
constexpr uint32_t kArmHardFloat = 0x400;
constexpr int kArmMachine = 40;
// Emulated, a visit takes a few times as long as on this machine.
constexpr int kEmulatedTimeoutMs = 120000;

enum class Package { Deb, Archive };

struct Cpu {
    const char* qemu_name;
    const char* board;
};
const Cpu kCpus[] = {{"arm1176", "Pi Zero, Pi 1: ARMv6"}, {"cortex-a7", "Pi 2: ARMv7"}};

std::string package_file(Package p) {
    if (p == Package::Deb) return std::string("pelvane_") + PELV_VERSION + "_armhf.deb";
    return std::string("pelvane-") + PELV_VERSION + "-linux-arm32.tar.gz";
}

// Unpacks the package into `into` as dpkg or tar would; its bin folder.
std::string unpack_programs(Package p, const std::string& file, const std::string& into) {
    if (p == Package::Deb) {
        EXPECT_EQ(run_argv({"/usr/bin/dpkg", "-x", file, into}), 0) << file;
        return into + "/usr/bin";
    }
    EXPECT_EQ(run_argv({"/bin/tar", "-xzf", file, "-C", into}), 0) << file;
    return into + "/pelvane-" + PELV_VERSION + "-linux-arm32/bin";
}

// A program that stopped on an instruction this processor lacks, or on
// any other signal, failed on it; the message says which.
void expect_ran_to_its_end(const RunResult& r, const Cpu& cpu) {
    EXPECT_FALSE(r.timed_out);
    if (r.signal == SIGILL)
        ADD_FAILURE() << "stopped on an instruction the " << cpu.qemu_name << " lacks (" << cpu.board << "):\n"
                      << r.caller << r.out;
    else
        EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << ":\n" << r.caller << r.out;
}

// Copies `program` into `dir` (the door's and the converter's way: beside
// their files) and gives the copy's path.
std::string copy_into(const std::string& program, const std::string& dir, const std::string& name) {
    fs::copy_file(program, dir + "/" + name);
    fs::permissions(dir + "/" + name, fs::perms::owner_all);
    return dir + "/" + name;
}

class Arm32Package : public ::testing::TestWithParam<std::tuple<Package, int>> {
protected:
    void SetUp() override {
        if (!exists(kQemu)) {
            if (packages_required()) FAIL() << kQemu << " is missing (scripts/install-deps.sh installs it)";
            GTEST_SKIP() << kQemu << " is missing";
        }
        PACKAGE_OR_SKIP(file, package_file(package()));
        bin_ = unpack_programs(package(), file, unpacked_.path());
        ASSERT_TRUE(exists(bin_ + "/pelvane")) << bin_;
    }
    Package package() const { return std::get<0>(GetParam()); }
    const Cpu& cpu() const { return kCpus[std::get<1>(GetParam())]; }
    std::string program(const char* name) const { return bin_ + "/" + name; }

    // `spec` run under the emulated processor: qemu-arm -cpu CPU PROGRAM ARGS.
    RunSpec emulated(const std::string& program, std::vector<std::string> args) const {
        RunSpec s;
        s.program = kQemu;
        s.args = {"-cpu", cpu().qemu_name, program};
        s.args.insert(s.args.end(), args.begin(), args.end());
        s.timeout_ms = kEmulatedTimeoutMs;
        return s;
    }

private:
    ScratchDir unpacked_;
    std::string bin_;
};

TEST_P(Arm32Package, ProgramsAreStaticEabi5SoftFloat) {
    for (const char* name : {"pelvane", "pelvcnv", "pelvadm"}) {
        SCOPED_TRACE(name);
        ElfFacts f = elf_facts(program(name));
        EXPECT_TRUE(f.elf);
        EXPECT_EQ(f.bits, 32);
        EXPECT_EQ(f.machine, kArmMachine);
        EXPECT_FALSE(f.dynamic);
        EXPECT_EQ(f.flags >> kArmEabiVersionShift, kArmEabi5);
        EXPECT_TRUE(f.flags & kArmSoftFloat) << std::hex << f.flags;
        EXPECT_FALSE(f.flags & kArmHardFloat) << std::hex << f.flags;
    }
}

TEST_P(Arm32Package, DoorRunsAWholeVisit) {
    PackageVisit v(program("pelvane"));
    RunSpec how = emulated(v.tree.door_path(), {"EMAIL"});
    how.keys = kVisitKeys;
    RunResult r = run_door(v.tree, how);
    expect_ran_to_its_end(r, cpu());
    expect_one_visit(v, r);
}

// The editor's first screen and the file Q and Enter save, byte for byte
// as this machine's own build of the same source shows and writes them.
TEST_P(Arm32Package, ConfigurationEditorShowsItsFirstScreenAndSaves) {
    ScratchDir arm_dir, native_dir;
    RunSpec how = emulated(copy_into(program("pelvane"), arm_dir.path(), "pelvane"), {"CONFIG"});
    how.cwd = arm_dir.path();
    how.keys = "Q\r";
    RunResult r = run_program(kQemu, how);
    expect_ran_to_its_end(r, cpu());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The title, the first item and the question, between colour changes.
    for (const char* shown : {PELV_PROGRAM_NAME, "Configuration", "] SysOp Name", "] Quit Configuration",
                              "Press the key corresponding to the option of your choice:"})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;

    RunSpec native;
    native.args = {"CONFIG"};
    native.cwd = native_dir.path();
    native.keys = how.keys;
    RunResult n = run_program(copy_into(bin_path("pelvane"), native_dir.path(), "pelvane"), native);
    ASSERT_EQ(n.exit_code, 0) << n.out;
    EXPECT_EQ(r.out, n.out);
    ASSERT_TRUE(exists(native_dir / "pelvane.cfg"));
    EXPECT_EQ(read_bytes(arm_dir / "pelvane.cfg"), read_bytes(native_dir / "pelvane.cfg"));
}

// Release 1.0 books converted in their folder: the same report and the
// same new books as this machine's own build of the converter.
TEST_P(Arm32Package, ConverterConvertsOldBooks) {
    const struct {
        const char* name;
        const char* bytes;
    } old_books[] = {{"USER1.ADD", "Bob One\r\nbob@one.example\r\n"},
                     {"USER3.ADD", "Cy Three\r\n1:2/3\r\nsecond@three.example\r\n"},
                     {"USER4.ADD", "Dee Four\r\n"}};
    ScratchDir arm_dir, native_dir;
    for (const auto& b : old_books) {
        write_bytes(arm_dir / b.name, b.bytes);
        write_bytes(native_dir / b.name, b.bytes);
    }
    RunSpec how = emulated(copy_into(program("pelvcnv"), arm_dir.path(), "pelvcnv"), {"4"});
    how.cwd = arm_dir.path();
    RunResult r = run_program(kQemu, how);
    expect_ran_to_its_end(r, cpu());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(read_bytes(arm_dir / "PV1.ADD"), "Bob One\r\nbob@one.example\r\nNone\r\n");

    RunSpec native;
    native.args = {"4"};
    native.cwd = native_dir.path();
    RunResult n = run_program(copy_into(bin_path("pelvcnv"), native_dir.path(), "pelvcnv"), native);
    ASSERT_EQ(n.exit_code, 0) << n.out;
    EXPECT_EQ(r.out, n.out);
    for (const char* book : {"PV1.ADD", "PV3.ADD", "PV4.ADD"}) {
        SCOPED_TRACE(book);
        ASSERT_TRUE(exists(native_dir / book));
        EXPECT_EQ(read_bytes(arm_dir / book), read_bytes(native_dir / book));
    }
}

// `pelvadm check` of a BBS tree whose door is the package's: the set-up
// passes, with the time zone and the caller's book looked at.
TEST_P(Arm32Package, PelvadmChecksASetUp) {
    PackageVisit v(program("pelvane"));
    RunSpec how = emulated(program("pelvadm"), {"check", v.tree.node_dir()});
    how.cwd = v.tree.door_dir();
    RunResult r = run_program(kQemu, how);
    expect_ran_to_its_end(r, cpu());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.caller;
    EXPECT_EQ(r.out.find("PROBLEM"), std::string::npos) << r.out;
    for (const char* line : {"ok      time zone: TZ=UTC0: local time ", "ok      caller's book: PV1.ADD, 2 entries",
                             "the door would run cleanly"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

std::string case_name(const ::testing::TestParamInfo<Arm32Package::ParamType>& info) {
    std::string cpu = kCpus[std::get<1>(info.param)].qemu_name;
    for (char& c : cpu)
        if (c == '-') c = '_';
    return (std::get<0>(info.param) == Package::Deb ? "deb_" : "archive_") + cpu;
}

INSTANTIATE_TEST_SUITE_P(OnEachProcessor, Arm32Package,
                         ::testing::Combine(::testing::Values(Package::Deb, Package::Archive),
                                            ::testing::Range(0, static_cast<int>(std::size(kCpus)))),
                         case_name);

}  // namespace
