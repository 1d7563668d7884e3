/*
 * Stands in for a control connection by writing each outgoing status code and camera event to the
 * trace log and sending nothing.
 */
#include "devices/null_control_channel.hpp"

#include "core/logger.hpp"

namespace ovk {

void NullControlChannel::publishStatus(int code) {
    LOG_TRACE_CAT(LogCat::Mqtt) << "PUB StatusCode " << code << " (null channel)";
}

void NullControlChannel::publishCamEvent(const CamEvent& event) {
    LOG_TRACE_CAT(LogCat::Mqtt) << "PUB CamEvent cam=" << event.cam << " hdg=" << event.hdg
                                << " t=" << event.t << " (null channel)";
}

}  // namespace ovk
