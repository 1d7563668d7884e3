#pragma once
// What the application knows of a user interface: started once with a way to read the
// status and a way to hand in command lines; after stop() returns it calls neither again
// and touches nothing of its owner.

#include <functional>
#include <string>

#include "core/snapshot.hpp"

namespace ovk {

using snapshotProvider = std::function<UiSnapshot()>;
using commandSink = std::function<void(const std::string&)>;

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    virtual void start(snapshotProvider provider, commandSink sink) = 0;
    virtual void stop() = 0;
};

}  // namespace ovk
