#include "devices/serial_motor_controller.hpp"

// ThreadSanitizer cannot model the standalone fences of Asio's fenced blocks (GCC refuses
// them under -fsanitize=thread). Asio's handler queue is guarded by a mutex, which
// ThreadSanitizer does see, so that build drops the fences. No other file includes Asio.
#if defined(__SANITIZE_THREAD__) && !defined(BOOST_ASIO_DISABLE_FENCED_BLOCK)
#define BOOST_ASIO_DISABLE_FENCED_BLOCK
#endif

#include <atomic>
#include <boost/asio.hpp>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/logger.hpp"

namespace ovk {

namespace asio = boost::asio;
using boost::system::error_code;

struct SerialMotorController::Impl {
    Impl(std::string path, unsigned rate)
        : device(std::move(path)), baud(rate), port(io), read_buf(kMaxSerialLineBytes) {}

    bool openPort();
    template <typename Option>
    bool applyOption(const Option& option, const std::string& setting);
    void doRead();
    void onRead(const error_code& ec, std::size_t line_bytes);
    void dispatchLine(const std::string& line);
    void queueWrite(std::string bytes);
    void writeNext();

    std::string device;
    std::uint32_t baud;
    asio::io_context io;
    asio::serial_port port;
    asio::streambuf read_buf;
    std::thread io_thread;
    std::mutex mutex;
    MotorTelemetry last_telemetry;  // guarded by mutex
    std::atomic<bool> connected{false};

    // Touched only on the I/O thread.
    std::deque<std::string> write_queue;  // the front is being written
    bool discarding = false;              // inside an over-long line, until its line feed

    // Keeps the I/O thread serving writes after the read chain has ended, until stop().
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
};

// Opens the port and applies the line settings in order; on any failure logs it, leaves
// the port closed and returns false.
bool SerialMotorController::Impl::openPort() {
    error_code ec;
    port.open(device, ec);
    if (ec) {
        LOG_ERROR << "Failed to open serial port " << device << ": " << ec.message();
        return false;
    }
    using base = asio::serial_port_base;
    return applyOption(base::baud_rate(baud), "baud rate " + std::to_string(baud)) &&
           applyOption(base::character_size(8), "8 data bits") &&
           applyOption(base::parity(base::parity::none), "no parity") &&
           applyOption(base::stop_bits(base::stop_bits::one), "one stop bit") &&
           applyOption(base::flow_control(base::flow_control::none), "no flow control");
}

// A setting the driver refuses (a baud rate it does not know, say) leaves no half-set
// line behind: the port is closed again.
template <typename Option>
bool SerialMotorController::Impl::applyOption(const Option& option, const std::string& setting) {
    error_code ec;
    port.set_option(option, ec);
    if (!ec) return true;
    LOG_ERROR << "Failed to configure serial port " << device << " (" << setting
              << "): " << ec.message();
    error_code ignored;
    port.close(ignored);
    return false;
}

void SerialMotorController::Impl::doRead() {
    asio::async_read_until(port, read_buf, '\n',
                           [this](const error_code& ec, std::size_t n) { onRead(ec, n); });
}

void SerialMotorController::Impl::onRead(const error_code& ec, std::size_t line_bytes) {
    if (ec == asio::error::not_found) {
        // read_buf is full and holds no line feed: drop what it holds and the rest of
        // that line, so a device that never ends a line cannot grow memory.
        read_buf.consume(read_buf.size());
        if (!discarding) {
            LOG_WARN << "Serial line reached " << kMaxSerialLineBytes
                     << " bytes without a line feed; discarding it";
        }
        discarding = true;
        doRead();
        return;
    }
    if (ec) {
        LOG_WARN << "Serial read failed: " << ec.message();
        // The link is gone: report it down so callers stop treating commands as sent.
        connected = false;
        return;
    }
    const auto begin = asio::buffers_begin(read_buf.data());
    std::string line(begin, begin + static_cast<std::ptrdiff_t>(line_bytes - 1));
    read_buf.consume(line_bytes);
    if (line.ends_with('\r')) line.pop_back();
    if (discarding) {
        discarding = false;  // the tail of the over-long line
    } else {
        dispatchLine(line);
    }
    doRead();
}

void SerialMotorController::Impl::dispatchLine(const std::string& line) {
    if (line.starts_with("ST ") || line == "ST") {
        std::optional<MotorTelemetry> parsed = parseTelemetryLine(line);
        if (!parsed) {
            LOG_TRACE_CAT(LogCat::Serial) << "RX(unparsed ST) " << line;
            return;
        }
        LOG_TRACE_CAT(LogCat::Serial) << "RX " << line;
        std::lock_guard<std::mutex> lock(mutex);
        last_telemetry = *parsed;
        return;
    }
    if (line.empty()) return;
    LOG_TRACE_CAT(LogCat::Serial) << "RX " << line;
    if (line.starts_with("ERR")) LOG_WARN << "Motor controller: " << line;
}

// On the I/O thread: one write in flight at a time, so lines never interleave.
void SerialMotorController::Impl::queueWrite(std::string bytes) {
    write_queue.push_back(std::move(bytes));
    if (write_queue.size() == 1) writeNext();
}

void SerialMotorController::Impl::writeNext() {
    asio::async_write(port, asio::buffer(write_queue.front()),
                      [this](const error_code& ec, std::size_t) {
                          if (ec) LOG_WARN << "Serial write failed: " << ec.message();
                          write_queue.pop_front();
                          if (!write_queue.empty()) writeNext();
                      });
}

SerialMotorController::SerialMotorController(std::string device, unsigned baud)
    : impl(std::make_unique<Impl>(std::move(device), baud)) {}

SerialMotorController::~SerialMotorController() { stop(); }

void SerialMotorController::start() {
    impl->connected = impl->openPort();
    if (!impl->connected) return;
    // The first read is armed before the I/O thread exists; from then on only that
    // thread touches the port.
    impl->doRead();
    impl->work.emplace(impl->io.get_executor());
    impl->io_thread = std::thread([this] { impl->io.run(); });
    LOG_INFO << "Serial controller started on " << impl->device << " @ " << impl->baud;
}

void SerialMotorController::stop() {
    // Stopped first, so a read or write still in flight is dropped without a log line.
    impl->io.stop();
    if (impl->io_thread.joinable()) impl->io_thread.join();
    impl->work.reset();
    if (impl->port.is_open()) {
        error_code ignored;
        impl->port.close(ignored);
    }
    impl->connected = false;
}

void SerialMotorController::sendCommand(const std::string& command) {
    if (!impl->connected) return;
    LOG_TRACE_CAT(LogCat::Serial) << "TX " << command;
    asio::post(impl->io, [this, bytes = command + "\n"] { impl->queueWrite(bytes); });
}

MotorTelemetry SerialMotorController::telemetry() {
    std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->last_telemetry;
}

bool SerialMotorController::connected() const { return impl->connected; }

}  // namespace ovk
