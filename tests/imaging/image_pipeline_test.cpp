/*
 * Drives an ImagePipeline with synthetic frames and checks what comes out in three places: the
 * .jxl files under a temporary directory, the events handed to a recording channel, and the log. A
 * frame passes from submit() into a queue, and a worker started by start() rotates it, writes it
 * and then announces it. Since that work is asynchronous, a test has to call finish(), or wait for
 * an event count or a log line, before it looks at results. Pipelines built in one test usually
 * share the fixture's directory, channel and log, so event indexes go on counting across
 * successive saveAll() calls.
 */
#include "imaging/image_pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>

#include "imaging/jpeg_xl_encoder.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/jxl_decoder.hpp"
#include "tests/support/recording_devices.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;
using test::eventually;
using test::RecordingChannel;
using test::ScopedCwd;

// Compares without tolerance: the angles are whole tenths of a degree, so a result off by one
// tenth already counts as a different event.
bool sameEvent(const CamEvent& a, const CamEvent& b) {
    return a.tower == b.tower && a.cam == b.cam && a.hdg == b.hdg && a.pitch == b.pitch &&
           a.t == b.t;
}

// The timestamp seeds the generator, so a frame's pixels are the same on every run, and frames of
// one shape differ only if their timestamps do. The camera index has no influence on the pixels.
Frame makeFrame(int width, int height, int channels, std::int64_t timestamp_ms,
                int camera_index = 0) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.channels = channels;
    frame.timestamp_ms = timestamp_ms;
    frame.camera_index = camera_index;
    std::mt19937 gen(static_cast<unsigned>(timestamp_ms));
    // The cast comes first so that the whole product is computed as std::size_t and not as int.
    frame.pixels.resize(static_cast<std::size_t>(width) * height * channels);
    for (auto& p : frame.pixels) p = static_cast<std::uint8_t>(gen());
    return frame;
}

// The frame turned 90 degrees counter-clockwise: its right column becomes the top row.
std::vector<std::uint8_t> rotatedCounterClockwise(const Frame& f) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row < f.width; ++row) {
        for (int col = 0; col < f.height; ++col) {
            // For a 4x2 frame the output is 2 wide and 4 high: row 0 reads x = 3 at y = 0 and then
            // y = 1, which is the right column from top to bottom, and row 3 reads x = 0.
            const int x = f.width - 1 - row;
            const int y = col;
            // The samples of a pixel lie next to each other, so they are copied together and keep
            // their channel order.
            for (int c = 0; c < f.channels; ++c) {
                out.push_back(
                    f.pixels[(static_cast<std::size_t>(y) * f.width + x) * f.channels + c]);
            }
        }
    }
    return out;
}

// Gives each test a fresh directory, log recorder and channel. Pipelines are locals of the test
// bodies, so they are destroyed before the channel they report to.
class ImagePipelineTest : public ::testing::Test {
protected:
    // The tests look for the "Saved" lines and for warnings as well as errors, so the less severe
    // messages have to reach the recorder too.
    ImagePipelineTest() { Logger::setLevel(LogLevel::Debug); }

    // Distance 0 is what allows decoded pixels to be compared for equality. Tests that need other
    // settings change a copy of these parameters.
    ImagePipeline::Params lossless() const {
        ImagePipeline::Params params;
        params.output_dir = dir.path().string();
        params.tower_name = "tower-7";
        params.jxl_distance = 0.0;
        return params;
    }
    // Runs the frames through a pipeline of their own and returns its last event.
    std::optional<CamEvent> saveAll(const ImagePipeline::Params& params,
                                    const std::vector<Frame>& frames,
                                    orientationProvider provider = nullptr) {
        // The pipeline is new on each call, so the result says nothing about earlier calls: it is
        // empty when none of these frames was announced. finish() has to come before lastEvent(),
        // because it waits until the queued frames have been handled.
        ImagePipeline pipeline(channel, std::move(provider), params);
        pipeline.start();
        for (const Frame& f : frames) pipeline.submit(f);
        pipeline.finish();
        return pipeline.lastEvent();
    }
    // Files are laid out as directory, camera label, capture time: camera 0 at time 42 gives
    // RGB/42.jxl.
    std::string imagePath(const std::string& label, std::int64_t t) const {
        return (dir / label / (std::to_string(t) + ".jxl")).string();
    }

