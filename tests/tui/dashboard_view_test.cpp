#include "tui/dashboard_view.hpp"

#include <gtest/gtest.h>
#include <ftxui/component/event.hpp>

#include <string>
#include <vector>

#include "tests/tui/screen_probe.hpp"

namespace ovk {
namespace {

using ftxui::Event;
using test::findText;
using test::rowText;

constexpr int kWidth = 120;
constexpr int kHeight = 40;
// The open command line while its text is empty: the placeholder.
const std::string kEmptyCommandLine = "\u2502 : type a command, Enter to run, Esc to cancel  ";

class DashboardViewTest : public ::testing::Test {
protected:
    bool send(const Event& event) { return view.root()->OnEvent(event); }
    void type(const std::string& text) {
        for (char c : text) send(Event::Character(c));
    }
    ftxui::Screen draw() { return test::renderElement(view.root()->Render(), kWidth, kHeight); }
    std::string bottomRow() {
        const auto screen = draw();
        return rowText(screen, kHeight - 2);
    }

    snapshotProvider provider;
    std::vector<std::string> sent;
    commandSink sink = [this](const std::string& line) { sent.push_back(line); };
    std::mutex log_mutex;
    std::deque<LogLine> log_lines;
    DashboardView view{{provider, sink, log_mutex, log_lines}};
};

TEST_F(DashboardViewTest, NormalModeKeysSendTheirCommandLines) {
    struct Case {
        char key;
        const char* line;
    };
    const Case cases[] = {{'s', "start"},
                          {'x', "stop"},
                          {'h', "set motorctl HOME"},
                          {'r', "set motorctl RESET"},
                          {'q', "exit"}};
    for (const auto& c : cases) {
        sent.clear();
        EXPECT_TRUE(view.handleEvent(Event::Character(c.key))) << c.key;
        EXPECT_EQ(sent, std::vector<std::string>{c.line});
        sent.clear();
        EXPECT_TRUE(send(Event::Character(c.key))) << c.key;  // through the root
        EXPECT_EQ(sent, std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(view.commandText().empty());
    EXPECT_FALSE(view.commandMode());
}

TEST_F(DashboardViewTest, QuitSendsExitOnceAndLeavesTheScreenUp) {
    send(Event::Character('q'));
    EXPECT_EQ(sent, std::vector<std::string>{"exit"});
    EXPECT_TRUE(findText(draw(), " q  Quit  "));
}

TEST_F(DashboardViewTest, OtherEventsGoOnToTheHiddenCommandLine) {
    // Upper case is no command; a two-byte character is not looked at.
    for (const Event& e :
         {Event::Character('S'), Event::Character('Q'), Event::Character("\u00e9"), Event::Return,
          Event::Escape, Event::Backspace, Event::ArrowLeft, Event::Custom}) {
        EXPECT_FALSE(view.handleEvent(e));
    }
    EXPECT_TRUE(sent.empty());

    type("ab");
    send(Event::Return);  // a line break in the text, with FTXUI's default input options
    type("c");
    send(Event::Custom);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(view.commandMode());
    EXPECT_EQ(view.commandText(), "ab\nc");

    send(Event::Character(':'));
    EXPECT_TRUE(view.commandMode());
    send(Event::Return);
    EXPECT_EQ(sent, std::vector<std::string>{"ab\nc"});  // unchanged, line break included
}

TEST_F(DashboardViewTest, TextTypedBeforeTheColonShowsInTheCommandLine) {
    type("a");
    EXPECT_TRUE(findText(draw(), " s  Start  "));
    send(Event::Character(':'));
    EXPECT_TRUE(bottomRow().starts_with("\u2502 : a ")) << bottomRow();
}

TEST_F(DashboardViewTest, ReturnSendsTheTypedLineAndClosesTheCommandLine) {
    send(Event::Character(':'));
    EXPECT_TRUE(bottomRow().starts_with(kEmptyCommandLine)) << bottomRow();
    type("set fps 5");
    EXPECT_TRUE(sent.empty());  // "s" is typed, not sent as "start"
    EXPECT_TRUE(bottomRow().starts_with("\u2502 : set fps 5 ")) << bottomRow();
    EXPECT_TRUE(send(Event::Return));
    EXPECT_EQ(sent, std::vector<std::string>{"set fps 5"});
    EXPECT_FALSE(view.commandMode());
    EXPECT_TRUE(findText(draw(), " s  Start  "));

    send(Event::Character(':'));  // opens empty
    EXPECT_TRUE(bottomRow().starts_with(kEmptyCommandLine)) << bottomRow();
    EXPECT_EQ(view.commandText(), "");
}

TEST_F(DashboardViewTest, TypingIsNotTrimmed) {
    send(Event::Character(':'));
    type("  trace serial ");
    send(Event::Return);
    EXPECT_EQ(sent, std::vector<std::string>{"  trace serial "});
}

TEST_F(DashboardViewTest, EmptyLineAtReturnIsNotSent) {
    send(Event::Character(':'));
    EXPECT_TRUE(send(Event::Return));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(view.commandMode());
}

TEST_F(DashboardViewTest, EscapeDropsTheTextAndSendsNothing) {
    send(Event::Character(':'));
    type("abc");
    EXPECT_TRUE(send(Event::Escape));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(view.commandMode());
    EXPECT_EQ(view.commandText(), "");
    send(Event::Character(':'));
    EXPECT_TRUE(bottomRow().starts_with(kEmptyCommandLine)) << bottomRow();
}

TEST_F(DashboardViewTest, CommandLineEditsWithBackspaceAndArrows) {
    send(Event::Character(':'));
    type("set fpz");
    send(Event::Backspace);
    type("s5");
    send(Event::ArrowLeft);
    type(" ");
    send(Event::Return);
    EXPECT_EQ(sent, std::vector<std::string>{"set fps 5"});
}

TEST(DashboardViewNoSinkTest, KeysAreTakenAndNothingIsSent) {
    const snapshotProvider provider;
    const commandSink sink;
    std::mutex log_mutex;
    std::deque<LogLine> log_lines;
    DashboardView view{{provider, sink, log_mutex, log_lines}};
    for (char key : {'s', 'x', 'h', 'r', 'q'}) EXPECT_TRUE(view.handleEvent(Event::Character(key)));
    EXPECT_TRUE(view.root()->OnEvent(Event::Character(':')));
    view.root()->OnEvent(Event::Character('s'));
    EXPECT_TRUE(view.root()->OnEvent(Event::Return));
    EXPECT_FALSE(view.commandMode());
}

TEST_F(DashboardViewTest, RedrawTakesAFreshSnapshotAndTheBufferedLines) {
    int calls = 0;
    bool log_lock_free = true;
    provider = [&] {
        ++calls;
        // The provider takes the application's lock: the log lock must not be held.
        if (log_mutex.try_lock()) {
            log_mutex.unlock();
        } else {
            log_lock_free = false;
        }
        UiSnapshot snapshot;
        snapshot.tower_name = "Tower" + std::to_string(calls);
        snapshot.log = {{LogLevel::Error, "from the provider"}};
        return snapshot;
    };
    appendLogLine(log_lines, LogLevel::Warn, "first");
    appendLogLine(log_lines, LogLevel::Info, "second");

    auto screen = draw();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log_lock_free);
    EXPECT_TRUE(findText(screen, "  Tower1  "));
    EXPECT_FALSE(findText(screen, "from the provider"));
    const auto first = findText(screen, "first");
    const auto second = findText(screen, "second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->y, first->y + 1);
    EXPECT_EQ(test::styleAt(screen, *first).color, ftxui::Color::Yellow);

    appendLogLine(log_lines, LogLevel::Info, "third");
    screen = draw();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(findText(screen, "  Tower2  "));
    EXPECT_TRUE(findText(screen, "third"));
}

TEST_F(DashboardViewTest, NoProviderDrawsTheDefaultSnapshot) {
    const auto screen = draw();
    EXPECT_EQ(rowText(screen, 0).substr(0, 26), " BRISKANE TOWER     build ");
    EXPECT_TRUE(findText(screen, " LIVE   up 0s "));
    EXPECT_TRUE(findText(screen, "link down"));
    EXPECT_TRUE(findText(screen, "(no log output yet)"));
}

TEST(LogBufferTest, KeepsTheNewest500LinesOldestFirst) {
    std::deque<LogLine> lines;
    for (int i = 1; i <= 501; ++i) {
        appendLogLine(lines, i % 2 ? LogLevel::Warn : LogLevel::Info, "line " + std::to_string(i));
    }
    ASSERT_EQ(lines.size(), kLogBufferLines);
    EXPECT_EQ(lines.front().text, "line 2");
    EXPECT_EQ(lines.front().level, LogLevel::Info);
    EXPECT_EQ(lines.back().text, "line 501");
    EXPECT_EQ(lines.back().level, LogLevel::Warn);
}

}  // namespace
}  // namespace ovk
