#pragma once
// Another program that holds a serial device as this system's programs hold one (opened exclusively
// and locked): a child process (support/other_process.h) that opens the device at `path` and keeps it
// until the object goes. `first` runs in the child before (to close what it should not keep).
#include <functional>
#include <string>

#include "link/serial_port.h"
#include "other_process.h"

namespace vrx::test {

class HeldPort {
public:
    explicit HeldPort(const std::string& path, const std::function<void()>& first = {})
        : process_([&] {
              if (first) first();
              static CSerialPort port(path);  // the child's, kept until it ends
              try {
                  port.Open(1, 9600, ParityNone, 8, StopOne, FlowNone, false);
              } catch (const CSerialException&) {
                  return false;
              }
              return true;
          }) {}

    bool held() const { return process_.held(); }
    pid_t pid() const { return process_.pid(); }

private:
    OtherProcess process_;
};

}  // namespace vrx::test