    test::TempDir dir;
    test::LogRecorder log;
    RecordingChannel channel;
};

// Sends one colour and one grey frame through the same pipeline, so that both supported channel
// counts are checked against the expected rotation sample by sample.
TEST_F(ImagePipelineTest, WritesTheRotatedFrameLosslesslyAndAnnouncesIt) {
    const Frame rgb = makeFrame(640, 480, 3, 1700000000123);
    const Frame grey = makeFrame(64, 48, 1, 1700000000124);
    const auto last = saveAll(lossless(), {rgb, grey}, [] { return Orientation{12.34f, -4.56f}; });

    for (const Frame* f : {&rgb, &grey}) {
        SCOPED_TRACE(f->channels);
        const std::string path = imagePath("RGB", f->timestamp_ms);
        const auto image = test::decodeJxlFile(path);
        ASSERT_TRUE(image.ok) << image.error;
        // Width and height change places with the quarter turn: 640x480 is stored as 480x640.
        EXPECT_EQ(image.width, static_cast<std::uint32_t>(f->height));
        EXPECT_EQ(image.height, static_cast<std::uint32_t>(f->width));
        EXPECT_EQ(image.color_channels, static_cast<std::uint32_t>(f->channels));
        EXPECT_EQ(image.pixels, rotatedCounterClockwise(*f));
    }
    EXPECT_TRUE(log.has("Saved " + imagePath("RGB", rgb.timestamp_ms) + " (480x640)"));
    EXPECT_TRUE(log.has("Saved " + imagePath("RGB", grey.timestamp_ms) + " (48x64)"));

    // Angles are cut towards zero after scaling by ten: 12.34 gives 123.4 and then 123, and -4.56
    // gives -45.6 and then -45, not -46.
    const CamEvent expected{"tower-7", "RGB", 123, -45, 1700000000123};
    EXPECT_TRUE(sameEvent(channel.events()[0], expected));
    // The grey frame was submitted second, so the last event has to be its own.
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->t, grey.timestamp_ms);
}

TEST_F(ImagePipelineTest, CameraIndexChoosesTheLabelDirectory) {
    ImagePipeline pipeline(channel, nullptr, lossless());
    // Indexes 0 to 2 have names of their own; the others shown, the negative one included, become
    // "cam" followed by the number.
    const std::vector<std::pair<int, std::string>> cases{{0, "RGB"},  {1, "ACR"},  {2, "NIR"},
                                                         {3, "cam3"}, {5, "cam5"}, {-1, "cam-1"}};
    for (const auto& [index, label] : cases) EXPECT_EQ(pipeline.labelFor(index), label);

    std::vector<Frame> frames;
    // All four frames share time 77 and so the same file name. Only the label directory keeps them
    // apart.
    for (const int index : {0, 2, 5, -1}) frames.push_back(makeFrame(4, 2, 1, 77, index));
    saveAll(lossless(), frames);
    for (const char* label : {"RGB", "NIR", "cam5", "cam-1"}) {
        EXPECT_TRUE(fs::is_regular_file(imagePath(label, 77))) << label;
    }
    // No frame came from camera 1, and asking for its label above must not have created its
    // directory.
    EXPECT_FALSE(fs::exists(dir / "ACR"));
    // Events arrive in submission order, so the frame with index -1, submitted fourth, is at
    // position 3.
    EXPECT_EQ(channel.events()[3].cam, "cam-1");
}

// With an empty output directory the path has to start at the label, as in "RGB/5.jxl"; a leading
// separator would send the file to the root of the file system. The changed working directory
// stays in force until saveAll() has finished writing.
TEST_F(ImagePipelineTest, EmptyOutputDirWritesUnderTheWorkingDirectory) {
    const ScopedCwd cwd(dir.path());
    auto params = lossless();
    params.output_dir.clear();
    saveAll(params, {makeFrame(4, 2, 3, 5)});
    EXPECT_TRUE(log.has("Saved RGB/5.jxl (2x4)"));
    EXPECT_TRUE(test::decodeJxlFile(dir / "RGB" / "5.jxl").ok);
}

