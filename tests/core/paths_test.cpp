/*
 * Tests how paths are expanded, where images go by default and which configuration file is chosen.
 * configSearchPaths builds an ordered candidate list from the argument, the environment, the
 * working directory, the program's directory and the user's configuration directory, and
 * resolveConfigPath returns the first entry that is a regular file. Results depend on process-wide
 * state, so the tests pin HOME, the other variables and the working directory with scoped helpers.
 * The file tests work in temporary directories, and one uses a child process to give up root
 * rights.
 */
#include "core/paths.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
using test::ScopedCwd;
using test::ScopedEnv;

TEST(PathsExpandUserTest, Cases) {
    ScopedEnv home("HOME", "/home/op");
    ScopedEnv foo("FOO", "bar");
    ScopedEnv foo_bar("FOO_BAR", "long");
    ScopedEnv digit("1X", "one");
    ScopedEnv literal("LITERAL", "$FOO~/x${FOO}");
    ScopedEnv empty("EMPTY_VAR", "");
    ScopedEnv unset("UNSET_VAR", std::nullopt);
    struct Case {
        const char* in;
        const char* out;
    };
    // Expansion is one pass from left to right. A tilde counts only at the start, alone or before
    // a slash. A name is the longest run of ASCII letters, digits and underscores, so $FOO_BAR is
    // not $FOO plus text, and 1X is a valid name. The closing brace is optional: "${FOO x}" ends
    // the name at the space and keeps the rest. A dollar without a name stays as it is, an unset
    // variable becomes empty, and inserted values are not expanded again.
    const Case cases[] = {
        {"", ""},
        {"~", "/home/op"},
        {"~/x", "/home/op/x"},
        {"~user/x", "~user/x"},
        {"~~", "~~"},
        {"a~/b", "a~/b"},
        {"/abs/~/x", "/abs/~/x"},
        {"~$FOO", "~bar"},
        {"$FOO/y", "bar/y"},
        {"${FOO}z", "barz"},
        {"${FOO", "bar"},
        {"${FOO x}", "bar x}"},
        {"${FOO}}", "bar}"},
        {"$FOO_BAR", "long"},
        {"$FOO-BAR", "bar-BAR"},
        {"$1X", "one"},
        {"$", "$"},
        {"a$", "a$"},
        {"${", "${"},
        {"${}", "${}"},
        {"${-x}", "${-x}"},
        {"$-x", "$-x"},
        {"$$FOO", "$bar"},
        {"$UNSET_VAR/x", "/x"},
        {"${UNSET_VAR}/x", "/x"},
        {"$EMPTY_VAR/x", "/x"},
        {"$LITERAL", "$FOO~/x${FOO}"},
        {"~/$LITERAL", "/home/op/$FOO~/x${FOO}"},
        {"/var/lib/ovkara/images", "/var/lib/ovkara/images"},
        {"caf\xc3\xa9/$FOO\xc3\xa9", "caf\xc3\xa9/bar\xc3\xa9"},  // a name is ASCII only
    };
    for (const auto& c : cases) EXPECT_EQ(paths::expandUser(c.in), c.out) << c.in;
}

TEST(PathsExpandUserTest, HomeIsJoinedByPlainConcatenation) {
    {
        ScopedEnv home("HOME", "/home/op/");
        EXPECT_EQ(paths::expandUser("~/x"), "/home/op//x");
    }
    {
        ScopedEnv home("HOME", "$FOO~");  // the home value is not scanned again
        ScopedEnv foo("FOO", "bar");
        EXPECT_EQ(paths::expandUser("~/x"), "$FOO~/x");
    }
    // An unset and an empty HOME behave alike: the tilde simply vanishes, so "~/x" turns into the
    // absolute path "/x".
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv home("HOME", value);
        EXPECT_EQ(paths::expandUser("~"), "");
        EXPECT_EQ(paths::expandUser("~/x"), "/x");
    }
}

TEST(PathsTest, ExecutableDirHoldsTheRunningProgram) {
    const fs::path dir = paths::executableDir();
    ASSERT_TRUE(dir.is_absolute()) << dir;
    bool found = false;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::error_code ec;
        // Compares file identity rather than names, so the test does not depend on what the binary
        // is called. The error code overload keeps an entry that cannot be examined, such as a
        // dangling link, from throwing.
        found = found || fs::equivalent(entry.path(), "/proc/self/exe", ec);
    }
    EXPECT_TRUE(found) << dir;
}

