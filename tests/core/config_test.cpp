/*
 * Checks how ConfigLoader turns INI text or a flat map of "Section.key" strings into an AppConfig.
 * Values are converted first and range-checked afterwards, so the tests look at both the resulting
 * members and the exact error text. The ConfigTest fixture pins the environment variables that
 * feed credentials and paths, and its load and loadError helpers send text through a real file.
 * Tests that do not concern file syntax call fromMap directly. kAllKeys is the shared key list,
 * used to blank the settings and to compare the example file with the loader.
 */
#include "core/config.hpp"

#include <gtest/gtest.h>
#include <ini.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "core/paths.hpp"
#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

using test::ScopedEnv;
using Map = std::map<std::string, std::string>;

// Every key the configuration reads, in its order.
const std::vector<std::string> kAllKeys = {
    "General.tower_name",     "General.image_interval",
    "General.debug",          "Network.trelm_server_ip",
    "Network.mqtt_user",      "Network.mqtt_pw",
    "Serial.device",          "Serial.baud",
    "Camera.id_Cam1",         "Camera.id_Cam2",
    "Camera.id_Cam3",         "Camera.id_Cam4",
    "Paths.output_dir",       "Features.enable_mqtt",
    "Features.enable_camera", "Features.enable_serial",
    "Features.mock_camera",   "Features.mock_serial",
    "Logging.level",          "Logging.trace",
    "UI.enable_tui",          "Motor.yaw_counts_per_deg",
    "Motor.yaw_zero_count",   "Motor.yaw_min_deg",
    "Motor.yaw_max_deg",      "Motor.pitch_counts_per_deg",
    "Motor.pitch_zero_count", "Motor.pitch_min_deg",
    "Motor.pitch_max_deg",    "Scan.grid_file",
    "Scan.yaw_intervals",     "Scan.yaw_min_deg",
    "Scan.yaw_max_deg",       "Scan.pitch_levels",
};

using test::errorOf;

// Shared by yaw and pitch, which must start from the same values: one count per degree, no offset,
// and limits wide enough to leave ordinary angles alone.
void expectAxisDefaults(const AxisMap& a) {
    EXPECT_EQ(a.counts_per_deg, 1.0);
    EXPECT_EQ(a.zero_count, 0);
    EXPECT_EQ(a.min_deg, -100000.0);
    EXPECT_EQ(a.max_deg, 100000.0);
}

// Valid only under the environment the config was loaded in: output_dir is compared with a path
// computed now, and the credentials are empty only while their variables are unset. The camera
// labels are checked here although no key sets them. An interval of 5 gives a rate of 1/5 = 0.2.
void expectDefaults(const AppConfig& c) {
    EXPECT_EQ(c.general.tower_name, "Unnamed");
    EXPECT_EQ(c.general.image_interval, 5);
    EXPECT_FALSE(c.general.debug);
    EXPECT_EQ(c.network.broker_ip, "127.0.0.1");
    EXPECT_EQ(c.network.mqtt_user, "");
    EXPECT_EQ(c.network.mqtt_pw, "");
    EXPECT_EQ(c.serial.device, "/dev/ttyACM0");
    EXPECT_EQ(c.serial.baud, 115200u);
    EXPECT_TRUE(c.camera.ids.empty());
    EXPECT_EQ(c.camera.labels, (std::vector<std::string>{"RGB", "ACR", "NIR"}));
    EXPECT_EQ(c.paths.output_dir, paths::defaultOutputDir());
    EXPECT_TRUE(c.features.enable_mqtt);
    EXPECT_TRUE(c.features.enable_camera);
    EXPECT_TRUE(c.features.enable_serial);
    EXPECT_FALSE(c.features.mock_camera);
    EXPECT_FALSE(c.features.mock_serial);
    EXPECT_EQ(c.logging.level, "");
    EXPECT_EQ(c.logging.trace, "");
    EXPECT_FALSE(c.ui.enable_tui);
    expectAxisDefaults(c.motor.yaw);
    expectAxisDefaults(c.motor.pitch);
    EXPECT_EQ(c.scan.grid_file, "");
    EXPECT_EQ(c.scan.yaw_intervals, 56);
    EXPECT_EQ(c.scan.yaw_min_deg, -90.0);
    EXPECT_EQ(c.scan.yaw_max_deg, 90.0);
    EXPECT_EQ(c.scan.pitch_levels, "0");
    EXPECT_DOUBLE_EQ(c.image_rate(), 0.2);
}

