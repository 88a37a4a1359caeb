#pragma once
// The radio modem between the PC and the instruments. "+++" enters its command mode,
// "ATFH,DT <hex>,CN" sets the radio destination and leaves it; every other line goes over the air
// to the instruments at the destination (0 reaches all). An instrument answers a line addressed
// ":name;" to it, with the same prefix, and an unaddressed line when it is the only instrument.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "instrument.h"

namespace vrx::sim {

class RadioModem {
public:
    explicit RadioModem(const std::vector<InstrumentOptions>& instruments);

    // One line from the PC without its CR ("+++" has none); the reply bytes, possibly empty.
    std::string Handle(std::string_view line);
    // What the instruments send on their own, prefixed like their replies.
    std::string Poll();

    std::size_t size() const { return instruments_.size(); }
    Instrument& instrument(std::size_t i) { return *instruments_[i]; }
    bool commandMode() const { return commandMode_; }
    std::uint16_t destination() const { return destination_; }

private:
    std::string Command(std::string_view line);
    std::string Forward(std::string_view line);
    bool Reachable(const Instrument& i) const { return destination_ == 0 || destination_ == i.address(); }

    std::vector<std::unique_ptr<Instrument>> instruments_;
    bool commandMode_ = false;
    std::uint16_t destination_ = 0;
};

// Puts ":name;" in front of every CR-ended line of reply.
std::string addressLines(std::string_view name, std::string_view reply);

}  // namespace vrx::sim
