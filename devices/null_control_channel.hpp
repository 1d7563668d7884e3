#pragma once
// A control channel that talks to nobody: always connected, never receives an update,
// and traces what it would publish.

#include "core/device_interfaces.hpp"

namespace ovk {

class NullControlChannel : public IControlChannel {
public:
    bool connect() override { return true; }
    void disconnect() override {}
    bool connected() const override { return true; }
    void publishStatus(int code) override;
    void publishCamEvent(const CamEvent& event) override;
    ControlUpdate poll() override { return {}; }
};

}  // namespace ovk
