#pragma once
// Reads a rendered ftxui::Screen back for tests: the text of a row, where a text stands
// (in cells, so that a multi-byte glyph counts once), and the style of its cells.

#include <gtest/gtest.h>
#include <ftxui/dom/elements.hpp>
#include <ftxui/dom/node.hpp>
#include <ftxui/screen/color.hpp>
#include <ftxui/screen/screen.hpp>
#include <ftxui/screen/string.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ovk::test {

inline ftxui::Screen renderElement(ftxui::Element element, int width, int height) {
    ftxui::Screen screen(width, height);
    ftxui::Render(screen, element);
    return screen;
}

// The row's characters, one cell after the other; the blank half of a wide glyph adds nothing.
inline std::string rowText(const ftxui::Screen& screen, int y) {
    std::string out;
    for (int x = 0; x < screen.dimx(); ++x) out += screen.PixelAt(x, y).character;
    return out;
}

inline std::vector<std::string> rowTexts(const ftxui::Screen& screen) {
    std::vector<std::string> rows;
    for (int y = 0; y < screen.dimy(); ++y) rows.push_back(rowText(screen, y));
    return rows;
}

struct Cell {
    int x = 0;
    int y = 0;
};

// The first cell where `text` starts, searching rows from the top and each from the left.
inline std::optional<Cell> findText(const ftxui::Screen& screen, const std::string& text,
                                    int from_row = 0) {
    const std::vector<std::string> glyphs = ftxui::Utf8ToGlyphs(text);
    for (int y = from_row; y < screen.dimy(); ++y) {
        for (int x = 0; x + static_cast<int>(glyphs.size()) <= screen.dimx(); ++x) {
            bool match = true;
            for (std::size_t i = 0; i < glyphs.size() && match; ++i) {
                match = screen.PixelAt(x + static_cast<int>(i), y).character == glyphs[i];
            }
            if (match) return Cell{x, y};
        }
    }
    return std::nullopt;
}

struct Style {
    bool bold = false;
    bool dim = false;
    bool inverted = false;
    ftxui::Color color = ftxui::Color::Default;
    bool operator==(const Style&) const = default;
};

inline Style styleAt(const ftxui::Screen& screen, Cell cell) {
    const ftxui::Pixel& p = screen.PixelAt(cell.x, cell.y);
    return Style{p.bold, p.dim, p.inverted, p.foreground_color};
}

inline std::string describe(const Style& s) {
    return std::string(s.bold ? "bold " : "") + (s.dim ? "dim " : "") +
           (s.inverted ? "inverted " : "") + "color=" + s.color.Print(false);
}

// Every cell of the first occurrence of `text` (at or below `from_row`) has `style`.
inline ::testing::AssertionResult textHasStyle(const ftxui::Screen& screen, const std::string& text,
                                               const Style& style, int from_row = 0) {
    const auto cell = findText(screen, text, from_row);
    if (!cell) return ::testing::AssertionFailure() << "\"" << text << "\" not on screen";
    const int width = static_cast<int>(ftxui::Utf8ToGlyphs(text).size());
    for (int i = 0; i < width; ++i) {
        const Style got = styleAt(screen, {cell->x + i, cell->y});
        if (!(got == style)) {
            return ::testing::AssertionFailure()
                   << "\"" << text << "\" cell " << i << " at row " << cell->y << ": "
                   << describe(got) << ", want " << describe(style);
        }
    }
    return ::testing::AssertionSuccess();
}

inline Style plain() { return {}; }
inline Style bold(ftxui::Color color = ftxui::Color::Default) {
    return {true, false, false, color};
}
inline Style dimmed() { return {false, true, false, ftxui::Color::Default}; }
inline Style inverted() { return {false, false, true, ftxui::Color::Default}; }

}  // namespace ovk::test
