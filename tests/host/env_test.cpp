// The environment, local time under a time-zone setting, and the character
// set the locale gives the operator's console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/host.h"
#include "tests/support/test_env.h"

namespace {

// Puts TZ back as it was, so other tests see the usual local time.
struct TzGuard {
    // Copies the value, because the pointer from getenv may no longer hold once the variable is
    // changed.
    TzGuard() {
        const char* tz = getenv("TZ");
        had = tz != nullptr;
        if (had) saved = tz;
    }
    // Runs on a failed ASSERT too. A null pointer stands for a variable that was not set, which
    // differs from an empty one.
    ~TzGuard() {
        set_test_env("TZ", had ? saved.c_str() : nullptr);
    }
    bool had;
    std::string saved;
};

// A setting needs a name before its first '='. The value may be empty and may hold further '='
// signs: "PELV_HOST_T3=a=b" gives "a=b". Success is 0 and refusal -1.
TEST(Env, PutenvTakesOnlyNameEqualsValue) {
    const struct {
        const char* text;
        int want;
    } cases[] = {
        {"", -1},
        {"NOEQUALS", -1},
        {"=value", -1},
        {"PELV_HOST_T1=one", 0},
        {"PELV_HOST_T2=", 0},
        {"PELV_HOST_T3=a=b", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(host_putenv(c.text), c.want) << c.text;
    EXPECT_EQ(host_putenv(nullptr), -1);
    EXPECT_STREQ(host_getenv("PELV_HOST_T1"), "one");
    // Set but empty reads as "", while a name never set reads as null.
    EXPECT_STREQ(host_getenv("PELV_HOST_T2"), "");
    EXPECT_STREQ(host_getenv("PELV_HOST_T3"), "a=b");
    EXPECT_EQ(host_putenv("PELV_HOST_T1=two"), 0);
    EXPECT_STREQ(host_getenv("PELV_HOST_T1"), "two");
    EXPECT_EQ(host_getenv("PELV_HOST_UNSET_NAME"), nullptr);
    EXPECT_EQ(host_getenv(""), nullptr);
}

// Each new TZ must count in the very next host_strftime, with no other call in between.
TEST(Env, TimeZoneTakesEffectAtOnce) {
    TzGuard guard;
    char out[64];
    // 1970 had 365 days, so this lands on the first day of 1971.
    const long t = 86400L * 365 + 3600 * 12 + 60 * 34;   // 1971-01-01 12:34 UTC
    ASSERT_EQ(host_putenv("TZ=UTC0"), 0);
    EXPECT_EQ(host_strftime(out, sizeof out, "%Y-%m-%d %H:%M", t), 16u);
    EXPECT_STREQ(out, "1971-01-01 12:34");
    // EST5 lies five hours behind UTC, so 12:34 becomes 07:34.
    ASSERT_EQ(host_putenv("TZ=EST5"), 0);
    host_strftime(out, sizeof out, "%H:%M %Z", t);
    EXPECT_STREQ(out, "07:34 EST");
    // Ten characters cannot fit in four bytes; the result is 0 and an empty string.
    EXPECT_EQ(host_strftime(out, 4, "%Y-%m-%d", t), 0u) << "too small: nothing, not a part";
    EXPECT_STREQ(out, "");
}

// The three locale variables as they were, put back afterwards.
struct LocaleGuard {
    // The index ties had and saved to the names, and the order is the order in which the variables
    // count.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    LocaleGuard() {
        for (int i = 0; i < 3; i++) {
            const char* v = getenv(kNames[i]);
            had[i] = v != nullptr;
            if (v) saved[i] = v;
        }
    }
    ~LocaleGuard() {
        for (int i = 0; i < 3; i++) set(i, had[i] ? saved[i].c_str() : nullptr);
    }
    // Null removes the variable and "" sets it empty; the cases below need both.
    static void set(int i, const char* value) {
        if (value)
            setenv(kNames[i], value, 1);
        else
            unsetenv(kNames[i]);
    }
    bool had[3];
    std::string saved[3];
};

// The system's zone database answers for the zone names pelvadm check
// accepts beside the TZ rule form; a name it lacks, or none, is no zone.
TEST(Env, ZoneNamesAreKnownFromTheSystemsDatabase) {
    if (!host_is_dir("/usr/share/zoneinfo/America")) GTEST_SKIP() << "no time zone database here";
    EXPECT_TRUE(host_zone_known("America/Chicago"));
    EXPECT_TRUE(host_zone_known("UTC"));
    for (const char* name : {"", "Nowhere", "America/Nowhere", "America"})
        EXPECT_FALSE(host_zone_known(name)) << name;
}

// The first variable that is not empty decides alone: LC_ALL, then LC_CTYPE, then LANG. With
// LC_CTYPE "C" and LANG "C.UTF-8" the answer is 0. The spelling may be utf8 or UTF-8 in any case,
// with a modifier such as @euro behind it.
TEST(Env, ConsoleSpeaksUtf8WhenTheFirstLocaleSetNamesIt) {
    const struct {
        const char *lc_all, *lc_ctype, *lang;
        int utf8;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0},
        {nullptr, nullptr, "C", 0},
        {nullptr, nullptr, "C.UTF-8", 1},
        {nullptr, nullptr, "en_US.utf8", 1},
        {nullptr, nullptr, "de_DE.Utf-8@euro", 1},
        {nullptr, nullptr, "en_US.ISO-8859-1", 0},
        {nullptr, nullptr, "POSIX", 0},
        {nullptr, "C.UTF-8", "C", 1},
        {nullptr, "C", "C.UTF-8", 0},
        {"C", "C.UTF-8", "C.UTF-8", 0},
        {"C.UTF-8", "C", "C", 1},
        {"", "", "C.UTF-8", 1},   // empty counts as not set
        {"", "C", "C.UTF-8", 0},
    };
    LocaleGuard guard;
    for (const auto& c : cases) {
        // All three are set or removed for each case, so nothing carries over from the one before
        // or from the real environment.
        LocaleGuard::set(0, c.lc_all);
        LocaleGuard::set(1, c.lc_ctype);
        LocaleGuard::set(2, c.lang);
        // The dash stands in for null, which must not be streamed as a string.
        EXPECT_EQ(host_console_utf8(), c.utf8) << (c.lc_all ? c.lc_all : "-") << " / " << (c.lc_ctype ? c.lc_ctype : "-")
                                               << " / " << (c.lang ? c.lang : "-");
    }
}

}  // namespace
