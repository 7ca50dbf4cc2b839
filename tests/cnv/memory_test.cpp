// The converter in process, with an allocator that runs out of memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>

#include "host/host.h"
#include "pelvcnv/convert.h"
#include "tests/cnv/cnv_fixture.h"
#include "tests/support/failing_reads.h"

namespace {

std::string captured;
int allocations_left = 0;

void capture(const char* text) { captured += text; }

CnvEntry* limited_alloc() {
    if (allocations_left <= 0) return nullptr;
    allocations_left--;
    return new (std::nothrow) CnvEntry{};
}

// Runs the converter inside a temporary directory, then comes back.
class CnvInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        cnv_reset();
        cnv.out = capture;
        cnv.alloc = limited_alloc;
        captured.clear();
    }
    void TearDown() override {
        cnv_reset();
        std::filesystem::current_path(saved_);
    }
    CnvDir dir_;
    std::filesystem::path saved_;
};

TEST_F(CnvInProcess, OutOfMemoryStillWritesWhatWasRead) {
    const std::string first_msg =
        "Insufficient memory available to load address file.\n";
    const std::string rest_msg =
        "\1n\1rInsufficient memory available to load remainder of address file.\n";
    const std::string ok = "\nUSER1.ADD file updated successfully!\n";
    const struct {
        const char* what;
        const char* old_file;
        int allocations;
        std::string out;
        const char* book;
    } cases[] = {
        {"no first entry", "Ann\r\na@b\r\nc@d\r\n", 0, first_msg + ok, "Ann\r\n"},
        {"no first entry, name line only", "Ann\r\n", 0, first_msg + ok, "Ann\r\n"},
        {"no room for the third", "Ann\r\na@b\r\nc@d\r\ne@f\r\n", 2,
         rest_msg + ok, "Ann\r\na@b\r\nNone\r\nc@d\r\nNone\r\n"},
        {"just enough", "Ann\r\na@b\r\nc@d\r\n", 2, ok,
         "Ann\r\na@b\r\nNone\r\nc@d\r\nNone\r\n"},
    };
    for (const auto& c : cases) {
        dir_.write("USER1.ADD", c.old_file);
        allocations_left = c.allocations;
        captured.clear();
        EXPECT_EQ(cnv_convert_user(1), CNV_CONVERTED) << c.what;
        EXPECT_EQ(captured, c.out) << c.what;
        EXPECT_EQ(dir_.read("PV1.ADD"), c.book) << c.what;
        EXPECT_EQ(cnv.head, nullptr) << c.what;  // the list starts afresh
    }
}

// A read error in the middle of an old file is not its end: the book would
// come out shorter, so none is written and the old one stays.
TEST_F(CnvInProcess, ReadErrorInAnOldFileIsReportedAndKeepsTheBook) {
    std::string old_file = "Ann\r\n";
    for (int i = 0; i < 800; i++) old_file += "address" + std::to_string(i) + "@x\r\n";
    dir_.write("USER1.ADD", old_file);
    dir_.write("PV1.ADD", "the book from before");
    cnv_reset();
    cnv.out = capture;
    fail_reads_after(1);  // the first block arrives, the next read fails
    CnvResult r = cnv_convert_user(1);
    host_sys = host_sys_real;
    EXPECT_EQ(r, CNV_FAILED);
    EXPECT_EQ(captured, "\nFAILED TO CREATE NEW PV1.ADD FILE!!!\n\a\a");
    EXPECT_EQ(dir_.read("PV1.ADD"), "the book from before");
}

}  // namespace
