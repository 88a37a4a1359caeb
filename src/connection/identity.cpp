#include "connection/identity.h"

#include <cstring>

#include "connection/connection_writer.h"

namespace vrx {

void ApplyIdentity(CProjectDoc& doc, const InstrumentIdentity& identity) {
    ConnectionWriter state(doc);
    std::memcpy(state->deviceId, identity.controller.id, sizeof state->deviceId);
    state->deviceVersion = identity.controller.version;
    if (identity.rthFitted) {
        std::memcpy(state->rthId, identity.rth.id, sizeof state->rthId);
        state->rthVersion = identity.rth.version;
    }
    state->online = true;
}

}  // namespace vrx