TEST(PathsTest, DefaultOutputDir) {
    ScopedEnv home("HOME", "/home/op");
    {
        ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(paths::defaultOutputDir(), "/home/op/.local/share/ovkara/images");
    }
    struct Case {
        const char* xdg;
        const char* out;
    };
    // A trailing slash on the base is not doubled, unlike the plain joining of HOME in expandUser.
    const Case cases[] = {
        {"", "/home/op/.local/share/ovkara/images"},  // empty counts as unset
        {"/data", "/data/ovkara/images"},
        {"/data/", "/data/ovkara/images"},
        {"~/data", "~/data/ovkara/images"},  // used as given, not expanded
        {"rel", "rel/ovkara/images"},
    };
    for (const auto& c : cases) {
        ScopedEnv data("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(paths::defaultOutputDir(), c.out) << c.xdg;
    }
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(paths::defaultOutputDir(), "/.local/share/ovkara/images");
}

// Clears the variables that could add or move candidates, so the lists do not depend on the
// environment of whoever runs the tests.
class ConfigSearchTest : public ::testing::Test {
protected:
    ScopedEnv fixed_home{"HOME", "/home/op"};
    ScopedEnv no_ovk_config{"OVK_CONFIG", std::nullopt};
    ScopedEnv no_xdg{"XDG_CONFIG_HOME", std::nullopt};
    const std::string exe_config = paths::executableDir() + "/config.ini";
};

// The order is argument, OVK_CONFIG, working directory, program directory, user directory. An
// empty argument or an empty OVK_CONFIG adds no entry. These two are expanded, while
// XDG_CONFIG_HOME is taken literally.
TEST_F(ConfigSearchTest, CandidatesInOrder) {
    const std::string user = "/home/op/.config/ovkara/config.ini";
    using List = std::vector<std::string>;
    EXPECT_EQ(paths::configSearchPaths(""), (List{"config.ini", exe_config, user}));
    EXPECT_EQ(paths::configSearchPaths("~/my.ini"),
              (List{"/home/op/my.ini", "config.ini", exe_config, user}));
    {
        // Tested before expansion: a path that expands to nothing is still a candidate.
        ScopedEnv unset("UNSET_VAR", std::nullopt);
        EXPECT_EQ(paths::configSearchPaths("$UNSET_VAR"),
                  (List{"", "config.ini", exe_config, user}));
    }
    {
        ScopedEnv env("OVK_CONFIG", "~/env.ini");
        EXPECT_EQ(paths::configSearchPaths("a.ini"),
                  (List{"a.ini", "/home/op/env.ini", "config.ini", exe_config, user}));
        // Not de-duplicated.
        EXPECT_EQ(paths::configSearchPaths("~/env.ini"),
                  (List{"/home/op/env.ini", "/home/op/env.ini", "config.ini", exe_config, user}));
    }
    {
        ScopedEnv env("OVK_CONFIG", "");
        EXPECT_EQ(paths::configSearchPaths(""), (List{"config.ini", exe_config, user}));
    }
    struct Case {
        const char* xdg;
        const char* candidate;
    };
    const Case cases[] = {
        {"/etc/xdg/", "/etc/xdg/ovkara/config.ini"},
        {"/etc/xdg", "/etc/xdg/ovkara/config.ini"},
        {"~/cfg", "~/cfg/ovkara/config.ini"},  // used as given, not expanded
        {"", "/home/op/.config/ovkara/config.ini"},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(paths::configSearchPaths(""), (List{"config.ini", exe_config, c.candidate}))
            << c.xdg;
    }
    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(paths::configSearchPaths("").back(), "/.config/ovkara/config.ini");
}

TEST_F(ConfigSearchTest, ResolvePicksTheFirstRegularFile) {
    // The program directory ranks before the user directory, so a real file there would win over
    // the one this test creates.
    ASSERT_FALSE(fs::exists(exe_config)) << "a stray file would be chosen: " << exe_config;
    test::TempDir dir;
    // The bare "config.ini" candidate is relative, so the working directory decides which file it
    // means. Declared after dir, this object is destroyed first, while the directory still exists.
    ScopedCwd cwd(dir.path());
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").string());
    const fs::path user_file = dir / "xdg/ovkara/config.ini";

    EXPECT_EQ(paths::resolveConfigPath(""), std::nullopt);
    EXPECT_EQ(paths::resolveConfigPath((dir / "missing.ini").string()), std::nullopt);

    // A directory named like the file is passed over at every place.
    fs::create_directories(user_file);
    fs::create_directory(dir / "config.ini");
    fs::create_directory(dir / "dir.ini");
    EXPECT_EQ(paths::resolveConfigPath((dir / "dir.ini").string()), std::nullopt);

    // The empty directory has to go before a file can take its name. The user file is then the
    // only regular one, so the search passes over every earlier candidate to reach it.
    fs::remove(user_file);
    test::writeFile(user_file, "");
    EXPECT_EQ(paths::resolveConfigPath((dir / "dir.ini").string()), user_file.string());
    EXPECT_EQ(paths::resolveConfigPath((dir / "missing/x.ini").string()), user_file.string());

    fs::remove(dir / "config.ini");
    test::writeFile(dir / "config.ini", "");
    EXPECT_EQ(paths::resolveConfigPath(""), "config.ini");  // as listed, not made absolute

    test::writeFile(dir / "env.ini", "");
    {
        ScopedEnv env("OVK_CONFIG", (dir / "env.ini").string());
        EXPECT_EQ(paths::resolveConfigPath(""), (dir / "env.ini").string());
        // Makes "~/cli.ini" point into the temporary directory. OVK_CONFIG still names an existing
        // file, so the result shows that the argument outranks it.
        ScopedEnv home("HOME", dir.path().string());
        test::writeFile(dir / "cli.ini", "");
        EXPECT_EQ(paths::resolveConfigPath("~/cli.ini"), (dir / "cli.ini").string());
    }
}

// Links are followed to judge the target, also through a chain of two, but the link's own path is
// returned. A link to a directory or to nothing is passed over, and the search falls through to
// config.ini.
TEST_F(ConfigSearchTest, ResolveFollowsSymbolicLinks) {
    test::TempDir dir;
    ScopedCwd cwd(dir.path());
    test::writeFile(dir / "config.ini", "");
    test::writeFile(dir / "real.ini", "");
    fs::create_directory(dir / "real_dir");
    fs::create_symlink(dir / "real.ini", dir / "link.ini");
    fs::create_symlink(dir / "real_dir", dir / "link_dir.ini");
    fs::create_symlink(dir / "nowhere", dir / "dangling.ini");
    fs::create_symlink(dir / "link.ini", dir / "link2.ini");

    EXPECT_EQ(paths::resolveConfigPath((dir / "link.ini").string()), (dir / "link.ini").string());
    EXPECT_EQ(paths::resolveConfigPath((dir / "link2.ini").string()), (dir / "link2.ini").string());
    EXPECT_EQ(paths::resolveConfigPath((dir / "link_dir.ini").string()), "config.ini");
    EXPECT_EQ(paths::resolveConfigPath((dir / "dangling.ini").string()), "config.ini");
}

// Root reads every directory, so as root the check runs in a child that has dropped to
// an unprivileged user.
bool holdsWithoutPrivileges(const std::function<bool()>& check) {
    if (geteuid() != 0) return check();
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it. Exit code 2 marks a failed drop, so the check never passes while still
        // running as root.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // _exit skips destructors and exit handlers, so the child cannot delete the parent's
        // temporary directory or report test results of its own.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Only a normal exit with code 0 counts as success; a child killed by a signal gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ConfigSearchTest, UnreadableDirectoryOnTheWayCountsAsAbsent) {
    test::TempDir dir;
    ScopedCwd cwd(dir.path());
    // The unprivileged child must be able to enter this directory to find config.ini, so everyone
    // gets read and search rights.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    test::writeFile(dir / "config.ini", "");
    fs::create_directory(dir / "locked");
    test::writeFile(dir / "locked/secret.ini", "");
    // Without search permission the file inside cannot even be examined. The resolver has to treat
    // that error as absence and go on to config.ini rather than throw.
    fs::permissions(dir / "locked", fs::perms::none);
    const std::string locked = (dir / "locked/secret.ini").string();
    EXPECT_TRUE(
        holdsWithoutPrivileges([&] { return paths::resolveConfigPath(locked) == "config.ini"; }));
    // Gives the owner access again so the temporary tree can be removed. The check above is a
    // non-fatal EXPECT, so this line runs even when it fails.
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace ovk