// A known environment: no credentials, a fixed home and data directory.
class ConfigTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so these members take effect before the test
    // body runs and are destroyed after it. A test may declare further ScopedEnv objects on top of
    // them.
    ScopedEnv no_user{"OVK_MQTT_USER", std::nullopt};
    ScopedEnv no_pw{"OVK_MQTT_PW", std::nullopt};
    ScopedEnv fixed_home{"HOME", "/home/op"};
    ScopedEnv no_data_home{"XDG_DATA_HOME", std::nullopt};
    test::TempDir dir;

    // Each call in a test writes to the same path, so tests that load several texts depend on the
    // new text replacing the old. Expected parse errors are built from this same file name.
    AppConfig load(const std::string& text) {
        const auto path = dir / "config.ini";
        test::writeFile(path, text);
        return ConfigLoader::loadFromFile(path.string());
    }
    // Loads only for the failure: the config is discarded and the error's message is returned for
    // comparison.
    std::string loadError(const std::string& text) {
        return errorOf([&] { load(text); });
    }
};

TEST_F(ConfigTest, EmptyMapAndEmptyFileGiveTheDefaults) {
    const AppConfig from_map = ConfigLoader::fromMap({});
    expectDefaults(from_map);
    // The literal path is needed because expectDefaults takes its expected directory from the same
    // helper that supplies the default. Comparing the two alone would miss a wrong helper.
    EXPECT_EQ(from_map.paths.output_dir, "/home/op/.local/share/ovkara/images");
    expectDefaults(load(""));
    expectDefaults(load("; only a comment\n\n# and another\n"));
}

// An empty value counts as not set; otherwise the blank numeric and boolean keys would fail
// conversion. Unknown keys are ignored without an error, and names are case-sensitive, so
// "general.tower_name" is just another unknown key. A leading dot is what a setting placed before
// any section header looks like.
TEST_F(ConfigTest, EmptyValuesAndUnknownKeysKeepTheDefaults) {
    Map map;
    for (const auto& key : kAllKeys) map[key] = "";
    map["General.unknown"] = "x";
    map["Nowhere.key"] = "y";
    map[".tower_name"] = "Before any section";
    map["general.tower_name"] = "wrong case";
    map["General.Tower_name"] = "wrong case";
    expectDefaults(ConfigLoader::fromMap(map));
}

