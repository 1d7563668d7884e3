#pragma once
// The headless line console: reads operator command lines from standard input on a
// thread of its own and hands each non-empty line, unchanged, to the command sink. It
// prints nothing. A blocking read of standard input cannot be interrupted, so stop()
// joins the reader only once input has ended; otherwise the reader is left to end with
// the process, and from the moment stop() returns it calls no sink and touches nothing
// of this object.

#include <memory>
#include <thread>

#include "app/user_interface.hpp"

namespace ovk {

class HeadlessUi : public IUserInterface {
public:
    HeadlessUi() = default;
    ~HeadlessUi() override;
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // The snapshot provider is not kept: the console shows no status.
    void start(snapshotProvider provider, commandSink sink) override;
    void stop() override;

private:
    // The sink and the running flag, shared with the reader so that a reader left
    // behind never reaches into a destroyed console.
    struct Shared;

    static void inputLoop(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared;
    std::thread input_thread;
};

}  // namespace ovk
