#include "core/device_interfaces.hpp"

namespace ovk {

ICameraSource::~ICameraSource() = default;
IMotorController::~IMotorController() = default;
IControlChannel::~IControlChannel() = default;

bool ICameraSource::setFrameRate(double /*fps*/) { return false; }

}  // namespace ovk