// Half of the frames are queued before the worker exists and half while it runs. The events have
// to form one unbroken sequence across that seam.
TEST_F(ImagePipelineTest, ManyFramesAreHandledInSubmissionOrder) {
    constexpr int kFrames = 40;
    ImagePipeline pipeline(channel, nullptr, lossless());
    // Frames submitted before start wait for the worker.
    for (int i = 0; i < kFrames / 2; ++i) pipeline.submit(makeFrame(8, 6, 1, 1000 + i, i % 2));
    pipeline.start();
    for (int i = kFrames / 2; i < kFrames; ++i)
        pipeline.submit(makeFrame(8, 6, 1, 1000 + i, i % 2));
    // Files and events can only be checked after the last frame is announced; since a file is
    // written before its event goes out, no separate wait for the files is needed.
    ASSERT_TRUE(channel.waitForEvents(kFrames));

    const auto events = channel.events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kFrames));
    // The cameras alternate while the times rise by one, so a frame that was lost, repeated or
    // swapped shows up as a wrong time or label at its position.
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(events[i].t, 1000 + i);
        EXPECT_EQ(events[i].cam, i % 2 ? "ACR" : "RGB");
        EXPECT_TRUE(fs::is_regular_file(imagePath(events[i].cam, 1000 + i)));
    }
}

TEST_F(ImagePipelineTest, SameCaptureTimeLeavesTheSecondImage) {
    const Frame first = makeFrame(6, 4, 3, 42);
    // Built with time 43 to get different pixels from the first frame, then set to 42 so that both
    // frames map to the same file.
    Frame second = makeFrame(6, 4, 3, 43);
    second.timestamp_ms = 42;
    saveAll(lossless(), {first, second});
    EXPECT_EQ(test::decodeJxlFile(imagePath("RGB", 42)).pixels, rotatedCounterClockwise(second));
    // A single directory entry means the second image replaced the first and that no temporary
    // file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "RGB"), fs::directory_iterator{}), 1);
}

// Bad frames go to camera 1 (ACR): none may leave a directory, a file or an event.
TEST_F(ImagePipelineTest, UnsupportedChannelCountIsDroppedWithAWarning) {
    ImagePipeline pipeline(channel, nullptr, lossless());
    pipeline.start();
    // A good frame from camera 0 goes first, so there is a last event (t = 7) that the bad frames
    // could wrongly overwrite.
    pipeline.submit(makeFrame(4, 4, 1, 7));
    ASSERT_TRUE(channel.waitForEvents(1));
    for (const int channels : {2, 4}) {
        SCOPED_TRACE(channels);
        const std::string warning =
            "Dropping frame with unsupported channel count " + std::to_string(channels);
        // The times are 102 and 104, both different from 7, so an event for a dropped frame could
        // not be mistaken for the good one.
        pipeline.submit(makeFrame(4, 4, channels, 100 + channels, 1));
        ASSERT_TRUE(eventually([&] { return log.has(warning); }));
        EXPECT_EQ(log.count(warning), 1u);
        EXPECT_EQ(pipeline.lastEvent()->t, 7);
    }
    EXPECT_EQ(channel.events().size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "ACR"));
}

// Before, a frame whose buffer did not match its size was wrapped as an image all the
// same, and the rotation read past the end of its pixels.
TEST_F(ImagePipelineTest, FrameThatBreaksItsSizeIsDroppedUnread) {
    struct Case {
        int width, height;
        // Added to the byte count that the size calls for. It is zero in the cases where the width
        // or height alone is the reason to refuse the frame.
        std::ptrdiff_t extra_bytes;
    };
    const std::vector<Case> cases{{0, 480, 0}, {640, 0, 0}, {-2, 4, 0}, {4, 4, -1}, {4, 4, 1}};
    ImagePipeline pipeline(channel, nullptr, lossless());
    pipeline.start();
    for (const Case& c : cases) {
        Frame bad;
        bad.width = c.width;
        bad.height = c.height;
        bad.channels = 3;
        bad.camera_index = 1;
        // Negative sides count as zero, since a negative byte count would turn into a huge
        // std::size_t. The cases give 0, 0, 0, then 48 - 1 = 47 and 48 + 1 = 49 bytes.
        bad.pixels.resize(static_cast<std::size_t>(
            std::max(0, c.width) * std::max(0, c.height) * 3 + c.extra_bytes));
        pipeline.submit(bad);
        // The size and byte count make the text different for each case, so the count of one below
        // applies to this frame alone.
        const std::string warning = "Dropping frame with inconsistent size " +
                                    std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    "x3 (" + std::to_string(bad.pixels.size()) + " bytes)";
        ASSERT_TRUE(eventually([&] { return log.has(warning); })) << warning;
        EXPECT_EQ(log.count(warning), 1u);
    }
    pipeline.submit(makeFrame(2, 2, 1, 1));  // the worker goes on
    ASSERT_TRUE(channel.waitForEvents(1));
    EXPECT_EQ(channel.events().size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "ACR"));
}

