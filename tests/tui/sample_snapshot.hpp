#pragma once
// A snapshot with every panel busy: both axes, the pending sensors, three cameras with
// a last capture, and MQTT wanted but not connected. Uptime and capture time are left
// for the caller, who knows its clock.

#include "core/snapshot.hpp"

namespace ovk::test {

inline UiSnapshot sampleSnapshot() {
    UiSnapshot s;
    s.tower_name = "Briskane Test";
    s.build = "driver";
    s.live = false;
    s.gimbal.link = true;
    s.gimbal.pitch_present = true;
    AxisView& yaw = s.gimbal.yaw;
    yaw.name = "Yaw";
    yaw.state = AxisState::Ready;
    yaw.pos_deg = 12.5;
    yaw.target_deg = 45.0;
    yaw.xactual = 1234;
    yaw.xenc = 1230;
    yaw.standstill = true;
    AxisView& pitch = s.gimbal.pitch;
    pitch.name = "Pitch";
    pitch.state = AxisState::Homing;
    pitch.pos_deg = -3.0;
    pitch.xactual = -400;
    pitch.xenc = -398;
    pitch.moving = true;
    s.sensors = pendingSensorsView();
    s.capture.available = true;
    s.capture.capturing = true;
    s.capture.rate_img_s = 0.5;
    s.capture.camera_count = 3;
    s.capture.camera_labels = {"RGB", "ACR", "NIR"};
    s.capture.has_last = true;
    s.capture.last_label = "RGB";
    s.capture.last_yaw_deg = 12.5;
    s.capture.last_pitch_deg = -3.0;
    s.conn.mqtt_enabled = true;
    s.conn.broker = "tcp://broker.test:1883";
    s.conn.tower = "Briskane Test";
    s.conn.control_code = 1;
    s.conn.heading = "123.4";
    s.conn.status = 1;
    return s;
}

}  // namespace ovk::test
