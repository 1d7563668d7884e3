#pragma once
// The application: builds every component from the configuration and the command line,
// wires them, runs the control loop on the calling thread until "exit", and shuts down
// in order.

#include <memory>

#include "app/runtime_options.hpp"
#include "core/config.hpp"

namespace ovk {

class Application {
public:
    Application(AppConfig config, RuntimeOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs start-up, the control loop and shut-down; returns 0. An exception from a
    // component stops what was started and then propagates.
    int run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace ovk