// A copy that failed used to be announced and logged as saved, and could leave half a file.
TEST_F(ImagePipelineTest, DemoModeAnnouncesOnlyAWholeCopy) {
    // Demo mode copies the file byte for byte without decoding it, so plain text will do as the
    // image. The size in the log still comes from the rotated frame.
    test::writeFile(dir / "demo.jxl", "demo bytes");
    auto params = lossless();
    params.demo = true;
    params.demo_image = (dir / "demo.jxl").string();
    saveAll(params, {makeFrame(4, 2, 3, 10)});
    EXPECT_EQ(test::readFile(imagePath("RGB", 10)), "demo bytes");
    EXPECT_TRUE(log.has("Saved " + imagePath("RGB", 10) + " (2x4)"));

    {
        // The demo file has ten bytes, so a limit of four makes the copy fail partway. The limit
        // lasts until saveAll() has returned.
        const test::ScopedFileSizeLimit full_disk(4);
        EXPECT_FALSE(saveAll(params, {makeFrame(4, 2, 3, 11)}).has_value());
    }
    // The default demo file is looked for in the working directory, which lacks it.
    const ScopedCwd cwd(dir.path());
    params.demo_image = ImagePipeline::Params{}.demo_image;
    EXPECT_FALSE(saveAll(params, {makeFrame(4, 2, 3, 12)}).has_value());

    EXPECT_TRUE(log.has("Demo copy failed: File too large"));
    EXPECT_TRUE(log.has("Demo copy failed: No such file or directory"));
    for (const int t : {11, 12}) EXPECT_FALSE(log.has("Saved " + imagePath("RGB", t) + " (2x4)"));
    // Of the three runs only the frame at time 10 was announced. The single file checked next
    // shows that the copy cut short at time 11 was removed.
    EXPECT_EQ(channel.events().size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "RGB"), fs::directory_iterator{}), 1);
}

TEST_F(ImagePipelineTest, EncoderFailurePublishesNothingAndKeepsTheLastEvent) {
    // A plain file named ACR keeps the directory of that name from being created, so images from
    // camera 1 fail while those from camera 0 still succeed.
    test::writeFile(dir / "ACR", "a file where the directory should be");
    ImagePipeline pipeline(channel, nullptr, lossless());
    pipeline.start();
    pipeline.submit(makeFrame(4, 2, 1, 1));
    ASSERT_TRUE(channel.waitForEvents(1));
    pipeline.submit(makeFrame(4, 2, 1, 2, 1));
    const std::string path = imagePath("ACR", 2);
    // Both messages are expected for one failure, the encoder's reason and the pipeline's own
    // line. Only the pipeline's line is waited for, so the encoder's has to be logged before it.
    ASSERT_TRUE(eventually([&] { return log.has("Failed to encode " + path); }));
    EXPECT_TRUE(log.has("Could not open " + path + " for writing"));
    EXPECT_EQ(channel.events().size(), 1u);
    ASSERT_TRUE(pipeline.lastEvent().has_value());
    EXPECT_EQ(pipeline.lastEvent()->t, 1);

    pipeline.submit(makeFrame(4, 2, 1, 3));  // the worker goes on
    // The count is two and not three, because the failed frame never produced an event.
    ASSERT_TRUE(channel.waitForEvents(2));
}

