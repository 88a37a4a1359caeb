#pragma once
// The connection layer's hold on a document's connection state: the one way to change it. The
// polling loop, the synchronization and the identification take one; every other part of the
// system reads the state through CProjectDoc::connection(). (scripts/check-layers keeps this
// header inside connection/.)
#include "project/document.h"

namespace vrx {

class ConnectionWriter {
public:
    explicit ConnectionWriter(CProjectDoc& document) : state_(document.connection_) {}
    ConnectionState& operator*() const { return state_; }
    ConnectionState* operator->() const { return &state_; }

private:
    ConnectionState& state_;
};

}  // namespace vrx
