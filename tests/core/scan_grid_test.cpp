/*
 * Tests how a list of yaw and pitch waypoints is built and then walked. Waypoints come either from
 * CSV text through parseScanCsv or from the ranges in a ScanConfig through generateScanGrid.
 * ScanGrid::fromConfig picks between the two: a named grid file is read and parsed, otherwise the
 * grid is generated. The resulting ScanGrid carries its own cursor, an index and a direction,
 * which current() reads and advance() moves. Error tests compare the whole message, so the wording
 * of the exceptions is part of the contract here.
 */
#include "core/scan_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "tests/support/fixtures.hpp"

namespace ovk {
namespace {

using test::errorOf;

// The size check comes first because a failed ASSERT leaves this helper and so keeps the loop from
// indexing past the shorter list. It does not end the calling test, which goes on to its next
// statement.
void expectPoints(const std::vector<ScanPoint>& got, const std::vector<ScanPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].yaw_deg, want[i].yaw_deg) << i;
        EXPECT_DOUBLE_EQ(got[i].pitch_deg, want[i].pitch_deg) << i;
    }
}

TEST(ScanCsvTest, ParsesWaypointsSkippingCommentsAndBlanks) {
    expectPoints(parseScanCsv("# header\n\n-90,10\n0, 20 \n90,30"), {{-90, 10}, {0, 20}, {90, 30}});
    // A third field is ignored, and a number is read as far as it makes sense: 10abc gives 10, and
    // 0x10 is taken as hexadecimal and gives 16.
    expectPoints(parseScanCsv("10 , 20\r\n  # note\r\n\t1,2,3\n10abc,0x10\n"),
                 {{10, 20}, {1, 2}, {10, 16}});
    expectPoints(parseScanCsv(""), {});
    expectPoints(parseScanCsv("\n\n# only\n"), {});
    // Infinity and NaN count as numbers to the parser. NaN is unequal even to itself, so
    // expectPoints could not check this result.
    const auto odd = parseScanCsv("inf,nan\n");
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_TRUE(std::isinf(odd[0].yaw_deg));
    EXPECT_TRUE(std::isnan(odd[0].pitch_deg));
}

TEST(ScanCsvTest, Errors) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"0,0\nnonsense", "scan grid line 2: expected 'yaw_deg,pitch_deg', got 'nonsense'"},
        {"1,abc", "scan grid line 1: non-numeric coordinate in '1,abc'"},
        {"#a\n#b\n#c\n\n  x , 1  ", "scan grid line 5: non-numeric coordinate in 'x , 1'"},
        {",5", "scan grid line 1: non-numeric coordinate in ',5'"},
        {"1e999,0", "scan grid line 1: non-numeric coordinate in '1e999,0'"},
        {"0,0\n  12  \n", "scan grid line 2: expected 'yaw_deg,pitch_deg', got '12'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { parseScanCsv(c.text); }), c.message) << c.text;
    }
}

TEST(ScanGenerateTest, Rows) {
    ScanConfig cfg;
    cfg.yaw_intervals = 3;
    cfg.pitch_levels = "10,30";
    // Three yaw values over the default range of -90 to 90 lie 180 / 2 = 90 degrees apart. Pitch
    // is the outer loop, so a full yaw row is finished before the pitch changes.
    expectPoints(generateScanGrid(cfg),
                 {{-90, 10}, {0, 10}, {90, 10}, {-90, 30}, {0, 30}, {90, 30}});

    // Blank entries between commas are skipped, leaving the single level 5. A minimum above the
    // maximum is accepted and makes the row run downwards, from 10 to -10.
    cfg.pitch_levels = " 5 ,, ";
    cfg.yaw_intervals = 2;
    cfg.yaw_min_deg = 10;
    cfg.yaw_max_deg = -10;
    expectPoints(generateScanGrid(cfg), {{10, 5}, {-10, 5}});
}

TEST(ScanGenerateTest, DefaultsGiveFiftySixPointsFromMinToMax) {
    const auto points = generateScanGrid(ScanConfig{});
    ASSERT_EQ(points.size(), 56u);
    EXPECT_DOUBLE_EQ(points.front().yaw_deg, -90.0);
    EXPECT_DOUBLE_EQ(points.back().yaw_deg, 90.0);
    // The spacing divides by one less than the number of points, so that the last one lands on the
    // maximum. Point 11 of 56 is 180 * 11 / 55 - 90 = -54 degrees.
    EXPECT_DOUBLE_EQ(points[11].yaw_deg, 180.0 * (11.0 / 55.0) - 90.0);
    for (const auto& p : points) EXPECT_EQ(p.pitch_deg, 0.0);
}

TEST(ScanGenerateTest, FewIntervalsAndEmptyLevels) {
    // With one point the divisor, count minus one, would be zero. Counts of one, zero and below
    // therefore all give a single yaw at the minimum, repeated for each pitch level.
    for (int n : {1, 0, -4}) {
        ScanConfig cfg;
        cfg.yaw_intervals = n;
        cfg.yaw_min_deg = -30;
        cfg.pitch_levels = "0,15";
        expectPoints(generateScanGrid(cfg), {{-30, 0}, {-30, 15}});
    }
    ScanConfig cfg;
    cfg.yaw_intervals = 1;
    // An empty level list still yields a row, at pitch 0, rather than an empty grid.
    cfg.pitch_levels = "";
    expectPoints(generateScanGrid(cfg), {{-90, 0}});
}