// Also: before, an angle that was not a number or beyond the int range was converted
// to an int with undefined behaviour.
TEST_F(ImagePipelineTest, OrientationBecomesTenthsOfADegreeInSinglePrecision) {
    struct Case {
        Orientation orientation;
        std::int32_t hdg, pitch;
    };
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    // 0.7f * 10 in double precision would truncate to 6.
    const std::vector<Case> cases{{{12.34f, -4.56f}, 123, -45},
                                  {{0.7f, -0.7f}, 7, -7},
                                  {{std::nanf(""), 1e30f}, 0, kMax},
                                  {{-1e30f, 0.0f}, kMin, 0}};
    std::atomic<std::size_t> call{0};
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        frames.push_back(makeFrame(2, 2, 1, static_cast<std::int64_t>(i)));
    }
    // Relies on the provider being called exactly once per frame and in submission order. A second
    // call for one frame would shift the later results and run past the end of the cases.
    saveAll(lossless(), frames, [&] { return cases[call++].orientation; });
    const auto events = channel.events();
    ASSERT_EQ(events.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].hdg, cases[i].hdg);
        EXPECT_EQ(events[i].pitch, cases[i].pitch);
    }

    // Without a provider the frame is still saved and announced, with both angles zero.
    const auto without_provider = saveAll(lossless(), {makeFrame(2, 2, 1, 99)});
    ASSERT_TRUE(without_provider.has_value());
    EXPECT_EQ(without_provider->hdg, 0);
    EXPECT_EQ(without_provider->pitch, 0);
}

// The orientation used to be read once the file was written, when the gimbal had moved on, and
// frames still queued at shut-down were thrown away.
TEST_F(ImagePipelineTest, FinishAnnouncesEveryQueuedFrameWithItsOrientationAtCapture) {
    std::atomic<bool> busy{false};
    channel.on_event = [&](const CamEvent&) {  // holds the worker on the first frame
        busy = true;
        // Keeps the worker inside the first event until finish() has logged its count, so frames 1
        // to 3 are sure to be still queued at that moment. For the later events the line is
        // already there and the wait ends at once.
        eventually([&] { return log.has("Writing 3 queued frames"); });
    };
    std::atomic<int> yaw_deg{0};
    ImagePipeline pipeline(
        channel,
        [&] {
            // Heading and pitch get opposite signs, so mixing them up would show in the events.
            return Orientation{1.0f * yaw_deg, -1.0f * yaw_deg};
        },
        lossless());
    pipeline.start();
    // The yaw moves on after each submit. Had the angle been read when a queued frame was written,
    // frames 1 to 3 would carry a later yaw than their own.
    for (int t = 0; t < 4; ++t, ++yaw_deg) {
        pipeline.submit(makeFrame(2, 2, 1, t));
        // Waits until the worker has taken frame 0, otherwise finish() could find four queued
        // frames instead of three. In later rounds the flag is already set.
        ASSERT_TRUE(eventually([&] { return busy.load(); }));
    }
    pipeline.finish();

    EXPECT_EQ(log.count("Writing 3 queued frames"), 1u);
    const auto events = channel.events();
    ASSERT_EQ(events.size(), 4u);
    for (int t = 0; t < 4; ++t) {
        // One degree is ten units, so frame 2, captured at yaw 2, must carry 20 and -20.
        EXPECT_TRUE(sameEvent(events[t], {"tower-7", "RGB", 10 * t, -10 * t, t})) << t;
        EXPECT_TRUE(fs::exists(imagePath("RGB", t)));
    }

    // After finish() the worker is gone. A frame submitted now is neither processed nor reported,
    // and a second finish() returns without logging a count.
    log.clear();
    pipeline.submit(makeFrame(2, 2, 1, 9));
    pipeline.finish();  // no worker to wait for
    EXPECT_TRUE(log.messages().empty());
}

// Before, an exception raised while one frame was processed ended the worker thread
// (and with it the process).
TEST_F(ImagePipelineTest, ErrorWhileProcessingDropsOnlyThatFrame) {
    channel.on_event = [](const CamEvent& event) {
        // An int is thrown because it has no what() text, which leads to "unknown error" below.
        // The channel does not record an event whose callback throws.
        if (event.t == 2) throw 42;
    };
    int call = 0;
    ImagePipeline pipeline(
        channel,
        [&] {
            // Only the first call fails, so frame 1 is lost here and frame 2 in the channel, and
            // frame 3 gets through. Nothing in the test catches these exceptions, so they must not
            // escape from submit() either.
            if (call++ == 0) throw std::runtime_error("telemetry gone");
            return Orientation{1.0f, 2.0f};
        },
        lossless());
    pipeline.start();
    for (int t = 1; t <= 3; ++t) pipeline.submit(makeFrame(2, 2, 1, t));
    // Frames are handled in order, so once frame 3 is announced both failures have already been
    // logged.
    ASSERT_TRUE(channel.waitForEvents(1));
    const auto events = channel.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].t, 3);
    EXPECT_EQ(events[0].hdg, 10);
    EXPECT_TRUE(log.has("Frame processing failed: telemetry gone"));
    EXPECT_TRUE(log.has("Frame processing failed: unknown error"));
    EXPECT_EQ(log.entries()[0].level, LogLevel::Error);
}

