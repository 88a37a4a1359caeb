#pragma once
// The instrument's side of a capture played back: each line the program sends is answered with what
// the instrument answered the line in its place then, with the same delays (or at once), and a line
// that differs from the captured one is reported with the capture's line number. Past the end of the
// capture (or its cut) the line is silent, and the first line that goes unanswered says so.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "line_peer.h"
#include "link/capture_format.h"

namespace vrx::sim {

class Replayer final : public LinePeer {
public:
    // `report` hears of every difference and of the end ("capture line 12: ..."); fast: no delays.
    Replayer(const CaptureContent& capture, bool fast, std::function<void(const std::string&)> report);

    void Receive(std::string_view bytes) override;
    void Poll() override;
    std::size_t ready() override;
    std::string_view output() const override { return output_; }
    void Consume(std::size_t n) override;
    std::size_t pending() override;
    unsigned nextByteDelayMs() override;
    void DiscardOutput() override;
    void Pull() override { pulled_ = true; }
    bool pulled() override { return pulled_; }

    // The captured lines of the program (a line ends with its CR; "+++" is one of its own).
    std::size_t capturedLines() const { return steps_.size(); }
    std::size_t linesAnswered() const { return next_; }
    std::size_t linesDiffering() const { return differing_; }
    std::size_t linesPastTheEnd() const { return pastTheEnd_; }
    // One line for the end of a run: how much of the capture was played and how it went.
    std::string Summary() const;

private:
    struct Answer {
        std::string bytes;
        std::uint64_t delayMs;  // after the line it follows (after the start for those before any line)
    };
    struct Step {
        std::string line;  // as the program sent it, CR included
        std::size_t captureLine;
        std::vector<Answer> answers;
    };
    struct Due {
        std::uint64_t atMs;
        std::string bytes;
    };

    void Line(const std::string& line);
    void Schedule(const std::vector<Answer>& answers, std::uint64_t fromMs);
    void Start();

    std::vector<Answer> prelude_;
    std::vector<Step> steps_;
    std::size_t lastLine_ = 0;  // the capture's last line
    std::size_t cutLine_ = 0;
    bool fast_;
    std::function<void(const std::string&)> report_;

    bool started_ = false;
    std::size_t next_ = 0, differing_ = 0, pastTheEnd_ = 0;
    std::string input_;
    std::deque<Due> due_;
    std::string output_;
    bool pulled_ = false;
};

}  // namespace vrx::sim
