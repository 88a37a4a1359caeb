#include "endpoint.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"

namespace vrx::sim {
namespace {

constexpr double kBytesPerMs = 9600.0 / 10.0 / 1000.0;  // 8N1: ten bits a byte
constexpr std::size_t kMaxLine = 8191;
constexpr std::string_view kEscape = "+++";

}  // namespace

Endpoint::Endpoint(RadioModem& modem, FaultOptions faults) : modem_(modem), faults_(faults), rng_(faults.seed) {
    if (faults_.silenceMs > 0) silentUntilMs_ = vrx::clock().TickMs() + faults_.silenceMs;
}

double Endpoint::Uniform() { return double(rng_() >> 11) * (1.0 / 9007199254740992.0); }

void Endpoint::Receive(std::string_view bytes) {
    TakePull();
    if (pullDue_) return;
    for (char c : bytes) {
        if (c == '\n') continue;
        if (c == '\r') {
            std::string line;
            line.swap(input_);
            if (!overlong_) Line(line);
            overlong_ = false;
            continue;
        }
        if (overlong_) continue;
        input_ += c;
        // The modem's escape has no CR: it counts as soon as it stands at the start of a line.
        if (input_ == kEscape) {
            input_.clear();
            Line(kEscape);
        } else if (input_.size() > kMaxLine) {
            input_.clear();  // no command is that long: noise up to the next CR
            overlong_ = true;
        }
    }
}

void Endpoint::Line(std::string_view line) {
    if (pullDue_) return;
    ++lines_;
    std::uint64_t now = vrx::clock().TickMs();
    if (now < silentUntilMs_) return;
    // An echoing line sends what reaches the instruments back as received, address prefix and all;
    // the modem's own command lines are not echoed.
    if (faults_.echo && line != kEscape && !line.starts_with("AT")) Emit(std::string(line) + '\r');
    Emit(modem_.Handle(line));
    if (faults_.silenceEveryLines > 0 && faults_.silenceMs > 0 && lines_ % faults_.silenceEveryLines == 0)
        silentUntilMs_ = now + faults_.silenceMs;
    if (faults_.pullAfterLines > 0 && lines_ >= faults_.pullAfterLines) pullDue_ = true;
}

void Endpoint::Poll() {
    TakePull();
    if (pullDue_ || vrx::clock().TickMs() < silentUntilMs_) return;
    Emit(modem_.Poll());
}

void Endpoint::Emit(std::string reply) {
    if (reply.empty()) return;
    if (faults_.dropProbability > 0 && Uniform() < faults_.dropProbability) return;
    if (pending() == 0) {
        DiscardOutput();
        paceMs_ = vrx::clock().TickMs();
        credit_ = 0;
    }
    for (unsigned i = 0; i < faults_.noiseBytes; ++i) Queue(char(0x80 + rng_() % 0x80));
    for (char c : reply) {
        Queue(c);
        if (c == '\r' && faults_.lineFeed) Queue('\n');
    }
}

// One byte onto the line toward the PC, which may lose it or spoil it.
void Endpoint::Queue(char c) {
    if (faults_.byteDropRate > 0 || faults_.byteFlipRate > 0) {
        const double u = Uniform();
        if (u < faults_.byteDropRate) return;
        if (u < faults_.byteDropRate + faults_.byteFlipRate) c = char(c ^ (1 << (rng_() % 8)));
    }
    output_ += c;
}

std::size_t Endpoint::ready() {
    TakePull();
    if (!faults_.pacing || pending() == 0) return pending();
    std::uint64_t now = vrx::clock().TickMs();
    credit_ += double(now - paceMs_) * kBytesPerMs;
    paceMs_ = now;
    return std::min(pending(), std::size_t(credit_));
}

void Endpoint::Consume(std::size_t n) {
    n = std::min(n, pending());
    head_ += n;
    if (head_ == output_.size()) {
        DiscardOutput();
    } else if (head_ > 65536 && head_ > output_.size() / 2) {
        output_.erase(0, head_);
        head_ = 0;
    }
    if (faults_.pacing) credit_ = std::max(0.0, credit_ - double(n));
}

std::string Endpoint::Take(std::size_t max) {
    std::size_t n = std::min(max, ready());
    std::string out = output_.substr(head_, n);
    Consume(n);
    return out;
}

unsigned Endpoint::nextByteDelayMs() {
    TakePull();
    if (!faults_.pacing || pending() == 0) return 0;
    double have = credit_ + double(vrx::clock().TickMs() - paceMs_) * kBytesPerMs;
    return have >= 1.0 ? 0 : unsigned(std::ceil((1.0 - have) / kBytesPerMs));
}

void Endpoint::TakePull() {
    if (!pullAsked_.exchange(false)) return;
    pullDue_ = true;
    DiscardOutput();
}

}  // namespace vrx::sim
