#include "tui/panels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/environment.hpp"
#include "tests/tui/screen_probe.hpp"

namespace ovk {
namespace {

using ftxui::Color;
using test::bold;
using test::dimmed;
using test::plain;
using test::renderElement;
using test::rowText;
using test::textHasStyle;

constexpr int kWidth = 50;

ftxui::Screen draw(ftxui::Element element, int height = 10) {
    return renderElement(std::move(element), kWidth, height);
}

// The text inside the frame of row y, without the two border cells.
std::string inner(const ftxui::Screen& screen, int y) {
    const std::string row = rowText(screen, y);
    const std::string bar = "\u2502";
    EXPECT_EQ(row.substr(0, bar.size()), bar) << row;
    return row.substr(bar.size(), row.size() - 2 * bar.size());
}

std::string pad(const std::string& text, std::size_t width = kWidth - 2) {
    const std::size_t cells = ftxui::Utf8ToGlyphs(text).size();
    return text + std::string(width > cells ? width - cells : 0, ' ');
}

TEST(PanelShapesTest, BadgeIsBoldColouredWhenLitAndDimOtherwiseAtOneWidth) {
    const auto lit = renderElement(badge("MOVE", true, Color::Cyan), 10, 1);
    const auto unlit = renderElement(badge("MOVE", false, Color::Cyan), 10, 1);
    EXPECT_EQ(rowText(lit, 0), " MOVE     ");
    EXPECT_EQ(rowText(unlit, 0), rowText(lit, 0));
    EXPECT_TRUE(textHasStyle(lit, " MOVE ", bold(Color::Cyan)));
    EXPECT_TRUE(textHasStyle(unlit, " MOVE ", dimmed()));
}

TEST(PanelShapesTest, PanelStylesOnlyItsTitleAndGrowsToItsPlace) {
    const auto screen = renderElement(
        ftxui::hbox({panel("T", Color::Blue, ftxui::text("body")), ftxui::text("|")}), 20, 3);
    EXPECT_EQ(rowText(screen, 0),
              "\u256d T \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
              "\u2500\u2500\u2500\u2500\u2500\u2500\u256e|");
    EXPECT_EQ(rowText(screen, 1), "\u2502body             \u2502 ");
    EXPECT_TRUE(textHasStyle(screen, " T ", bold(Color::Blue)));
    EXPECT_TRUE(textHasStyle(screen, "body", plain()));
    EXPECT_TRUE(textHasStyle(screen, "\u256d", plain()));
}

TEST(GimbalPanelTest, DefaultSnapshotShowsLinkDownAndTheYawLinesOnly) {
    const auto screen = draw(gimbalPanel(GimbalView{}));
    EXPECT_TRUE(textHasStyle(screen, " GIMBAL ", bold(Color::Cyan)));
    EXPECT_EQ(inner(screen, 1), pad("link down"));
    EXPECT_TRUE(textHasStyle(screen, "link down", bold(Color::Red)));
    // The name piece is the two blanks alone, then " ---- ".
    EXPECT_EQ(inner(screen, 2), pad("   ----", kWidth - 2 - 6) + "\u2192 0.0\u00b0");
    EXPECT_EQ(inner(screen, 3), pad("  0.0\u00b0   x=0  enc=0"));
    EXPECT_EQ(inner(screen, 4), pad("   STILL  MOVE  STALL  OT  L  R "));
    EXPECT_EQ(inner(screen, 5), pad(""));  // no separator, no pitch
    EXPECT_TRUE(textHasStyle(screen, " ---- ", bold()));
    for (const char* flag : {" STILL ", " MOVE ", " STALL ", " OT ", " L ", " R "}) {
        EXPECT_TRUE(textHasStyle(screen, flag, dimmed(), 4)) << flag;
    }
}

TEST(GimbalPanelTest, LinkAndPitchDecideTheLines) {
    GimbalView gimbal;
    gimbal.link = true;
    gimbal.yaw.name = "Yaw";
    gimbal.pitch.name = "Pitch";
    auto screen = draw(gimbalPanel(gimbal));
    EXPECT_EQ(inner(screen, 1).substr(0, 11), "Yaw   ---- ");
    EXPECT_EQ(inner(screen, 4), pad(""));

    gimbal.pitch_present = true;
    screen = draw(gimbalPanel(gimbal));
    EXPECT_EQ(inner(screen, 1).substr(0, 11), "Yaw   ---- ");
    EXPECT_EQ(rowText(screen, 4).substr(0, 6), "\u251c\u2500");  // separator
    EXPECT_EQ(inner(screen, 5).substr(0, 13), "Pitch   ---- ");
    EXPECT_EQ(inner(screen, 7), pad("   STILL  MOVE  STALL  OT  L  R "));

    gimbal.link = false;
    screen = draw(gimbalPanel(gimbal));
    EXPECT_EQ(inner(screen, 1), pad("link down"));
    EXPECT_EQ(inner(screen, 2).substr(0, 11), "Yaw   ---- ");  // no separator before yaw
    EXPECT_EQ(rowText(screen, 5).substr(0, 6), "\u251c\u2500");
}

TEST(GimbalPanelTest, StateColoursAreAlwaysBold) {
    struct Case {
        AxisState state;
        const char* piece;
        Color color;
    };
    const Case cases[] = {
        {AxisState::Boot, " BOOT ", Color::GrayDark},
        {AxisState::Reset, " RESET ", Color::GrayDark},
        {AxisState::Homing, " HOMING ", Color::Yellow},
        {AxisState::Ready, " READY ", Color::Green},
        {AxisState::Error, " ERROR ", Color::Red},
        {AxisState::Unknown, " ---- ", Color::Default},
    };
    for (const auto& c : cases) {
        GimbalView gimbal;
        gimbal.link = true;
        gimbal.yaw.name = "Yaw";
        gimbal.yaw.state = c.state;
        const auto screen = draw(gimbalPanel(gimbal));
        EXPECT_EQ(inner(screen, 1).substr(0, 5 + std::string(c.piece).size()),
                  std::string("Yaw  ") + c.piece);
        EXPECT_TRUE(textHasStyle(screen, "Yaw  ", bold()));
        EXPECT_TRUE(textHasStyle(screen, c.piece, bold(c.color))) << c.piece;
    }
}

TEST(GimbalPanelTest, AxisLinesShowPositionsCountsAndLitFlags) {
    GimbalView gimbal;
    gimbal.link = true;
    AxisView& yaw = gimbal.yaw;
    yaw.name = "Yaw";
    yaw.state = AxisState::Ready;
    yaw.pos_deg = -12.34;
    yaw.target_deg = 270.05;
    yaw.xactual = -123456;
    yaw.xenc = -7;
    yaw.standstill = yaw.moving = yaw.stall = yaw.overtemp = yaw.endstop_l = yaw.endstop_r = true;
    const auto screen = draw(gimbalPanel(gimbal));

    EXPECT_EQ(inner(screen, 1), pad("Yaw   READY ", kWidth - 2 - 8) + "\u2192 270.1\u00b0");
    EXPECT_TRUE(textHasStyle(screen, "\u2192 270.1\u00b0", dimmed()));
    EXPECT_EQ(inner(screen, 2), pad("  -12.3\u00b0   x=-123456  enc=-7"));
    EXPECT_TRUE(textHasStyle(screen, "-12.3\u00b0", bold()));
    EXPECT_TRUE(textHasStyle(screen, "   x=-123456", dimmed()));
    EXPECT_TRUE(textHasStyle(screen, "  enc=-7", dimmed()));
    EXPECT_TRUE(textHasStyle(screen, "  ", plain(), 2));  // indent

    // All six lit: same line as all dimmed, each tag in its own colour.
    EXPECT_EQ(inner(screen, 3), pad("   STILL  MOVE  STALL  OT  L  R "));
    const std::pair<const char*, Color> flags[] = {
        {" STILL ", Color::GrayLight}, {" MOVE ", Color::Cyan}, {" STALL ", Color::Red},
        {" OT ", Color::Red},          {" L ", Color::Yellow},  {" R ", Color::Yellow},
    };
    for (const auto& [flag, color] : flags) {
        EXPECT_TRUE(textHasStyle(screen, flag, bold(color), 3)) << flag;
    }
}

TEST(GimbalPanelTest, EachFlagLightsAloneInItsPlace) {
    const std::pair<bool AxisView::*, const char*> flags[] = {
        {&AxisView::standstill, " STILL "}, {&AxisView::moving, " MOVE "},
        {&AxisView::stall, " STALL "},      {&AxisView::overtemp, " OT "},
        {&AxisView::endstop_l, " L "},      {&AxisView::endstop_r, " R "},
    };
    for (const auto& [member, lit_flag] : flags) {
        GimbalView gimbal;
        gimbal.link = true;
        gimbal.yaw.*member = true;
        const auto screen = draw(gimbalPanel(gimbal));
        EXPECT_EQ(inner(screen, 3), pad("   STILL  MOVE  STALL  OT  L  R "));
        for (const auto& [other, flag] : flags) {
            const bool lit = std::string(flag) == lit_flag;
            const auto style = test::styleAt(screen, *test::findText(screen, flag, 3));
            EXPECT_EQ(style.bold, lit) << lit_flag << " lit, " << flag;
            EXPECT_EQ(style.dim, !lit) << lit_flag << " lit, " << flag;
        }
    }
}

TEST(SensorsPanelTest, RowsShowValueAndUnitInTheirStyle) {
    SensorsView sensors;
    auto screen = draw(sensorsPanel(sensors));
    EXPECT_TRUE(textHasStyle(screen, " SENSORS  (TH \u00b7 IMU) ", bold(Color::Magenta)));
    EXPECT_EQ(inner(screen, 1), pad("pending integration"));
    EXPECT_TRUE(textHasStyle(screen, "pending integration", dimmed()));
    EXPECT_EQ(rowText(screen, 2).substr(0, 6), "\u251c\u2500");
    EXPECT_EQ(inner(screen, 3), pad(""));

    sensors.fields = {{"Temp", "21.5", "\u00b0C", true}, {"IMU", "pending", "", false}};
    screen = draw(sensorsPanel(sensors));
    EXPECT_EQ(inner(screen, 3), pad("Temp", kWidth - 2 - 7) + "21.5 \u00b0C");
    EXPECT_EQ(inner(screen, 4), pad("IMU", kWidth - 2 - 7) + "pending");  // no trailing blank
    EXPECT_TRUE(textHasStyle(screen, "Temp", dimmed()));
    EXPECT_TRUE(textHasStyle(screen, "21.5 \u00b0C", bold()));
    EXPECT_TRUE(textHasStyle(screen, "IMU", dimmed(), 4));
    EXPECT_TRUE(textHasStyle(screen, "pending", dimmed(), 4));
}

TEST(CameraPanelTest, DefaultViewShowsEmptyStates) {
    const auto screen = draw(cameraPanel(CaptureView{}));
    EXPECT_TRUE(textHasStyle(screen, " CAMERA ", bold(Color::Blue)));
    EXPECT_EQ(inner(screen, 1), pad("cameras  0  "));
    EXPECT_EQ(inner(screen, 2), pad("capture   idle ", kWidth - 2 - 14) + "0.000000 img/s");
    EXPECT_EQ(inner(screen, 3), pad("last     \u2014"));
    EXPECT_TRUE(textHasStyle(screen, "cameras  ", dimmed()));
    EXPECT_TRUE(textHasStyle(screen, "0  ", plain(), 1));
    EXPECT_TRUE(textHasStyle(screen, " idle ", dimmed()));
    EXPECT_TRUE(textHasStyle(screen, "0.000000 img/s", dimmed()));
    EXPECT_TRUE(textHasStyle(screen, "last     \u2014", dimmed()));
}

TEST(CameraPanelTest, CapturingWithLabelsRateAndLastCapture) {
    CaptureView capture;
    capture.capturing = true;
    capture.rate_img_s = 0.2;
    capture.camera_count = 3;
    capture.camera_labels = {"RGB", "ACR", "NIR"};
    capture.has_last = true;
    capture.last_label = "NIR";
    capture.last_yaw_deg = 181.25;
    capture.last_pitch_deg = -3.0;
    capture.last_ts_ms = wallClockMs() - 125000;  // two minutes: robust against a slow run
    const auto screen = draw(cameraPanel(capture));
    EXPECT_EQ(inner(screen, 1), pad("cameras  3  RGB,ACR,NIR"));
    EXPECT_TRUE(textHasStyle(screen, "RGB,ACR,NIR", dimmed()));
    EXPECT_EQ(inner(screen, 2), pad("capture   CAPTURING ", kWidth - 2 - 14) + "0.200000 img/s");
    EXPECT_TRUE(textHasStyle(screen, " CAPTURING ", bold(Color::Green)));
    EXPECT_EQ(inner(screen, 3), pad("last     NIR  181.2\u00b0 / -3.0\u00b0  2m ago"));
    EXPECT_TRUE(textHasStyle(screen, "NIR  ", plain(), 3));
    EXPECT_TRUE(textHasStyle(screen, "181.2\u00b0 / -3.0\u00b0  ", dimmed()));
    EXPECT_TRUE(textHasStyle(screen, "2m ago", dimmed()));
}

TEST(CameraPanelTest, AgeOfTheLastCaptureAtTheClockEdges) {
    struct Case {
        std::int64_t ts_ms;
        const char* age;
    };
    const Case cases[] = {{0, "\u2014"}, {-5, "\u2014"}, {wallClockMs() + 3600000, "0s ago"}};
    for (const auto& c : cases) {
        CaptureView capture;
        capture.has_last = true;
        capture.last_label = "RGB";
        capture.last_ts_ms = c.ts_ms;
        const auto screen = draw(cameraPanel(capture));
        EXPECT_EQ(inner(screen, 3),
                  pad(std::string("last     RGB  0.0\u00b0 / 0.0\u00b0  ") + c.age));
    }
}

TEST(CameraPanelTest, RateIsWrittenInFullHoweverLarge) {
    CaptureView capture;
    capture.rate_img_s = 1e20;
    const auto screen = renderElement(cameraPanel(capture), 60, 5);
    EXPECT_TRUE(test::findText(screen, "100000000000000000000.000000 img/s"));
}

TEST(ConnPanelTest, MqttStateFollowsEnabledThenConnected) {
    struct Case {
        bool enabled;
        bool connected;
        const char* state;
        test::Style style;
    };
    const Case cases[] = {
        {false, false, " disabled ", dimmed()},
        {false, true, " disabled ", dimmed()},
        {true, true, " connected ", bold(Color::Green)},
        {true, false, " disconnected ", bold(Color::Red)},
    };
    for (const auto& c : cases) {
        ConnView conn;
        conn.mqtt_enabled = c.enabled;
        conn.mqtt_connected = c.connected;
        conn.broker = "tcp://10.0.0.5:1883";
        const auto screen = draw(connPanel(conn));
        const std::string state = c.state;
        EXPECT_EQ(inner(screen, 1),
                  pad("MQTT     " + state, kWidth - 2 - 19) + "tcp://10.0.0.5:1883");
        EXPECT_TRUE(textHasStyle(screen, c.state, c.style)) << c.state;
        EXPECT_TRUE(textHasStyle(screen, "tcp://10.0.0.5:1883", dimmed()));
    }
}

TEST(ConnPanelTest, TowerControlAndStatusLines) {
    struct Case {
        int code;
        const char* mode;
    };
    // Codes other than 0 and 1 have no mode name: the bare number.
    const Case cases[] = {{0, "0 auto-sweep"}, {1, "1 directed"}, {7, "7"}, {-2, "-2"}};
    for (const auto& c : cases) {
        ConnView conn;
        conn.tower = "Briskane";
        conn.control_code = c.code;
        conn.heading = "123.5";
        conn.status = -c.code - 40;
        const auto screen = draw(connPanel(conn));
        EXPECT_TRUE(textHasStyle(screen, " CONNECTIVITY ", bold(Color::Green)));
        EXPECT_EQ(inner(screen, 2), pad("tower    Briskane"));
        const std::string mode = c.mode;
        EXPECT_EQ(inner(screen, 3), pad("control  " + mode, kWidth - 2 - 9) + "hdg 123.5");
        EXPECT_EQ(inner(screen, 4), pad("status   " + std::to_string(-c.code - 40)));
        EXPECT_TRUE(textHasStyle(screen, "Briskane", plain()));
        EXPECT_TRUE(textHasStyle(screen, mode, plain(), 3));
        EXPECT_TRUE(textHasStyle(screen, "hdg 123.5", dimmed()));
        for (const char* label : {"MQTT     ", "tower    ", "control  ", "status   "}) {
            EXPECT_TRUE(textHasStyle(screen, label, dimmed())) << label;
        }
    }
}

TEST(ConnPanelTest, DefaultViewShowsDisabledAutoSweepAndStatusZero) {
    const auto screen = draw(connPanel(ConnView{}));
    EXPECT_EQ(inner(screen, 1), pad("MQTT      disabled "));
    EXPECT_EQ(inner(screen, 2), pad("tower    "));
    EXPECT_EQ(inner(screen, 3), pad("control  0 auto-sweep", kWidth - 2 - 4) + "hdg ");
    EXPECT_EQ(inner(screen, 4), pad("status   0"));
}

}  // namespace
}  // namespace ovk
