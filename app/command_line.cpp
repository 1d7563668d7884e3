/*
 * Turns the program's arguments into an exit code. The arguments are parsed first, then the
 * configuration file is found and loaded, and then the application is built from both and run.
 * Each stage reports its own failure on standard error and ends with 1, so a later stage can rely
 * on the earlier ones. Options that override the configuration are passed on as optionals, which
 * stay empty when the flag was not given.
 */
#include "app/command_line.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/program_options.hpp>
#include <iostream>
#include <string>

#include "app/application.hpp"
#include "core/config.hpp"
#include "core/logger.hpp"
#include "core/paths.hpp"

namespace ovk {
namespace {

namespace po = boost::program_options;

// A bool_switch has the default false, so its entry exists even when the flag is absent. The plain
// string options have no default and must be tested with count() before they are read.
po::options_description describeOptions() {
    po::options_description desc("Ovkara options");
    // clang-format off
    desc.add_options()
        ("help,h", "show this help")
        ("config,c", po::value<std::string>(), "path to config.ini")
        ("init,i", po::bool_switch(), "run the endstop-finding init sequence")
        ("start,s", po::bool_switch(), "start capture automatically")
        ("demo,d", po::bool_switch(), "demo mode (copy placeholder image instead of encoding)")
        ("no-mqtt", po::bool_switch(), "disable MQTT (use a null control channel)")
        ("mock-camera", po::bool_switch(), "use a simulated camera (no hardware)")
        ("mock-serial", po::bool_switch(), "use a simulated motor controller (no hardware)")
        ("tui", po::bool_switch(), "show the full-screen terminal dashboard")
        ("no-tui", po::bool_switch(), "force the headless line console (overrides config)")
        ("log-level", po::value<std::string>(), "trace|debug|info|warn|error|off")
        ("trace", po::value<std::string>(),
         "verbatim wire trace, comma list: serial,mqtt,camera,control,all,none");
    // clang-format on
    return desc;
}

RuntimeOptions runtimeOptionsFrom(const po::variables_map& vm) {
    RuntimeOptions o;
    o.init = vm["init"].as<bool>();
    o.start = vm["start"].as<bool>();
    o.demo = vm["demo"].as<bool>();
    // Assigned only when the flag is present; writing the plain flag value would override the
    // configuration on every run.
    if (vm["no-mqtt"].as<bool>()) o.mqtt = false;
    if (vm["mock-camera"].as<bool>()) o.mock_camera = true;
    if (vm["mock-serial"].as<bool>()) o.mock_serial = true;
    if (vm["tui"].as<bool>()) o.tui = true;
    // Tested after --tui, so that it wins when both are given.
    if (vm["no-tui"].as<bool>()) o.tui = false;
    if (vm.count("log-level")) o.log_level = vm["log-level"].as<std::string>();
    if (vm.count("trace")) o.trace = vm["trace"].as<std::string>();
    return o;
}

}  // namespace

int runCommandLine(int argc, const char* const argv[]) {
    // With standard input closed, the next file opened would take its place and be read as keys.
    if (::fcntl(STDIN_FILENO, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);

    const po::options_description desc = describeOptions();
    po::variables_map vm;
    try {
        // Throws on an unknown option or a missing argument, which ends the program before any
        // configuration is read.
        po::store(po::parse_command_line(argc, argv, desc), vm);
        po::notify(vm);
    } catch (const std::exception& e) {
        std::cerr << "Argument error: " << e.what() << "\n";
        return 1;
    }
    // Handled before the configuration search, so the help works without a config.ini.
    if (vm.count("help")) {
        std::cout << desc << "\n";
        return 0;
    }

    const std::string cli_config = vm.count("config") ? vm["config"].as<std::string>() : "";
    const auto path = paths::resolveConfigPath(cli_config);
    if (!path) {
        std::cerr << "No config.ini found. Searched:\n";
        for (const auto& candidate : paths::configSearchPaths(cli_config)) {
            std::cerr << "  - " << candidate << "\n";
        }
        std::cerr << "Copy config/config.example.ini to one of these, pass --config, or set "
                     "$OVK_CONFIG.\n";
        return 1;
    }

    // Declared outside the try block because it is moved into the application further down.
    AppConfig config;
    try {
        config = ConfigLoader::loadFromFile(*path);
    } catch (const std::exception& e) {
        std::cerr << "Config error (" << *path << "): " << e.what() << "\n";
        return 1;
    }
    LOG_INFO << "Loaded config: " << *path;

    try {
        // The application lives inside the try block, so errors from its construction are caught
        // as well as those from run().
        Application app(std::move(config), runtimeOptionsFrom(vm));
        return app.run();
    } catch (const std::exception& e) {
        std::cerr << "Fatal error: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "Fatal error: unknown exception\n";
    }
    // Reached from both handlers above; a normal end has already returned.
    return 1;
}

}  // namespace ovk