TEST_F(ImagePipelineTest, StopLeavesQueuedFramesForALaterStart) {
    {
        ImagePipeline never_started(channel, nullptr, lossless());
        // stop() must be harmless both without a worker and when it is repeated.
        never_started.stop();
        never_started.stop();
    }
    ImagePipeline pipeline(channel, nullptr, lossless());
    pipeline.start();
    pipeline.start();  // a second start makes no second worker
    pipeline.submit(makeFrame(2, 2, 1, 1));
    // stop() does not drain the queue, so the test waits for frame 1 to be announced before it
    // stops the worker.
    ASSERT_TRUE(channel.waitForEvents(1));
    pipeline.stop();
    pipeline.stop();

    pipeline.submit(makeFrame(2, 2, 1, 2));
    pipeline.submit(makeFrame(2, 2, 1, 3));
    EXPECT_EQ(channel.events().size(), 1u);  // no worker runs to take them
    EXPECT_FALSE(fs::exists(imagePath("RGB", 2)));

    // The new worker picks up the two frames queued while none was running, in their original
    // order. The wait is for three events because the channel still holds the first.
    pipeline.start();
    ASSERT_TRUE(channel.waitForEvents(3));
    const auto events = channel.events();
    EXPECT_EQ(events[1].t, 2);
    EXPECT_EQ(events[2].t, 3);
    pipeline.stop();

    // Destruction discards what is still queued.
    {
        // Declared before the pipeline that reports to it, so it is destroyed after that pipeline.
        RecordingChannel other;
        ImagePipeline doomed(other, nullptr, lossless());
        // This frame may or may not be written before stop() takes effect, so nothing is checked
        // about it. Only frame 51, submitted when no worker runs any more, has a certain outcome.
        doomed.submit(makeFrame(2, 2, 1, 50, 2));
        doomed.start();
        doomed.stop();
        doomed.submit(makeFrame(2, 2, 1, 51, 2));
    }
    EXPECT_FALSE(fs::exists(imagePath("NIR", 51)));
    EXPECT_EQ(channel.events().size(), 3u);
}

TEST_F(ImagePipelineTest, DistanceChangeAppliesToTheNextFrame) {
    auto params = lossless();
    params.jxl_distance = 2.0;
    ImagePipeline pipeline(channel, nullptr, params);
    pipeline.start();
    const Frame first = makeFrame(32, 16, 3, 1);
    const Frame second = makeFrame(32, 16, 3, 2);
    pipeline.submit(first);
    // The first frame must be finished before the distance changes, or it might be encoded
    // losslessly as well.
    ASSERT_TRUE(channel.waitForEvents(1));
    pipeline.setJxlDistance(0.0);
    pipeline.submit(second);
    ASSERT_TRUE(channel.waitForEvents(2));
    // At distance 2 noise does not survive unchanged, which shows that the first frame used the
    // old setting.
    EXPECT_NE(test::decodeJxlFile(imagePath("RGB", 1)).pixels, rotatedCounterClockwise(first));
    EXPECT_EQ(test::decodeJxlFile(imagePath("RGB", 2)).pixels, rotatedCounterClockwise(second));
}

TEST_F(ImagePipelineTest, LossyDistanceAndEffortReachTheEncoder) {
    auto params = lossless();
    params.jxl_distance = 2.0;
    ImagePipeline pipeline(channel, nullptr, params);
    pipeline.start();
    std::size_t t = 0;
    // Each step changes one setting: first the distance from 2.0 to 6.5, then the effort from 3 to
    // 5. A setting that was not passed on would therefore show up by itself.
    for (const auto& [distance, effort] : {std::pair{2.0f, 3}, {6.5f, 3}, {6.5f, 5}}) {
        pipeline.setJxlDistance(distance);
        pipeline.setJxlEffort(effort);
        const Frame frame = makeFrame(64, 48, 3, ++t);
        pipeline.submit(frame);
        // The counter serves as capture time and as number of expected events. Waiting here keeps
        // the settings unchanged until this frame has been encoded.
        ASSERT_TRUE(channel.waitForEvents(t));
        // Encodes the same rotated pixels directly with the same settings. The comparison rests on
        // equal input giving equal bytes.
        ASSERT_TRUE(JpegXlEncoder::encodeToFile(dir / "direct.jxl",
                                                rotatedCounterClockwise(frame).data(), 48, 64, 3,
                                                distance, effort, 3));
        EXPECT_TRUE(test::readFile(imagePath("RGB", t)) == test::readFile(dir / "direct.jxl"))
            << "distance " << distance << ", effort " << effort;
    }
}

