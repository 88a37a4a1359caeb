#pragma once
// The simulator's end of the serial line: gathers the PC's bytes into lines for the radio modem,
// queues the reply bytes, and plays the line's faults (echo, noise, lost replies, silence, LF after CR,
// a pulled cable, 9600-baud pacing), deterministically for a given seed.
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "radio_modem.h"

namespace vrx::sim {

struct FaultOptions {
    bool echo = false;               // every line comes back as received before its reply
    unsigned noiseBytes = 0;         // random bytes 0x80..0xFF in front of every reply
    double dropProbability = 0;      // a whole reply is lost
    bool lineFeed = false;           // LF after every CR
    unsigned silenceMs = 0;          // deaf and dumb for this long after power-up ...
    unsigned silenceEveryLines = 0;  // ... and again after every this many lines (0: only at power-up)
    unsigned pullAfterLines = 0;     // the cable comes out once the reply to this line has gone (0: never)
    bool pacing = false;             // bytes leave at 9600 baud, about 1.04 ms each
    double byteDropRate = 0;         // each byte toward the PC is lost with this probability ...
    double byteFlipRate = 0;         // ... or reaches it with one of its bits flipped
    std::uint64_t seed = 1;
};

class Endpoint {
public:
    Endpoint(RadioModem& modem, FaultOptions faults);

    // Bytes from the PC.
    void Receive(std::string_view bytes);
    // Lets the instruments speak on their own.
    void Poll();

    // Bytes toward the PC: how many may leave now (all without pacing), the queue, and taking them.
    std::size_t ready();
    std::string_view output() const { return std::string_view(output_).substr(head_); }
    void Consume(std::size_t n);
    std::string Take(std::size_t max);  // ready bytes, at most max, consumed
    std::size_t pending() {
        TakePull();
        return output_.size() - head_;
    }
    // Milliseconds until the next queued byte may leave; 0 when one may leave now or none waits.
    unsigned nextByteDelayMs();
    // Bytes written while nobody listens are lost on a serial line.
    void DiscardOutput() {
        output_.clear();
        head_ = 0;
    }

    // Pulls the cable at once (what was queued is lost). A test may pull it from another thread than
    // the one the line is used on: the pull takes effect at the line's next use.
    void Pull() { pullAsked_ = true; }
    bool pulled() {
        TakePull();
        return pullDue_ && output_.size() == head_;
    }
    unsigned linesReceived() const { return lines_; }
    RadioModem& modem() { return modem_; }

private:
    void TakePull();
    void Line(std::string_view line);
    void Emit(std::string reply);
    void Queue(char c);
    double Uniform();

    RadioModem& modem_;
    FaultOptions faults_;
    std::mt19937_64 rng_;
    std::string input_, output_;
    std::size_t head_ = 0;  // output_ from here on is still queued: a large reply read byte by byte is not moved each time
    bool overlong_ = false;
    unsigned lines_ = 0;
    std::uint64_t silentUntilMs_ = 0;
    bool pullDue_ = false;
    std::atomic<bool> pullAsked_{false};
    double credit_ = 0;  // bytes the line could have carried since the last Take
    std::uint64_t paceMs_ = 0;
};

}  // namespace vrx::sim
