/*
 * Renders the dashboard layout and its log panel into an off-screen FTXUI screen and checks the
 * resulting cells, so no terminal or event loop is involved. The fixture tests pass a snapshot
 * through layoutScreen, while the LogPanelTest cases call logPanel alone at smaller sizes. Both
 * read the screen back with the probe helpers: rowText for the exact characters of a row, findText
 * for positions and textHasStyle for bold, dim, inverted and colour. Expected rows come from
 * spread, which pads to the full width, so a stray or missing blank fails the comparison.
 */
#include "tui/screen_layout.hpp"

#include <gtest/gtest.h>
#include <ftxui/component/component.hpp>

#include <string>
#include <vector>

#include "tests/tui/screen_probe.hpp"

namespace ovk {
namespace {

using ftxui::Color;
using test::bold;
using test::dimmed;
using test::findText;
using test::inverted;
using test::plain;
using test::rowText;
using test::textHasStyle;

constexpr int kWidth = 120;
// The row numbers below depend on this height: title 0, rule 1, panels 2-7 and 8-13, log 14-38,
// key hints 39.
constexpr int kHeight = 40;

class ScreenLayoutTest : public ::testing::Test {
protected:
    ftxui::Screen draw(const UiSnapshot& snapshot, bool command_mode = false) {
        return test::renderElement(layoutScreen(snapshot, command_mode, input), kWidth, kHeight);
    }