TEST_F(ConfigTest, EachKeySetsItsMember) {
    // The check is a function rather than an expected value because the members differ in type,
    // and some rows must look at two members.
    struct Case {
        const char* key;
        const char* value;
        std::function<bool(const AppConfig&)> check;
    };
    // Numbers are read from the front of the text and the rest is dropped: "12abc" gives 12, "
    // +7.9" gives 7 and "2.5deg" gives 2.5. Strings are kept as they are, even two spaces. Home
    // and variable expansion applies to Paths.output_dir, while Scan.grid_file keeps "~/grid.csv"
    // literally. Rows with a misspelt or unknown key expect the default to survive.
    const Case cases[] = {
        {"General.tower_name", "North Ridge",
         [](auto& c) { return c.general.tower_name == "North Ridge"; }},
        {"General.tower_name", "  ", [](auto& c) { return c.general.tower_name == "  "; }},
        {"General.image_interval", "3",
         [](auto& c) {
             // An interval of 3 has no exact binary rate, so the quotient is compared within a
             // small tolerance.
             return c.general.image_interval == 3 && std::abs(c.image_rate() - 1.0 / 3.0) < 1e-15;
         }},
        {"General.image_interval", "12abc", [](auto& c) { return c.general.image_interval == 12; }},
        {"General.image_interval", " +7.9", [](auto& c) { return c.general.image_interval == 7; }},
        {"General.image_interval", "2147483647",
         [](auto& c) { return c.general.image_interval == 2147483647; }},
        {"General.debug", "on", [](auto& c) { return c.general.debug; }},
        {"General.debug", "1", [](auto& c) { return c.general.debug; }},
        {"General.debug", "yes", [](auto& c) { return c.general.debug; }},
        {"General.debug", "true", [](auto& c) { return c.general.debug; }},
        {"Network.trelm_server_ip", "10.0.0.2",
         [](auto& c) { return c.network.broker_ip == "10.0.0.2"; }},
        {"Network.broker_ip", "10.0.0.2",
         [](auto& c) { return c.network.broker_ip == "127.0.0.1"; }},
        {"Network.mqtt_user", "tower", [](auto& c) { return c.network.mqtt_user == "tower"; }},
        {"Network.mqtt_pw", "s3cret", [](auto& c) { return c.network.mqtt_pw == "s3cret"; }},
        {"Serial.device", "/dev/ttyUSB1",
         [](auto& c) { return c.serial.device == "/dev/ttyUSB1"; }},
        {"Serial.baud", "9600", [](auto& c) { return c.serial.baud == 9600u; }},
        {"Serial.baud", "2147483647", [](auto& c) { return c.serial.baud == 2147483647u; }},
        {"Camera.id_Cam1", "cam-a",
         [](auto& c) { return c.camera.ids == std::vector<std::string>{"cam-a"}; }},
        {"Camera.id_Cam2", "cam-b",
         [](auto& c) { return c.camera.ids == std::vector<std::string>{"cam-b"}; }},
        {"Camera.id_Cam4", "cam-d",
         [](auto& c) { return c.camera.ids == std::vector<std::string>{"cam-d"}; }},
        {"Camera.id_Cam5", "cam-e", [](auto& c) { return c.camera.ids.empty(); }},
        {"Paths.output_dir", "~/imgs",
         [](auto& c) { return c.paths.output_dir == "/home/op/imgs"; }},
        {"Paths.output_dir", "$UNSET_VARIABLE", [](auto& c) { return c.paths.output_dir.empty(); }},
        {"Paths.output_dir", "/srv/img", [](auto& c) { return c.paths.output_dir == "/srv/img"; }},
        {"Features.enable_mqtt", "off", [](auto& c) { return !c.features.enable_mqtt; }},
        {"Features.enable_camera", "0", [](auto& c) { return !c.features.enable_camera; }},
        {"Features.enable_serial", "no", [](auto& c) { return !c.features.enable_serial; }},
        {"Features.mock_camera", "true", [](auto& c) { return c.features.mock_camera; }},
        {"Features.mock_serial", "yes", [](auto& c) { return c.features.mock_serial; }},
        {"Logging.level", "debug", [](auto& c) { return c.logging.level == "debug"; }},
        {"Logging.trace", "serial,mqtt", [](auto& c) { return c.logging.trace == "serial,mqtt"; }},
        {"UI.enable_tui", "true", [](auto& c) { return c.ui.enable_tui; }},
        {"Ui.enable_tui", "true", [](auto& c) { return !c.ui.enable_tui; }},
        {"Motor.yaw_counts_per_deg", "-10",
         [](auto& c) {
             // A negative scale is valid and reverses the axis: with a zero count of 0, 1 degree
             // at -10 counts per degree becomes -10 counts.
             return c.motor.yaw.counts_per_deg == -10.0 && c.motor.yaw.toCounts(1.0) == -10;
         }},
        {"Motor.yaw_counts_per_deg", "0",
         [](auto& c) { return c.motor.yaw.counts_per_deg == 0.0; }},
        {"Motor.yaw_counts_per_deg", "0x10",
         [](auto& c) { return c.motor.yaw.counts_per_deg == 16.0; }},
        {"Motor.yaw_counts_per_deg", "2.5deg",
         [](auto& c) { return c.motor.yaw.counts_per_deg == 2.5; }},
        {"Motor.yaw_zero_count", "-9000000000",
         [](auto& c) { return c.motor.yaw.zero_count == -9000000000LL; }},
        {"Motor.yaw_min_deg", "-45.5", [](auto& c) { return c.motor.yaw.min_deg == -45.5; }},
        {"Motor.yaw_max_deg", "1e2", [](auto& c) { return c.motor.yaw.max_deg == 100.0; }},
        {"Motor.pitch_counts_per_deg", "88.5",
         [](auto& c) {
             // The second condition guards against the pitch key being wired to the yaw axis,
             // which must keep its default of 1.0.
             return c.motor.pitch.counts_per_deg == 88.5 && c.motor.yaw.counts_per_deg == 1.0;
         }},
        {"Motor.pitch_zero_count", "123", [](auto& c) { return c.motor.pitch.zero_count == 123; }},
        {"Motor.pitch_min_deg", "-30", [](auto& c) { return c.motor.pitch.min_deg == -30.0; }},
        {"Motor.pitch_max_deg", "inf", [](auto& c) { return std::isinf(c.motor.pitch.max_deg); }},
        {"Scan.grid_file", "~/grid.csv", [](auto& c) { return c.scan.grid_file == "~/grid.csv"; }},
        {"Scan.yaw_intervals", "-3", [](auto& c) { return c.scan.yaw_intervals == -3; }},
        {"Scan.yaw_min_deg", "100",
         [](auto& c) { return c.scan.yaw_min_deg == 100.0 && c.scan.yaw_max_deg == 90.0; }},
        {"Scan.yaw_max_deg", "-100", [](auto& c) { return c.scan.yaw_max_deg == -100.0; }},
        {"Scan.pitch_levels", "0, 15,30",
         [](auto& c) { return c.scan.pitch_levels == "0, 15,30"; }},
    };
    // Each row loads a map holding just its own key, so every other member is at its default and
    // no row can affect the next.
    for (const auto& c : cases) {
        const AppConfig cfg = ConfigLoader::fromMap({{c.key, c.value}});
        EXPECT_TRUE(c.check(cfg)) << c.key << " = " << c.value;
    }
}

