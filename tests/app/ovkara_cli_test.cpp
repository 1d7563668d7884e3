// The program's command line as a user meets it: help, argument errors, the
// configuration search and configuration errors, each with its exact output and exit code.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/e2e.hpp"
#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
using test::runChild;

const std::string kBinary = OVK_BINARY;

// Boost.Program_options lays the options out itself; this pins what it prints.
const char* const kHelp =
    "Ovkara options:\n"
    "  -h [ --help ]         show this help\n"
    "  -c [ --config ] arg   path to config.ini\n"
    "  -i [ --init ]         run the endstop-finding init sequence\n"
    "  -s [ --start ]        start capture automatically\n"
    "  -d [ --demo ]         demo mode (copy placeholder image instead of encoding)\n"
    "  --no-mqtt             disable MQTT (use a null control channel)\n"
    "  --mock-camera         use a simulated camera (no hardware)\n"
    "  --mock-serial         use a simulated motor controller (no hardware)\n"
    "  --tui                 show the full-screen terminal dashboard\n"
    "  --no-tui              force the headless line console (overrides config)\n"
    "  --log-level arg       trace|debug|info|warn|error|off\n"
    "  --trace arg           verbatim wire trace, comma list: \n"
    "                        serial,mqtt,camera,control,all,none\n"
    "\n";

std::vector<std::string> argv(std::initializer_list<std::string> args) {
    std::vector<std::string> v{kBinary};
    v.insert(v.end(), args);
    return v;
}

TEST(OvkaraCliTest, HelpNeedsNoConfiguration) {
    test::TempDir dir;
    for (const char* flag : {"-h", "--help", "--he"}) {
        const auto r = runChild(argv({flag}), test::isolatedRun(dir.path()));
        EXPECT_EQ(r.code, 0) << flag;
        EXPECT_EQ(r.out, kHelp) << flag;
        EXPECT_EQ(r.err, "") << flag;
    }
}

TEST(OvkaraCliTest, ArgumentErrors) {
    test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"--bogus"}, "Argument error: unrecognised option '--bogus'\n"},
        {{"--config"}, "Argument error: the required argument for option '--config' is missing\n"},
        {{"--init", "--init"},
         "Argument error: option '--init' cannot be specified more than once\n"},
        {{"--init=yes"}, "Argument error: option '--init' does not take any arguments\n"},
        {{"--help", "--bogus"}, "Argument error: unrecognised option '--bogus'\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{kBinary};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = runChild(args, test::isolatedRun(dir.path()));
        EXPECT_EQ(r.code, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "") << c.err;
    }
}

TEST(OvkaraCliTest, NoConfigurationFound) {
    test::TempDir dir;
    const std::string bin_dir = fs::path(kBinary).parent_path().string();
    ASSERT_FALSE(fs::exists(bin_dir + "/config.ini"));
    auto env = test::isolatedRun(dir.path());
    env.env["OVK_CONFIG"] = "";  // empty counts as unset
    const auto r = runChild(argv({"--config", "~/missing.ini"}), env);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    const std::string home = dir.path().string();
    EXPECT_EQ(r.err,
              "No config.ini found. Searched:\n"
              "  - " +
                  home +
                  "/missing.ini\n"
                  "  - config.ini\n"
                  "  - " +
                  bin_dir +
                  "/config.ini\n"
                  "  - " +
                  home +
                  "/.config/ovkara/config.ini\n"
                  "Copy config/config.example.ini to one of these, pass --config, or set "
                  "$OVK_CONFIG.\n");
}

TEST(OvkaraCliTest, ConfigurationErrors) {
    struct Case {
        const char* content;
        const char* message;
    };
    const Case cases[] = {
        {"[General]\nimage_interval = 0\n", "General.image_interval must be > 0 (got 0)"},
        {"[General]\nimage_interval = -5\n", "General.image_interval must be > 0 (got -5)"},
        {"[General]\nimage_interval = abc\n",
         "Config key 'General.image_interval' must be an integer, got 'abc'"},
        {"[General]\ndebug = maybe\n", "Config key 'General.debug' must be a boolean, got 'maybe'"},
        {"[Serial]\nbaud = -9600\n", "Serial.baud must be > 0"},
        {"[Motor]\nyaw_counts_per_deg = ten\n",
         "Config key 'Motor.yaw_counts_per_deg' must be a number, got 'ten'"},
        {"[General]\ntower_name = a\nthis line is broken\n[Serial]\nbaud = 0\n", nullptr},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string path = (dir / "site.ini").string();
        test::writeFile(path, c.content);
        const auto r = runChild(argv({"-c", path}), test::isolatedRun(dir.path()));
        const std::string message =
            c.message ? c.message : "Parse error in config file " + path + " at line 3";
        EXPECT_EQ(r.code, 1) << message;
        EXPECT_EQ(r.err, "Config error (" + path + "): " + message + "\n");
        EXPECT_EQ(r.out, "");
    }

    test::TempDir dir;
    const std::string path = (dir / "unreadable.ini").string();
    fs::create_directory(path);  // found only if it were a regular file
    const auto r = runChild(argv({"-c", path}), test::isolatedRun(dir.path()));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No config.ini found. Searched:\n  - " + path + "\n"), std::string::npos);
}

TEST(OvkaraCliTest, WorkingDirectoryConfigIsLoadedWhenTheGivenOneIsMissing) {
    test::TempDir dir;
    test::writeFile(dir / "config.ini", "[General]\ntower_name = Cwd\n");
    auto env = test::isolatedRun(dir.path());
    test::ChildProcess child(
        argv({"--config", (dir / "nope.ini").string(), "--mock-serial", "--no-tui"}), env);
    ASSERT_TRUE(
        child.waitForOut("Entering control loop (type 'exit' to quit)", std::chrono::seconds(30)))
        << child.out() << child.err();
    ASSERT_EQ(test::exitAndWait(child), 0) << "the program must end with 0 after exit";
    EXPECT_NE(child.out().find("[INFO ] Loaded config: config.ini\n"), std::string::npos)
        << child.out();
}

// A component that throws during start-up (here: no thread can be created) must not end
// in std::terminate: the program reports it, stops what it started and exits with 1.
TEST(OvkaraCliTest, FatalErrorStopsWhatWasStarted) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer needs threads of its own";
#else
    // With a process limit of one the program's first thread fails to start. Root is exempt from
    // that limit and drops to another user, who gets a copy: the build tree may be closed to them.
    test::TempDir dir;
    test::writeFile(dir / "config.ini", "");
    fs::copy_file(kBinary, dir / "ovkara");
    for (const fs::path& path : {dir.path(), dir / "config.ini", dir / "ovkara"}) {
        fs::permissions(path, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    std::vector<std::string> command{
        "/bin/bash", "-c",
        "ulimit -u 1 && exec ./ovkara --mock-serial --mock-camera --no-mqtt --no-tui"};
    if (geteuid() == 0) {
        command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                         "--clear-groups", "--"});
    }
    auto env = test::isolatedRun(dir.path());
    env.env["ASAN_OPTIONS"] = "detect_leaks=0";
    const auto r = runChild(command, env);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(r.err.rfind("Fatal error: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(test::inOrder(
        r.out, {"[mock] motor controller started", "[mock] motor controller stopped"}));
#endif
}

}  // namespace
}  // namespace ovk