    // The input component keeps a pointer to this string, so it is declared first and outlives the
    // component. A test sets the text here before calling draw instead of sending key events.
    std::string command_text;
    ftxui::Component input =
        ftxui::Input(&command_text, "type a command, Enter to run, Esc to cancel");
};

// `left` at the left edge and `right` at the right edge of one row, blanks between.
std::string spread(const std::string& left, const std::string& right, int width = kWidth) {
    const int used =
        static_cast<int>(ftxui::Utf8ToGlyphs(left).size() + ftxui::Utf8ToGlyphs(right).size());
    return left + std::string(static_cast<std::size_t>(width - used), ' ') + right;
}

TEST_F(ScreenLayoutTest, DefaultSnapshotDrawsEveryPartTopToBottom) {
    const auto screen = draw(UiSnapshot{});
    EXPECT_EQ(rowText(screen, 0), spread(" BRISKANE TOWER     build ", " LIVE   up 0s "));
    EXPECT_TRUE(textHasStyle(screen, " BRISKANE TOWER ", {true, false, true, Color::Default}));
    EXPECT_TRUE(textHasStyle(screen, "build ", dimmed()));
    // The title piece fills cells 0-15. An empty tower name still keeps its two blanks on each
    // side, which gives cells 16-19.
    EXPECT_TRUE(test::styleAt(screen, {16, 0}).bold);  // the tower piece is four bold blanks
    EXPECT_TRUE(test::styleAt(screen, {19, 0}).bold);
    EXPECT_TRUE(textHasStyle(screen, " LIVE ", bold(Color::Green)));
    EXPECT_TRUE(textHasStyle(screen, "  up 0s ", dimmed()));

    // Built in a loop because the line glyph is several bytes long and std::string's repeat
    // constructor takes a single char.
    EXPECT_EQ(rowText(screen, 1), [] {
        std::string rule;
        for (int i = 0; i < kWidth; ++i) rule += "\u2500";
        return rule;
    }());

    // Panel rows: GIMBAL beside SENSORS, then CAMERA beside CONNECTIVITY; nothing between
    // them, the LOG window and the bottom row.
    const auto gimbal = findText(screen, " GIMBAL ");
    const auto sensors = findText(screen, " SENSORS  (TH \u00b7 IMU) ");
    const auto camera = findText(screen, " CAMERA ");
    const auto conn = findText(screen, " CONNECTIVITY ");
    const auto log = findText(screen, " LOG ");
    // Must stay an ASSERT: the optionals are dereferenced right after it.
    ASSERT_TRUE(gimbal && sensors && camera && conn && log);
    EXPECT_EQ(gimbal->y, 2);
    EXPECT_EQ(sensors->y, 2);
    EXPECT_LT(gimbal->x, sensors->x);
    EXPECT_EQ(camera->y, 8);  // right below the six-line GIMBAL panel
    EXPECT_EQ(conn->y, 8);
    EXPECT_LT(camera->x, conn->x);
    EXPECT_EQ(log->y, 14);
    // Three bytes are one box-drawing glyph in UTF-8, here the lower left corner of the log
    // window.
    EXPECT_EQ(rowText(screen, kHeight - 2).substr(0, 3), "\u2570");  // the log fills the rest

    EXPECT_EQ(rowText(screen, 15), spread("\u2502(no log output yet)", "\u2502"));
    EXPECT_TRUE(textHasStyle(screen, "(no log output yet)", dimmed()));
}

TEST_F(ScreenLayoutTest, TitleRowShowsTowerBuildMotorAndUptime) {
    struct Case {
        bool live;
        std::int64_t uptime_ms;
        const char* badge;
        Color color;
        const char* uptime;
    };
    // Uptime is whole seconds with the remainder dropped and no minutes or hours: 61999 ms reads
    // 61s. The last case is 400 days, 34560000000 ms, which does not fit in 32 bits, hence the LL.
    const Case cases[] = {
        {true, 999, " LIVE ", Color::Green, "  up 0s "},
        {false, 1000, " MOCK ", Color::Yellow, "  up 1s "},
        {true, 61999, " LIVE ", Color::Green, "  up 61s "},
        {false, -1500, " MOCK ", Color::Yellow, "  up -1s "},  // truncated toward zero
        {true, 86400LL * 1000 * 400, " LIVE ", Color::Green, "  up 34560000s "},
    };
    for (const auto& c : cases) {
        UiSnapshot snapshot;
        snapshot.tower_name = "Briskane";
        snapshot.build = "0.1.0 (abc123)";
        snapshot.live = c.live;
        snapshot.uptime_ms = c.uptime_ms;
        const auto screen = draw(snapshot);
        EXPECT_EQ(rowText(screen, 0), spread(" BRISKANE TOWER   Briskane  build 0.1.0 (abc123)",
                                             std::string(c.badge) + c.uptime));
        EXPECT_TRUE(textHasStyle(screen, "  Briskane  ", bold()));
        EXPECT_TRUE(textHasStyle(screen, "build 0.1.0 (abc123)", dimmed()));
        EXPECT_TRUE(textHasStyle(screen, c.badge, bold(c.color)));
        EXPECT_TRUE(textHasStyle(screen, c.uptime, dimmed()));
    }
}

TEST_F(ScreenLayoutTest, KeyHintsFillTheBottomRowWithQuitAtTheRightEdge) {
    const auto screen = draw(UiSnapshot{});
    EXPECT_EQ(rowText(screen, kHeight - 1),
              spread(" s  Start   x  Stop   h  Home   r  Reset   :  Cmd  ", " q  Quit  "));
    for (const char* key : {" s ", " x ", " h ", " r ", " : ", " q "}) {
        // Starting the search at the last row keeps these short texts from matching in a panel
        // above.
        EXPECT_TRUE(textHasStyle(screen, key, inverted(), kHeight - 1)) << key;
    }
    for (const char* meaning :
         {" Start  ", " Stop  ", " Home  ", " Reset  ", " Cmd  ", " Quit  "}) {
        EXPECT_TRUE(textHasStyle(screen, meaning, plain(), kHeight - 1)) << meaning;
    }
}

TEST_F(ScreenLayoutTest, CommandModeReplacesTheHintsWithABorderedCommandLine) {
    command_text = "set fps 5";
    const auto screen = draw(UiSnapshot{}, true);
    EXPECT_FALSE(findText(screen, " Start  "));
    // The bordered command line takes three rows, 37 to 39, where the hints took one, so the log's
    // lower border moves from row 38 to 36.
    EXPECT_EQ(rowText(screen, kHeight - 3).substr(0, 3), "\u256d");
    EXPECT_EQ(rowText(screen, kHeight - 2), spread("\u2502 : set fps 5", "\u2502"));
    EXPECT_EQ(rowText(screen, kHeight - 1).substr(0, 3), "\u2570");
    EXPECT_TRUE(textHasStyle(screen, " : ", inverted(), kHeight - 2));
    // The log window gives up the two extra lines.
    EXPECT_EQ(rowText(screen, kHeight - 4).substr(0, 3), "\u2570");

    // With the bound string empty, the input shows its placeholder instead.
    command_text.clear();
    const auto empty = draw(UiSnapshot{}, true);
    EXPECT_EQ(rowText(empty, kHeight - 2),
              spread("\u2502 : type a command, Enter to run, Esc to cancel", "\u2502"));
}

TEST(LogPanelTest, LinesTakeTheirLevelColourAndReplaceThePlaceholder) {
    // Includes Off and a value outside the enumerators; both must still be drawn, in the default
    // colour.
    const std::vector<LogLine> lines = {
        {LogLevel::Trace, "12:00:00.000 [SERIAL] RX ST"},
        {LogLevel::Debug, "12:00:00.001 [DEBUG] d"},
        {LogLevel::Info, "12:00:00.002 [INFO ] i"},
        {LogLevel::Warn, "12:00:00.003 [WARN ] w"},
        {LogLevel::Error, "12:00:00.004 [ERROR] e"},
        {LogLevel::Off, "12:00:00.005 [OFF  ] o"},
        {static_cast<LogLevel>(42), "12:00:00.006 [?????] q"},
    };
    const Color colours[] = {Color::GrayDark, Color::GrayDark, Color::Default, Color::Yellow,
                             Color::Red,      Color::Default,  Color::Default};
    // Nine rows hold the seven lines plus the upper and lower border, so line i lands on row i +
    // 1.
    const auto screen = test::renderElement(logPanel(lines), 60, 9);
    EXPECT_TRUE(textHasStyle(screen, " LOG ", bold(Color::GrayLight)));
    EXPECT_FALSE(findText(screen, "(no log output yet)"));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int y = static_cast<int>(i) + 1;
        EXPECT_EQ(rowText(screen, y), spread("\u2502" + lines[i].text, "\u2502", 60));
        EXPECT_TRUE(textHasStyle(screen, lines[i].text, {false, false, false, colours[i]}, y))
            << lines[i].text;
    }
}

TEST(LogPanelTest, TheNewestLineIsTheBottomRowWhenTheLinesDoNotFit) {
    std::vector<LogLine> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back({LogLevel::Info, "line " + std::to_string(i)});
    const auto screen = test::renderElement(logPanel(lines), 40, 10);  // eight rows inside
    for (int y = 1; y <= 8; ++y) {
        EXPECT_EQ(rowText(screen, y), spread("\u2502line " + std::to_string(22 + y), "\u2502", 40));
    }
    EXPECT_FALSE(findText(screen, "line 22"));
}

}  // namespace
}  // namespace ovk