TEST_F(ImagePipelineTest, SettingsAndLastEventMayBeUsedWhileFramesAreProcessed) {
    // With both variables unset, switching the preview on below cannot open a window on the
    // machine that runs the test.
    const test::ScopedEnv no_display("DISPLAY", std::nullopt);
    const test::ScopedEnv no_wayland("WAYLAND_DISPLAY", std::nullopt);
    constexpr int kFrames = 20;
    ImagePipeline pipeline(
        channel, [] { return Orientation{}; }, lossless());
    pipeline.start();
    for (int i = 0; i < kFrames; ++i) pipeline.submit(makeFrame(16, 16, 3, i));
    int round = 0;
    // The predicate is repeated until it holds, so this thread keeps changing settings and reading
    // the last event while the worker encodes. Round 0 sets 1.5, effort 1 and preview on; round 1
    // sets 0.0, effort 2 and preview off. What matters is that all 20 frames still arrive.
    EXPECT_TRUE(eventually([&] {
        pipeline.setJxlDistance(round % 2 ? 0.0 : 1.5);
        pipeline.setJxlEffort(1 + round % 3);
        pipeline.setDisplay(round % 2 == 0);
        if (auto last = pipeline.lastEvent()) {
            EXPECT_EQ(last->cam, "RGB");
        }
        ++round;
        return channel.events().size() == kFrames;
    }));
}

TEST_F(ImagePipelineTest, PreviewWithoutADisplayWarnsOnceAndCaptureGoesOn) {
    const test::ScopedEnv no_display("DISPLAY", std::nullopt);
    const test::ScopedEnv empty_wayland("WAYLAND_DISPLAY", "");  // empty counts as unset
    auto params = lossless();
    params.display = true;
    ImagePipeline pipeline(channel, nullptr, params);
    pipeline.start();
    for (int t = 1; t <= 3; ++t) pipeline.submit(makeFrame(8, 4, 3, t));
    ASSERT_TRUE(channel.waitForEvents(3));
    // Three frames ask for a preview but only one warning may appear; a warning per frame would
    // flood the log during a capture.
    EXPECT_EQ(log.count("Preview unavailable: no display (neither DISPLAY nor WAYLAND_DISPLAY "
                        "is set)"),
              1u);
    for (int t = 1; t <= 3; ++t) EXPECT_TRUE(test::decodeJxlFile(imagePath("RGB", t)).ok);
}

// A DISPLAY whose server is gone (a closed remote session) used to reach the window
// library, which aborts the whole process when it cannot connect.
TEST_F(ImagePipelineTest, PreviewWithAnUnreachableDisplayWarnsOnceAndCaptureGoesOn) {
    // Names a display with no server in three forms: local, local with a screen number, and over
    // TCP. The warning has to repeat the text as it was given.
    for (const char* dead : {":987", "unix:987.0", "127.0.0.1:987"}) {
        log.clear();
        const test::ScopedEnv display("DISPLAY", dead);
        // A channel of its own for each round lets the event count start from zero again, just as
        // the cleared log does for the warnings.
        RecordingChannel events;
        auto params = lossless();
        params.display = true;
        ImagePipeline pipeline(events, nullptr, params);
        pipeline.start();
        for (int t = 1; t <= 2; ++t) pipeline.submit(makeFrame(8, 4, 3, t));
        ASSERT_TRUE(events.waitForEvents(2)) << dead;
        // Stopping first means that no worker is left to log a second warning after the count.
        pipeline.stop();
        EXPECT_EQ(log.count(std::string("Preview unavailable: cannot connect to display ") + dead),
                  1u)
            << dead;
    }
}

}  // namespace
}  // namespace ovk