// Two kinds of message are expected. Text that does not convert is quoted with its full key, while
// a number that converts but is out of range gets a "must be > 0" message.
TEST_F(ConfigTest, RejectedValuesNameTheKeyAndTheValue) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    // Several rows sit one past a limit: 2147483648 for 32-bit integers and 9223372036854775808
    // for 64-bit ones. Booleans must match a lower-case word exactly, so " on" fails although
    // integers accept leading space. A baud of -9600 must be tested while still signed; as a
    // 32-bit unsigned number it would be 4294957696 and look positive.
    const Case cases[] = {
        {"General.image_interval", "abc",
         "Config key 'General.image_interval' must be an integer, got 'abc'"},
        {"General.image_interval", "2147483648",
         "Config key 'General.image_interval' must be an integer, got '2147483648'"},
        {"General.image_interval", "-",
         "Config key 'General.image_interval' must be an integer, got '-'"},
        {"General.image_interval", " ",
         "Config key 'General.image_interval' must be an integer, got ' '"},
        {"General.image_interval", "0", "General.image_interval must be > 0 (got 0)"},
        {"General.image_interval", "-5", "General.image_interval must be > 0 (got -5)"},
        {"General.debug", "maybe", "Config key 'General.debug' must be a boolean, got 'maybe'"},
        {"General.debug", "True", "Config key 'General.debug' must be a boolean, got 'True'"},
        {"General.debug", "YES", "Config key 'General.debug' must be a boolean, got 'YES'"},
        {"General.debug", " on", "Config key 'General.debug' must be a boolean, got ' on'"},
        {"Serial.baud", "0", "Serial.baud must be > 0"},
        {"Serial.baud", "-9600", "Serial.baud must be > 0"},
        {"Serial.baud", "4294967296",
         "Config key 'Serial.baud' must be an integer, got '4294967296'"},
        {"Serial.baud", "fast", "Config key 'Serial.baud' must be an integer, got 'fast'"},
        {"Features.enable_mqtt", "2",
         "Config key 'Features.enable_mqtt' must be a boolean, got '2'"},
        {"UI.enable_tui", "enabled", "Config key 'UI.enable_tui' must be a boolean, got 'enabled'"},
        {"Motor.yaw_counts_per_deg", "ten",
         "Config key 'Motor.yaw_counts_per_deg' must be a number, got 'ten'"},
        {"Motor.yaw_max_deg", "1e999",
         "Config key 'Motor.yaw_max_deg' must be a number, got '1e999'"},
        {"Motor.pitch_min_deg", "1e-400",
         "Config key 'Motor.pitch_min_deg' must be a number, got '1e-400'"},
        {"Motor.pitch_zero_count", "9223372036854775808",
         "Config key 'Motor.pitch_zero_count' must be an integer, got '9223372036854775808'"},
        {"Scan.yaw_intervals", "many",
         "Config key 'Scan.yaw_intervals' must be an integer, got 'many'"},
        {"Scan.yaw_max_deg", ".", "Config key 'Scan.yaw_max_deg' must be a number, got '.'"},
    };
    for (const auto& c : cases) {
        // The whole message is compared, so changing the wording in the loader means changing
        // these rows too.
        EXPECT_EQ(errorOf([&] {
                      ConfigLoader::fromMap({{c.key, c.value}});
                  }),
                  c.message)
            << c.key << " = " << c.value;
    }
    // Integers are decimal only: "0x10" reads as its leading 0.
    EXPECT_EQ(errorOf([] {
                  ConfigLoader::fromMap({{"General.image_interval", "0x10"}});
              }),
              "General.image_interval must be > 0 (got 0)");
}

