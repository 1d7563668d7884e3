/*
 * Checks JpegXlEncoder::encodeToFile by writing images into a temporary directory, decoding them
 * again and comparing samples, size and colour information. The failure tests combine three
 * observations: the returned bool, the exact list of log messages, and the names left in the
 * directory. Together they pin down the rule that a path holds either a whole image or what it
 * held before, with no temporary file beside it. Pixels come from seeded noise or a computed
 * gradient, so each run encodes the same input.
 */
#include "imaging/jpeg_xl_encoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/fixtures.hpp"
#include "tests/support/jxl_decoder.hpp"

namespace ovk {
namespace {

namespace fs = std::filesystem;

// Noise is the strict case for lossless checks, as nearly any change to the data shows, and it
// hardly compresses, which gives large files on purpose. Equal seeds give equal pixels.
std::vector<std::uint8_t> noise(int width, int height, int channels, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(gen());
    return pixels;
}

// Smooth content, on which a lossy encode is much smaller than a lossless one.
std::vector<std::uint8_t> gradient(int width, int height, int channels) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // The value rises by one every four columns or two rows. The cast wraps past 255:
                // the far corner of a 480x640 colour image gives (479 + 1278 + 80) / 4 = 459,
                // stored as 203.
                pixels.push_back(static_cast<std::uint8_t>((x + 2 * y + 40 * c) / 4));
            }
        }
    }
    return pixels;
}

// A directory iterator promises no order, so callers compare either the number of names or a list
// with a single one.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Lossless at effort 3 unless the caller says otherwise, so tests name only the settings they are
// about.
bool encode(const fs::path& path, const std::vector<std::uint8_t>& pixels, int width, int height,
            int channels, float distance = 0.0f, int effort = 3) {
    return JpegXlEncoder::encodeToFile(path.string(), pixels.data(), width, height, channels,
                                       distance, effort, 3);
}

// The recorder starts empty for each test, which lets tests demand the complete list of messages
// and not just search for one.
class JpegXlEncoderTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::LogRecorder log;
};

// Before, distance 0 kept the XYB colour transform: libjxl refused lossless mode, the
// refusal went unseen and the "lossless" file came back with altered samples.
TEST_F(JpegXlEncoderTest, LosslessGivesBackEverySampleWithTheSrgbEncoding) {
    struct Case {
        int channels;
        JxlColorSpace space;
    };
    for (const Case c : {Case{1, JXL_COLOR_SPACE_GRAY}, Case{3, JXL_COLOR_SPACE_RGB}}) {
        SCOPED_TRACE(c.channels);
        const fs::path path = dir / ("img" + std::to_string(c.channels) + ".jxl");
        // Unequal sides make swapped dimensions visible.
        const auto pixels = noise(37, 23, c.channels, 7);
        ASSERT_TRUE(encode(path, pixels, 37, 23, c.channels));

        const auto image = test::decodeJxlFile(path);
        ASSERT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.width, 37u);
        EXPECT_EQ(image.height, 23u);
        EXPECT_EQ(image.color_channels, static_cast<std::uint32_t>(c.channels));
        EXPECT_EQ(image.pixels, pixels);
        EXPECT_EQ(image.color.color_space, c.space);
        EXPECT_EQ(image.color.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
        EXPECT_EQ(image.color.white_point, JXL_WHITE_POINT_D65);
        // Primaries describe red, green and blue, so they mean nothing for a grey image.
        if (c.channels == 3) {
            EXPECT_EQ(image.color.primaries, JXL_PRIMARIES_SRGB);
        }
    }
    EXPECT_TRUE(log.messages().empty());
    // Nothing but the two images: no temporary file stays behind.
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);
}

