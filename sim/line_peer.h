#pragma once
// The far end of the serial line as the serving loops (the pseudo-terminal, standard input and
// output) see it: it takes the PC's bytes and queues bytes toward the PC, some of them for later.
// The simulated instruments are one such end, the replay of a capture another.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "endpoint.h"

namespace vrx::sim {

class LinePeer {
public:
    virtual ~LinePeer() = default;

    // Bytes from the PC.
    virtual void Receive(std::string_view bytes) = 0;
    // Lets the far end speak on its own.
    virtual void Poll() = 0;
    // Bytes toward the PC: how many may leave now, the queue, and taking them.
    virtual std::size_t ready() = 0;
    virtual std::string_view output() const = 0;
    virtual void Consume(std::size_t n) = 0;
    // Bytes waiting, those due later included.
    virtual std::size_t pending() = 0;
    // Milliseconds until the next waiting byte may leave; 0 when one may leave now or none waits.
    virtual unsigned nextByteDelayMs() = 0;
    // Bytes written while nobody listens are lost on a serial line.
    virtual void DiscardOutput() = 0;
    // The cable pulled (at once, or as the far end's own fault), and whether it is out.
    virtual void Pull() = 0;
    virtual bool pulled() = 0;

    // Ready bytes, at most max, consumed.
    std::string Take(std::size_t max) {
        const std::size_t n = std::min(max, ready());
        std::string out(output().substr(0, n));
        Consume(n);
        return out;
    }
};

// The simulated instruments behind their radio modem as the far end.
class EndpointPeer final : public LinePeer {
public:
    explicit EndpointPeer(Endpoint& endpoint) : endpoint_(endpoint) {}
    void Receive(std::string_view bytes) override { endpoint_.Receive(bytes); }
    void Poll() override { endpoint_.Poll(); }
    std::size_t ready() override { return endpoint_.ready(); }
    std::string_view output() const override { return endpoint_.output(); }
    void Consume(std::size_t n) override { endpoint_.Consume(n); }
    std::size_t pending() override { return endpoint_.pending(); }
    unsigned nextByteDelayMs() override { return endpoint_.nextByteDelayMs(); }
    void DiscardOutput() override { endpoint_.DiscardOutput(); }
    void Pull() override { endpoint_.Pull(); }
    bool pulled() override { return endpoint_.pulled(); }

private:
    Endpoint& endpoint_;
};

}  // namespace vrx::sim
