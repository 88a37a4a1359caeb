#include <cerrno>
#include <cstring>

#include "link/serial_device.h"

namespace vrx {

CSerialException::CSerialException(int code) : errorCode(code != 0 ? code : errno) {}

bool CSerialException::GetErrorMessage(char* text, std::size_t maxChars) const {
    if (text == nullptr || maxChars == 0) return false;
    // strerrordesc_np has no "Unknown error" fallback, so a code without text reads as false.
    const char* description = strerrordesc_np(errorCode);
    if (description == nullptr) {
        text[0] = '\0';
        return false;
    }
    std::size_t n = std::strlen(description);
    if (n > maxChars - 1) n = maxChars - 1;
    std::memcpy(text, description, n);
    text[n] = '\0';
    return true;
}

}  // namespace vrx