TEST_F(JpegXlEncoderTest, DistanceAndEffortReachTheLibrary) {
    const auto pixels = gradient(480, 640, 3);
    ASSERT_TRUE(encode(dir / "lossless.jxl", pixels, 480, 640, 3, 0.0f, 3));
    ASSERT_TRUE(encode(dir / "lossy.jxl", pixels, 480, 640, 3, 2.0f, 3));
    ASSERT_TRUE(encode(dir / "lossy7.jxl", pixels, 480, 640, 3, 2.0f, 7));

    const auto lossy = test::decodeJxlFile(dir / "lossy.jxl");
    ASSERT_TRUE(lossy.ok) << lossy.error;
    EXPECT_EQ(lossy.width, 480u);
    EXPECT_EQ(lossy.height, 640u);
    EXPECT_EQ(lossy.color_channels, 3u);
    // The lossy file has to be less than half the size of the lossless one; had the distance been
    // ignored, the two would be equally large.
    EXPECT_LT(fs::file_size(dir / "lossy.jxl") * 2, fs::file_size(dir / "lossless.jxl"));
    // These two differ in effort alone, so identical bytes would mean that the effort never
    // reached the library.
    EXPECT_NE(test::readFile(dir / "lossy.jxl"), test::readFile(dir / "lossy7.jxl"));
}

// A NaN distance used to fail the encode at low efforts and to kill the process at higher ones.
TEST_F(JpegXlEncoderTest, AnyDistanceGivesAnImageAndTheLibraryStaysSilent) {
    const auto pixels = noise(64, 48, 3, 9);
    for (const int effort : {JpegXlEncoder::kMinEffort, 3, 5, JpegXlEncoder::kMaxEffort}) {
        // Covers values that are not a usable distance (NaN, infinity, a negative one), one just
        // above libjxl's maximum of 25, a positive one close to zero, and the maximum itself.
        for (const float distance : {NAN, INFINITY, -1.0f, 26.0f, 1e-30f, 25.0f}) {
            SCOPED_TRACE(::testing::Message() << "effort " << effort << ", distance " << distance);
            // Captures descriptor 2, standard error, because text the library prints there would
            // not pass through the logger.
            test::FdCapture errors(2);
            EXPECT_TRUE(encode(dir / "a.jxl", pixels, 64, 48, 3, distance, effort));
            EXPECT_EQ(errors.release(), "");
            EXPECT_TRUE(test::decodeJxlFile(dir / "a.jxl").ok);
        }
    }
}

TEST_F(JpegXlEncoderTest, TinyAndLargeImagesComeOutWhole) {
    // A single grey pixel is the smallest possible image; its file has to stay below 64 bytes.
    const std::vector<std::uint8_t> one{200};
    ASSERT_TRUE(encode(dir / "tiny.jxl", one, 1, 1, 1));
    EXPECT_LT(fs::file_size(dir / "tiny.jxl"), 64u);
    const auto tiny = test::decodeJxlFile(dir / "tiny.jxl");
    ASSERT_TRUE(tiny.ok) << tiny.error;
    EXPECT_EQ(tiny.pixels, one);

    // Noise does not compress: the buffer has to grow many times past 64 bytes.
    const auto pixels = noise(640, 480, 3, 11);
    ASSERT_TRUE(encode(dir / "large.jxl", pixels, 640, 480, 3));
    // The raw image has 640 * 480 * 3 = 921,600 bytes, so a file above 500,000 shows that the
    // output really became large.
    EXPECT_GT(fs::file_size(dir / "large.jxl"), 500'000u);
    const auto large = test::decodeJxlFile(dir / "large.jxl");
    ASSERT_TRUE(large.ok) << large.error;
    EXPECT_EQ(large.pixels, pixels);
}

TEST_F(JpegXlEncoderTest, MissingDirectoryIsOneErrorAndNoFile) {
    // The parent directory is missing, and the encoder must report that instead of creating it;
    // the empty listing at the end covers both directory and file.
    const std::string path = (dir / "absent" / "a.jxl").string();
    const auto pixels = noise(8, 8, 3, 1);
    EXPECT_FALSE(JpegXlEncoder::encodeToFile(path, pixels.data(), 8, 8, 3, 2.0f, 3, 3));
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    EXPECT_EQ(entries[0].message, "Could not open " + path + " for writing");
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST_F(JpegXlEncoderTest, RefusedImageIsOneErrorAndTheNextCallSucceeds) {
    const auto pixels = noise(8, 8, 3, 2);
    // A width of zero is refused by the library before any file is created, whatever the pixel
    // buffer holds.
    EXPECT_FALSE(encode(dir / "empty.jxl", pixels, 0, 8, 3));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"JxlEncoderSetBasicInfo failed"});
    EXPECT_TRUE(namesIn(dir.path()).empty());

    // A refused image must leave nothing behind that affects the next call.
    EXPECT_TRUE(encode(dir / "fine.jxl", pixels, 8, 8, 3));
    EXPECT_TRUE(test::decodeJxlFile(dir / "fine.jxl").ok);
}

