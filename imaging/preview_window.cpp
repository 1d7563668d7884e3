#include "imaging/preview_window.hpp"

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <opencv2/highgui.hpp>
#include <string>
#include <thread>

#include "core/environment.hpp"
#include "core/logger.hpp"

namespace ovk {
namespace {

constexpr const char* kWindowName = "Display Image";
constexpr int kScaleDivisor = 4;
constexpr int kDrawWaitMs = 10;
constexpr std::chrono::seconds kShowTimeout{10};

std::string whyUnavailable() {
    const std::string display = envOr("DISPLAY");
    if (!display.empty()) return "cannot connect to display " + display;
    if (!envOr("WAYLAND_DISPLAY").empty()) return "no X display (DISPLAY is not set)";
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

bool answers(xcb_connection_t* server) {
    if (xcb_connection_has_error(server) != 0) return false;
    void* reply = xcb_get_input_focus_reply(server, xcb_get_input_focus(server), nullptr);
    const bool answered = reply != nullptr;
    std::free(reply);
    return answered;
}

bool draw(xcb_connection_t* server, const cv::Mat& image) try {
    if (!answers(server)) return false;
    cv::namedWindow(kWindowName, cv::WINDOW_NORMAL);
    if (!answers(server)) return false;
    cv::resizeWindow(kWindowName, image.cols / kScaleDivisor, image.rows / kScaleDivisor);
    if (!answers(server)) return false;
    cv::imshow(kWindowName, image);
    if (!answers(server)) return false;
    cv::waitKey(kDrawWaitMs);
    return true;
} catch (const std::exception&) {
    return false;
}

// A write to a server that has just gone must fail, not end the process.
void blockSigpipeOnThisThread() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

struct PreviewWindow::Shared {
    enum class State { Idle, Drawing, Failed };

    void set(State next) {
        const std::lock_guard<std::mutex> lock(mutex);
        state = next;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Idle;
    cv::Mat image;  // the window thread's while Drawing
};

void PreviewWindow::show(const cv::Mat& image) {
    if (given_up) return;
    if (!shared) {
        shared = std::make_shared<Shared>();
        std::thread(windowLoop, shared).detach();
    }
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->image = image;
        shared->state = Shared::State::Drawing;
        shared->changed.notify_all();
        shared->changed.wait_for(lock, kShowTimeout,
                                 [this] { return shared->state != Shared::State::Drawing; });
        given_up = shared->state != Shared::State::Idle;
    }
    if (given_up) LOG_WARN << "Preview unavailable: " << whyUnavailable();
}

void PreviewWindow::windowLoop(std::shared_ptr<Shared> shared) {
    // When the server goes away in the middle of a window call, the window library calls exit().
    // exit() destroys the calling thread's thread_local objects first, and this one holds it there.
    struct ExitTrap {
        Shared& shared;
        ~ExitTrap() {
            shared.set(Shared::State::Failed);
            for (;;) ::pause();
        }
    };
    thread_local const ExitTrap trap{*shared};
    blockSigpipeOnThisThread();

    // Kept open: a restarted server would accept a new connection although the window library's
    // own is dead. Asking for the screen makes libxcb check that it exists.
    int screen = 0;
    xcb_connection_t* server = xcb_connect(nullptr, &screen);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->changed.wait(lock, [&] { return shared->state == Shared::State::Drawing; });
        }
        shared->set(draw(server, shared->image) ? Shared::State::Idle : Shared::State::Failed);
    }
}

}  // namespace ovk
