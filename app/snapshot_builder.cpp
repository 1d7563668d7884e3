/*
 * Gathers the state of the motor, scheduler, camera, pipeline and channel into one plain value for
 * the user interface. The motor is required; the others are pointers, and a null one yields a
 * neutral value such as 0 or false. Encoder counts and targets become degrees through the axis
 * maps of the configuration.
 */
#include "app/snapshot_builder.hpp"

#include "core/capture_scheduler.hpp"
#include "core/device_interfaces.hpp"
#include "imaging/image_pipeline.hpp"

namespace ovk {
namespace {

// The target goes through the same map as the encoder position, so the two angles can be compared
// directly.
AxisView axisView(const AxisTelemetry& a, const AxisMap& m, const char* name,
                  std::int64_t target_counts) {
    AxisView v;
    v.name = name;
    v.state = a.state;
    v.pos_deg = m.toDeg(a.xenc);  // the encoder, not the motor position, is what is shown
    v.xactual = a.xactual;
    v.xenc = a.xenc;
    v.target_deg = m.toDeg(target_counts);
    v.moving = a.moving();
    v.standstill = a.standstill;
    v.stall = a.stall;
    v.overtemp = a.overtemp;
    v.endstop_l = a.endstop_l;
    v.endstop_r = a.endstop_r;
    return v;
}

}  // namespace

UiSnapshot buildSnapshot(const SnapshotSources& s) {
    const AppConfig& config = s.config;
    UiSnapshot snap;
    snap.tower_name = config.general.tower_name;
    snap.build = "dev";
    snap.uptime_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - s.start_time)
                         .count();
    // Depends on the motor alone: a simulated camera does not make the snapshot count as not live.
    snap.live = !s.switches.mock_serial;

    // Read once, so that both axes and pitch_present come from the same reading.
    const MotorTelemetry t = s.motor.telemetry();
    snap.gimbal.link = s.motor.connected();
    snap.gimbal.pitch_present = t.pitch_present;
    // Without a scheduler the target is count 0, shown as whatever angle the axis map gives for
    // it.
    snap.gimbal.yaw =
        axisView(t.yaw, config.motor.yaw, "YAW", s.scheduler ? s.scheduler->yawTarget() : 0);
    snap.gimbal.pitch = axisView(t.pitch, config.motor.pitch, "PITCH",
                                 s.scheduler ? s.scheduler->pitchTarget() : 0);

    snap.sensors = pendingSensorsView();

    CaptureView& cap = snap.capture;
    cap.available = true;
    cap.capturing = s.scheduler ? s.scheduler->captureActive() : false;
    cap.rate_img_s = s.scheduler ? s.scheduler->imageRate() : 0.0;
    cap.camera_count = s.camera ? s.camera->cameraCount() : 0;
    cap.camera_labels = config.camera.labels;
    if (s.pipeline) {
        // The last-image fields are filled in only once the pipeline has an event to report.
        if (const auto last = s.pipeline->lastEvent()) {
            cap.has_last = true;
            cap.last_label = last->cam;
            // The event holds tenths of a degree: 1234 becomes 123.4. Dividing by 10.0 rather than
            // 10 keeps the fraction.
            cap.last_yaw_deg = last->hdg / 10.0;
            cap.last_pitch_deg = last->pitch / 10.0;
            cap.last_ts_ms = last->t;
        }
    }

    ConnView& conn = snap.conn;
    conn.mqtt_enabled = s.switches.mqtt;
    // A null channel pointer shows as not connected, even when mqtt_enabled is true.
    conn.mqtt_connected = s.channel ? s.channel->connected() : false;
    conn.broker = config.network.broker_ip;
    conn.tower = config.general.tower_name;
    conn.control_code = s.scheduler ? s.scheduler->controlCode() : 0;
    conn.heading = s.scheduler ? s.scheduler->targetHeading() : std::string("0");
    // Repeats the control code set above, so it must come after that assignment.
    conn.status = conn.control_code;
    return snap;
}

}  // namespace ovk