TEST(ScanGenerateTest, NonNumericLevelThrowsTheConversionError) {
    ScanConfig cfg;
    cfg.pitch_levels = "10,high";
    EXPECT_THROW(generateScanGrid(cfg), std::invalid_argument);
    // Unlike the CSV parser, the generator lets the exception of std::stod through unchanged. The
    // expected text is what libstdc++ puts into it, so another standard library may word it
    // differently.
    EXPECT_EQ(errorOf([&] { generateScanGrid(cfg); }), "stod");
    // Numeric but beyond the range of a double, which std::stod reports with a different exception
    // type than text that is no number.
    cfg.pitch_levels = "1e999";
    EXPECT_THROW(generateScanGrid(cfg), std::out_of_range);
}

TEST(ScanGridTest, FromConfigReadsTheFile) {
    test::TempDir dir;
    test::writeFile(dir / "grid.csv", "# yaw,pitch\n-10,5\n10,5\n");
    ScanConfig cfg;
    cfg.grid_file = (dir / "grid.csv").string();
    cfg.yaw_intervals = 3;  // ignored when a file is named
    const ScanGrid grid = ScanGrid::fromConfig(cfg);
    expectPoints(grid.points, {{-10, 5}, {10, 5}});
    EXPECT_EQ(grid.index, 0u);
    EXPECT_TRUE(grid.forward);
    EXPECT_DOUBLE_EQ(grid.current().yaw_deg, -10);
}

TEST(ScanGridTest, FromConfigErrors) {
    test::TempDir dir;
    test::writeFile(dir / "empty.csv", "# nothing\n\n");
    test::writeFile(dir / "bad.csv", "1,2\n3\n");
    const std::string missing = (dir / "missing.csv").string();
    const std::string empty = (dir / "empty.csv").string();
    const std::string bad = (dir / "bad.csv").string();
    auto load = [](const std::string& path) {
        ScanConfig cfg;
        cfg.grid_file = path;
        // The grid is discarded, since these cases are interested in the exception alone.
        ScanGrid::fromConfig(cfg);
    };
    EXPECT_EQ(errorOf([&] { load(missing); }), "cannot open scan grid file: " + missing);
    // A directory opens but cannot be read; it used to pass for a file without waypoints.
    const std::string directory = dir.path().string();
    EXPECT_EQ(errorOf([&] { load(directory); }), "cannot open scan grid file: " + directory);
    // parseScanCsv accepts text without waypoints and returns an empty list, so it is fromConfig
    // that turns this into an error and names the file.
    EXPECT_EQ(errorOf([&] { load(empty); }), "scan grid file has no waypoints: " + empty);
    // A parse error passes through as the parser worded it, without the path.
    EXPECT_EQ(errorOf([&] { load(bad); }),
              "scan grid line 2: expected 'yaw_deg,pitch_deg', got '3'");
}

TEST(ScanGridTest, FromConfigGeneratesWithoutFile) {
    ScanConfig cfg;
    cfg.yaw_intervals = 3;
    const ScanGrid grid = ScanGrid::fromConfig(cfg);
    EXPECT_EQ(grid.points.size(), 3u);
    EXPECT_EQ(grid.index, 0u);
    EXPECT_TRUE(grid.forward);
}

TEST(ScanGridTest, CursorRunsBackAndForth) {
    ScanGrid grid;
    grid.points = {{0, 0}, {1, 0}, {2, 0}};
    std::vector<double> seen;
    for (int i = 0; i < 9; ++i) {
        seen.push_back(grid.current().yaw_deg);
        grid.advance();
    }
    // The turning points are visited once per pass, not twice: after 2 comes 1, after 0 comes 1.
    // Three points thus repeat every four steps, and nine reads cover two full round trips.
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 2, 1, 0, 1, 2, 1, 0}));

    ScanGrid two;
    two.points = {{0, 0}, {1, 0}};
    seen.clear();
    for (int i = 0; i < 5; ++i) {
        seen.push_back(two.current().yaw_deg);
        two.advance();
    }
    // With two points every step is a turn, so the cursor simply alternates.
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 0, 1, 0}));
}

TEST(ScanGridTest, OneOrNoPointNeverMoves) {
    ScanGrid one;
    one.points = {{7, 3}};
    // A single point is both ends at once; reversing there must not push the index to 1 or below
    // 0.
    for (int i = 0; i < 5; ++i) one.advance();
    EXPECT_EQ(one.index, 0u);
    EXPECT_DOUBLE_EQ(one.current().yaw_deg, 7);

    ScanGrid none;
    EXPECT_TRUE(none.empty());
    // Advancing an empty grid leaves index and direction as they were. current() is not called
    // here, as there is no point to return.
    none.advance();
    EXPECT_EQ(none.index, 0u);
    EXPECT_TRUE(none.forward);
}

}  // namespace
}  // namespace ovk