TEST_F(ConfigTest, FirstBadKeyInTableOrderIsReportedBeforeValidation) {
    // The bad angle is reported although the interval and baud are both 0, which shows that all
    // keys are converted before any range check runs.
    EXPECT_EQ(errorOf([] {
                  ConfigLoader::fromMap({{"Scan.yaw_min_deg", "west"},
                                         {"General.image_interval", "0"},
                                         {"Serial.baud", "0"}});
              }),
              "Config key 'Scan.yaw_min_deg' must be a number, got 'west'");
    // None of the three values converts. The order in the braces cannot matter, because std::map
    // sorts its keys; General.debug is reported since it comes first in the loader's own order.
    EXPECT_EQ(
        errorOf([] {
            ConfigLoader::fromMap(
                {{"UI.enable_tui", "x"}, {"General.debug", "y"}, {"Scan.yaw_intervals", "z"}});
        }),
        "Config key 'General.debug' must be a boolean, got 'y'");
    // Both values convert and both are out of range, so this fixes the order of the range checks:
    // interval before baud.
    EXPECT_EQ(errorOf([] {
                  ConfigLoader::fromMap({{"Serial.baud", "0"}, {"General.image_interval", "-1"}});
              }),
              "General.image_interval must be > 0 (got -1)");
}

// Ids are collected by camera number, and empty or missing ones are skipped. A position in ids is
// therefore not a camera number: here "c3" ends up at index 1. Code that pairs ids with labels by
// index has to allow for this shift.
TEST_F(ConfigTest, CameraIdsAreAppendedWithoutGaps) {
    const AppConfig c = ConfigLoader::fromMap({{"Camera.id_Cam3", "c3"},
                                               {"Camera.id_Cam1", "c1"},
                                               {"Camera.id_Cam2", ""},
                                               {"Camera.id_cam4", "wrong case"}});
    EXPECT_EQ(c.camera.ids, (std::vector<std::string>{"c1", "c3"}));
    const AppConfig all = ConfigLoader::fromMap({{"Camera.id_Cam4", "d"},
                                                 {"Camera.id_Cam3", "c"},
                                                 {"Camera.id_Cam2", "b"},
                                                 {"Camera.id_Cam1", "a"}});
    EXPECT_EQ(all.camera.ids, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(all.camera.labels, (std::vector<std::string>{"RGB", "ACR", "NIR"}));
}

// Covers three states of the variables: set, set but empty, and only one of them set.
TEST_F(ConfigTest, EnvironmentReplacesTheCredentials) {
    const Map file = {{"Network.mqtt_user", "file-user"}, {"Network.mqtt_pw", "file-pw"}};
    {
        // A non-empty variable wins over the file, and it also supplies the credential when the
        // file has none.
        ScopedEnv user("OVK_MQTT_USER", "env-user");
        ScopedEnv pw("OVK_MQTT_PW", "env-pw");
        const AppConfig c = ConfigLoader::fromMap(file);
        EXPECT_EQ(c.network.mqtt_user, "env-user");
        EXPECT_EQ(c.network.mqtt_pw, "env-pw");
        const AppConfig without_file = ConfigLoader::fromMap({});
        EXPECT_EQ(without_file.network.mqtt_user, "env-user");
        EXPECT_EQ(without_file.network.mqtt_pw, "env-pw");
    }
    {
        // An empty variable counts as unset, so exporting a blank one cannot wipe out the
        // credentials in the file.
        ScopedEnv user("OVK_MQTT_USER", "");
        ScopedEnv pw("OVK_MQTT_PW", "");
        const AppConfig c = ConfigLoader::fromMap(file);
        EXPECT_EQ(c.network.mqtt_user, "file-user");
        EXPECT_EQ(c.network.mqtt_pw, "file-pw");
    }
    // The two credentials are replaced independently. The scoped variables above are gone by now,
    // so the user comes from the file and only the password from the environment.
    ScopedEnv pw("OVK_MQTT_PW", "only-pw");
    const AppConfig c = ConfigLoader::fromMap(file);
    EXPECT_EQ(c.network.mqtt_user, "file-user");
    EXPECT_EQ(c.network.mqtt_pw, "only-pw");
}

TEST_F(ConfigTest, OutputDirectoryFollowsTheEnvironment) {
    // XDG_DATA_HOME takes precedence over the home directory set by the fixture, and it is read
    // during the load, so setting it after the fixture was built still counts.
    ScopedEnv data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(ConfigLoader::fromMap({}).paths.output_dir, "/data/ovkara/images");
    // The braces end the variable name before "_img"; without them the name would run on as
    // SITE_img.
    ScopedEnv site("SITE", "ridge");
    EXPECT_EQ(ConfigLoader::fromMap({{"Paths.output_dir", "/srv/${SITE}_img"}}).paths.output_dir,
              "/srv/ridge_img");
}

TEST_F(ConfigTest, FileReading) {
    // One text covers many syntax rules. A setting before any section is ignored, a repeated name
    // takes its last value, and both "=" and ":" separate. An indented line is a new value for the
    // name above it, replacing the old one instead of extending it. [general] is a different
    // section from [General], so its "debug = off" has no effect.
    const AppConfig c = load(
        "\xEF\xBB\xBF"  // a byte-order mark is allowed
        "tower_name = before any section\n"
        "[General]\n"
        "tower_name = First\n"
        "tower_name = Second\n"
        "image_interval : 10\n"
        "debug = on ; inline comment\n"
        "[Serial]\n"
        "device = /dev/ttyS0\n"
        "  /dev/ttyS1\n"
        "[general]\n"
        "debug = off\n"
        "[Network]\n"
        "trelm_server_ip =\n"
        "mqtt_user =   spaced user   \n"
        "[Scan]\n"
        "pitch_levels = 0,10\n"
        "  20\n"
        "  30\n");
    EXPECT_EQ(c.general.tower_name, "Second");
    EXPECT_EQ(c.general.image_interval, 10);
    EXPECT_TRUE(c.general.debug);
    // The indented second line replaced /dev/ttyS0.
    EXPECT_EQ(c.serial.device, "/dev/ttyS1");
    EXPECT_EQ(c.network.broker_ip, "127.0.0.1");
    EXPECT_EQ(c.network.mqtt_user, "spaced user");
    // Three values arrive for pitch_levels in turn, "0,10", "20" and "30", and the last one stays.
    EXPECT_EQ(c.scan.pitch_levels, "30");
}

// A line of 200 bytes or more used to be cut in two, with a parse error at a line that was fine.
TEST_F(ConfigTest, LongLinesAreTakenWhole) {
    // "tower_name = " takes 13 characters, so lengths 186 and 187 give lines of 199 and 200
    // characters, on either side of the old limit. The larger sizes show that no other fixed limit
    // takes its place.
    for (const std::size_t length : {186, 187, 200, 5000, 20'000'000}) {
        SCOPED_TRACE(length);
        const std::string value(length, 'x');
        const std::string text = "[General]\n; " + value + "\ntower_name = " + value;
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing up to 20 million
        // characters, as EXPECT_EQ would; the trace above names the length instead.
        EXPECT_TRUE(load(text).general.tower_name == value);
        EXPECT_EQ(loadError(text + "\r\nbad\n"),
                  "Parse error in config file " + (dir / "config.ini").string() + " at line 4");
    }
}

TEST_F(ConfigTest, FileErrors) {
    const std::string path = (dir / "config.ini").string();
    // A missing file is an error, not a reason to fall back on the defaults, and the message
    // repeats the path as it was passed in. With an empty path, nothing follows the colon.
    EXPECT_EQ(errorOf([&] { ConfigLoader::loadFromFile((dir / "absent.ini").string()); }),
              "Cannot read config file: " + (dir / "absent.ini").string());
    EXPECT_EQ(errorOf([] { ConfigLoader::loadFromFile(""); }), "Cannot read config file: ");
    EXPECT_EQ(loadError("[General]\ntower_name = A\nno separator here\nimage_interval = 0\n"),
              "Parse error in config file " + path + " at line 3");
    // A header without its closing bracket is itself the bad line, even though the setting after
    // it is well formed.
    EXPECT_EQ(loadError("[General\ntower_name = A\n"),
              "Parse error in config file " + path + " at line 1");
    // An empty name is still a setting (key "General."); only the line after it is bad.
    EXPECT_EQ(loadError("[General]\n= value\nbad\n"),
              "Parse error in config file " + path + " at line 3");
    // A bad line wins over a bad value: values are converted only once the file parsed.
    EXPECT_EQ(loadError("[General]\nimage_interval = x\nbad\n"),
              "Parse error in config file " + path + " at line 3");
    // The same text without the bad line gets as far as conversion and reports the value instead.
    EXPECT_EQ(loadError("[General]\nimage_interval = x\n"),
              "Config key 'General.image_interval' must be an integer, got 'x'");
}

// Before, a directory opened for reading yielded no lines and loaded silently as an
// all-defaults configuration; a read that fails must be reported like a missing file.
TEST_F(ConfigTest, UnreadableFileIsNotLoadedAsDefaults) {
    // On Linux a directory can be opened for reading and only the reads then fail, so a check on
    // opening the file is not enough to produce this message.
    EXPECT_EQ(errorOf([&] { ConfigLoader::loadFromFile(dir.path().string()); }),
              "Cannot read config file: " + dir.path().string());
}

// Keeps the example file in step with the loader: adding, renaming or removing a key, or changing
// a default, means updating the file and the lists here together.
TEST_F(ConfigTest, ExampleFileHoldsEveryKeyWithItsDefault) {
    const std::string path = std::string(OVK_SOURCE_DIR) + "/config/config.example.ini";
    std::set<std::string> keys;
    // The file is parsed directly because the loader ignores unknown keys and would hide a
    // misspelt one. The callback must capture nothing in order to convert to a C function pointer,
    // so the set travels through the user argument. Returning nonzero tells ini_parse that the
    // line was handled.
    const int rc = ini_parse(
        path.c_str(),
        [](void* user, const char* section, const char* name, const char*) {
            static_cast<std::set<std::string>*>(user)->insert(std::string(section) + "." + name);
            return 1;
        },
        &keys);
    // Zero means the whole file was parsed. The test stops otherwise, since a partial key set
    // would only produce misleading differences below.
    ASSERT_EQ(rc, 0) << path;
    // Comparing as sets finds both missing and surplus keys, whatever their order in the file.
    EXPECT_EQ(keys, std::set<std::string>(kAllKeys.begin(), kAllKeys.end()));
    // The second pass checks the values. A key left empty passes as well as one that spells out
    // its default, since empty values keep the default.
    const AppConfig c = ConfigLoader::loadFromFile(path);
    expectDefaults(c);
}

// Sets the interval directly because the loader refuses 0 and negative numbers. image_rate must
// still return 0.0 for them instead of dividing; for positive intervals it is the reciprocal, so 4
// gives 0.25.
TEST(AppConfigTest, ImageRate) {
    AppConfig c;
    for (const auto& [interval, rate] :
         std::map<int, double>{{1, 1.0}, {4, 0.25}, {0, 0.0}, {-2, 0.0}}) {
        c.general.image_interval = interval;
        EXPECT_DOUBLE_EQ(c.image_rate(), rate) << interval;
    }
}

}  // namespace
}  // namespace ovk
