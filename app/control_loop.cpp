#include "app/control_loop.hpp"

#include <thread>

namespace ovk {

void runControlLoop(const std::atomic<bool>& running, const ControlLoopSteps& steps,
                    std::chrono::milliseconds pause) {
    while (running.load()) {
        for (const std::string& line : steps.take_commands()) steps.handle_command(line);
        steps.tick();
        steps.publish_snapshot();
        std::this_thread::sleep_for(pause);  // resumes after a signal for the time left
    }
}

}  // namespace ovk
