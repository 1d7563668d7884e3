/*
 * Tests the control channel used without a broker, which always reports itself connected, writes a
 * trace line in place of each message it would publish, and never delivers an update.
 */
#include "devices/null_control_channel.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

TEST(NullControlChannelTest, TracesWhatItWouldPublish) {
    test::LogRecorder log;
    Logger::enableCategory(LogCat::Mqtt);
    NullControlChannel ch;
    ch.publishStatus(1);
    CamEvent e;
    e.tower = "north";
    e.cam = "RGB";
    e.hdg = -15;
    e.pitch = 300;
    e.t = 42;
    ch.publishCamEvent(e);
    // The tower and the pitch of the event are set above but do not appear in the trace.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"PUB StatusCode 1 (null channel)",
                                                        "PUB CamEvent cam=RGB hdg=-15 t=42 "
                                                        "(null channel)"}));
    EXPECT_EQ(log.entries().at(0).tag, "MQTT");

    Logger::disableCategory(LogCat::Mqtt);
    ch.publishStatus(0);
    // Still the two earlier messages: with the category off, publishing leaves no trace at all.
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST(NullControlChannelTest, AlwaysConnectedAndNeverReceives) {
    NullControlChannel ch;
    EXPECT_TRUE(ch.connected());
    EXPECT_TRUE(ch.connect());
    // Disconnecting has no effect, so the channel stays connected and polling goes on returning
    // empty updates.
    ch.disconnect();
    EXPECT_TRUE(ch.connected());
    for (int i = 0; i < 3; ++i) {
        const ControlUpdate u = ch.poll();
        EXPECT_FALSE(u.has_control_code);
        EXPECT_FALSE(u.has_target_heading);
        EXPECT_EQ(u.control_code, 0);
        EXPECT_TRUE(u.target_heading.empty());
    }
}

}  // namespace
}  // namespace ovk
