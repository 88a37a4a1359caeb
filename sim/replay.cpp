/*
 * Turns a capture into steps, one per line the program sent, and plays the instrument's answers
 * back as the program sends its own lines. The constructor builds the steps; Receive cuts incoming
 * bytes by the same rule and hands each line to Line, which takes the next step by position and
 * has Schedule queue its answers with due times. Poll moves what is due from that queue to
 * output_, where the reader takes it.
 */
#include "replay.h"

#include <algorithm>

#include "platform/c_number.h"
#include "platform/clock.h"

namespace vrx::sim {
namespace {

// Compared with all the bytes gathered so far, so it ends a line only when it stands at the start
// of one: "+++AT\r" gives "+++" and "AT\r", while "AB+++\r" stays one line.
constexpr std::string_view kEscape = "+++";

// A line for a report: escaped as the capture file writes it, and not endless.
std::string quoted(std::string_view line) {
    constexpr std::size_t kShown = 80;
    std::string text = EscapeCaptureBytes(line.substr(0, kShown));
    if (line.size() > kShown) text += "...";
    return "\"" + text + "\"";
}

}  // namespace

Replayer::Replayer(const CaptureContent& capture, bool fast, std::function<void(const std::string&)> report)
    : cutLine_(capture.cutLine()), fast_(fast), report_(std::move(report)) {
    // The program's bytes become lines at each CR and at the modem's escape "+++", as the program's
    // own bytes will; what the instrument sent after a line, up to the next one, answers that line.
    std::string sending;
    // Time and session of the last completed line: one that ended at 1200 ms with bytes received
    // at 1350 ms gives a delay of 150. Until there is a line both are 0, so what the first session
    // received before it keeps its captured time as the delay.
    std::uint64_t anchorMs = 0;
    std::size_t anchorSession = 0;
    for (std::size_t s = 0; s < capture.sessions.size(); ++s) {
        for (const CaptureEvent& event : capture.sessions[s].events) {
            lastLine_ = event.line;
            if (event.kind == CaptureKind::Sent) {
                for (char c : event.data) {
                    sending += c;
                    if (c != '\r' && sending != kEscape) continue;
                    steps_.push_back({sending, event.line, {}});
                    sending.clear();
                    anchorMs = event.ms;
                    anchorSession = s;
                }
            } else if (event.kind == CaptureKind::Received) {
                // A new session starts its own time: what came before its first line came at once.
                const std::uint64_t delay = s == anchorSession && event.ms >= anchorMs ? event.ms - anchorMs : 0;
                (steps_.empty() ? prelude_ : steps_.back().answers).push_back({event.data, delay});
            }
        }
        if (capture.sessions[s].cutLine != 0) lastLine_ = std::max(lastLine_, capture.sessions[s].cutLine);
    }
}

void Replayer::Start() {
    if (started_) return;
    started_ = true;
    Schedule(prelude_, vrx::clock().TickMs());
}

// Keeps due_ sorted by time, which Poll relies on because it looks at the front alone: with an
// answer queued for 500, one computed as 400 + 50 is moved to 500.
void Replayer::Schedule(const std::vector<Answer>& answers, std::uint64_t fromMs) {
    for (const Answer& a : answers) {
        std::uint64_t at = fast_ ? fromMs : fromMs + a.delayMs;
        // In the order they came, whatever the delays say.
        if (!due_.empty()) at = std::max(at, due_.back().atMs);
        due_.push_back({at, a.bytes});
    }
}

void Replayer::Receive(std::string_view bytes) {
    // Comes before the bytes are handled, so that the prelude is queued ahead of any line's
    // answers.
    Start();
    if (pulled_) return;
    for (char c : bytes) {
        input_ += c;
        if (c == '\r' || input_ == kEscape) {
            std::string line;
            line.swap(input_);
            Line(line);
        }
    }
}

void Replayer::Line(const std::string& line) {
    if (next_ >= steps_.size()) {
        if (pastTheEnd_++ == 0) {
            const std::string where = cutLine_ != 0 ? cformat("capture line %zu: the capture was cut here", cutLine_)
                                                    : cformat("capture line %zu: the capture ends here", lastLine_);
            report_(where + "; the line stays silent from now on (the program sent " + quoted(line) + ")");
        }
        return;
    }
    // The step is used up even when the line differs, so one extra line from the program shifts
    // every later comparison by one.
    const Step& step = steps_[next_++];
    if (step.line != line) {
        ++differing_;
        report_(cformat("capture line %zu: the program sent ", step.captureLine) + quoted(line) +
                ", the capture has " + quoted(step.line));
    }
    Schedule(step.answers, vrx::clock().TickMs());
}

void Replayer::Poll() {
    Start();
    const std::uint64_t now = vrx::clock().TickMs();
    while (!due_.empty() && due_.front().atMs <= now) {
        output_ += due_.front().bytes;
        due_.pop_front();
    }
}

std::size_t Replayer::ready() {
    Poll();
    return output_.size();
}

void Replayer::Consume(std::size_t n) { output_.erase(0, std::min(n, output_.size())); }

std::size_t Replayer::pending() {
    std::size_t n = output_.size();
    for (const Due& d : due_) n += d.bytes.size();
    return n;
}

// 0 means that bytes are ready or due, or that nothing is queued; pending() tells the last case
// apart. A wait is capped at 60000 ms, so the caller has to ask again after sleeping.
unsigned Replayer::nextByteDelayMs() {
    if (!output_.empty() || due_.empty()) return 0;
    const std::uint64_t now = vrx::clock().TickMs();
    return due_.front().atMs > now ? unsigned(std::min<std::uint64_t>(due_.front().atMs - now, 60000)) : 0;
}

// Queued answers go too, but next_ and input_ stay, so the replay continues at the same captured
// line.
void Replayer::DiscardOutput() {
    output_.clear();
    due_.clear();
}

std::string Replayer::Summary() const {
    std::string text = cformat("%zu of the capture's %zu lines answered, %zu of them differed", next_, steps_.size(),
                               differing_);
    if (pastTheEnd_ > 0) text += cformat(", %zu unanswered after its end", pastTheEnd_);
    return text;
}

}  // namespace vrx::sim