TEST_F(JpegXlEncoderTest, ExistingFileIsReplaced) {
    // The old content is not an image, so a successful decode shows that it was replaced and not
    // extended or kept.
    test::writeFile(dir / "a.jxl", "not an image at all");
    const auto pixels = noise(16, 9, 1, 3);
    ASSERT_TRUE(encode(dir / "a.jxl", pixels, 16, 9, 1));
    const auto image = test::decodeJxlFile(dir / "a.jxl");
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.pixels, pixels);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.jxl"});
}

// Before, a write that ran out of space left a truncated file under the image's name
// (in place of the earlier image), which a consumer would take for a capture.
TEST_F(JpegXlEncoderTest, FailedWriteKeepsTheEarlierFileAndLeavesNoPartialOne) {
    const fs::path path = dir / "a.jxl";
    const auto earlier = noise(4, 4, 3, 4);
    ASSERT_TRUE(encode(path, earlier, 4, 4, 3));
    // Keeps the raw bytes and not just the decoded pixels, so that any change to the earlier file
    // is noticed.
    const std::string earlier_bytes = test::readFile(path);

    const auto large = noise(256, 256, 3, 5);
    {
        // The noise image has 196,608 raw bytes and cannot shrink to 4096, so the write has to
        // fail partway. The limit ends with this block, and the same call then succeeds.
        const test::ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(encode(path, large, 256, 256, 3));
    }
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not write " + path.string()});
    EXPECT_EQ(test::readFile(path), earlier_bytes);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.jxl"});

    ASSERT_TRUE(encode(path, large, 256, 256, 3));
    EXPECT_EQ(test::decodeJxlFile(path).pixels, large);
}

TEST_F(JpegXlEncoderTest, ConcurrentCallsOnOnePathLeaveOneWholeImage) {
    constexpr int kWriters = 4;
    std::vector<std::vector<std::uint8_t>> images;
    for (int i = 0; i < kWriters; ++i) images.push_back(noise(64, 48, 3, 100 + i));
    // Threads write to different elements at the same time. That is allowed for int, whereas
    // std::vector<bool> packs several elements into one byte and would make it a data race.
    std::vector<int> ok(kWriters, 0);
    // libjxl builds some tables on first use behind its own once-guard, which
    // ThreadSanitizer cannot see in the uninstrumented library: build them first.
    ASSERT_TRUE(encode(dir / "same.jxl", images[0], 64, 48, 3));
    {
        // Each std::jthread joins when it is destroyed, so leaving this block waits for every
        // writer before the results are read.
        std::vector<std::jthread> writers;
        for (int i = 0; i < kWriters; ++i) {
            writers.emplace_back(
                [&, i] { ok[i] = encode(dir / "same.jxl", images[i], 64, 48, 3); });
        }
    }
    EXPECT_EQ(ok, std::vector<int>(kWriters, 1));
    const auto image = test::decodeJxlFile(dir / "same.jxl");
    ASSERT_TRUE(image.ok) << image.error;
    // Which writer comes last is not fixed, so any of the four images is accepted, but a mixture
    // of two would match none.
    EXPECT_NE(std::find(images.begin(), images.end(), image.pixels), images.end());
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"same.jxl"});
}

}  // namespace
}  // namespace ovk
