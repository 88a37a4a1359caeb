#include "link/link_status.h"

#include <cerrno>

namespace vrx {

LinkStatus StatusOfError(int error) {
    switch (error) {
    // A terminal that hung up answers EIO; a USB adapter pulled out ENODEV or ENXIO; a descriptor
    // the system closed under us (POLLNVAL) EBADF; a socket-like line EPIPE or a reset.
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOENT:
    case EBADF:
    case EPIPE:
    case ECONNRESET:
    case ESHUTDOWN:
    case ENOTCONN: return LinkStatus::Gone;
    case ETIMEDOUT: return LinkStatus::Timeout;
    default: return LinkStatus::IoError;
    }
}

std::string_view LinkStatusText(LinkStatus status) {
    switch (status) {
    case LinkStatus::Ok: return "answer";
    case LinkStatus::Timeout: return "time-out";
    case LinkStatus::Gone: return "device gone";
    case LinkStatus::IoError: return "I/O error";
    }
    return "I/O error";
}

}  // namespace vrx
