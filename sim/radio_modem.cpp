/*
 * Sorts each line from the PC into modem commands and radio traffic, and gathers the instruments'
 * replies into one string. Handle keeps the mode, Command changes the destination, and Forward
 * uses that destination to choose who hears a line.
 */
#include "radio_modem.h"

#include "wire_text.h"

namespace vrx::sim {

std::string addressLines(std::string_view name, std::string_view reply) {
    std::string out;
    std::size_t start = 0;
    // The reply "A\rB\r" from n7 becomes ":n7;A\r:n7;B\r". A last piece without a CR is prefixed
    // too, and an empty reply stays empty.
    while (start < reply.size()) {
        std::size_t end = reply.find('\r', start);
        end = end == std::string_view::npos ? reply.size() : end + 1;
        out += ':';
        out += name;
        out += ';';
        out += reply.substr(start, end - start);
        start = end;
    }
    return out;
}

RadioModem::RadioModem(const std::vector<InstrumentOptions>& instruments) {
    for (const InstrumentOptions& o : instruments) instruments_.push_back(std::make_unique<Instrument>(o));
    // An empty option list still yields one default instrument, so the modem always has a partner.
    if (instruments_.empty()) instruments_.push_back(std::make_unique<Instrument>(InstrumentOptions{}));
}

std::string RadioModem::Handle(std::string_view line) {
    if (line == "+++") {
        commandMode_ = true;
        return "OK\r";
    }
    if (commandMode_ && line.substr(0, 2) == "AT") return Command(line);
    commandMode_ = false;  // anything else goes over the air again
    return Forward(line);
}

std::string RadioModem::Command(std::string_view line) {
    if (line == "AT") return "OK\r";
    constexpr std::string_view kHead = "ATFH,DT ", kTail = ",CN";
    // The strict comparison demands at least one character between head and tail.
    if (line.size() > kHead.size() + kTail.size() && line.substr(0, kHead.size()) == kHead &&
        line.substr(line.size() - kTail.size()) == kTail) {
        std::string_view hex = line.substr(kHead.size(), line.size() - kHead.size() - kTail.size());
        unsigned value = 0;
        for (char c : hex) {
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            // A rejected number leaves both the destination and command mode as they were. An
            // accepted "1A" gives 1 * 16 + 10 = 26.
            if (digit < 0 || hex.size() > 4) return "ERROR\r";
            value = value * 16 + unsigned(digit);
        }
        destination_ = std::uint16_t(value);
        commandMode_ = false;
        return "OK\r";
    }
    return "ERROR\r";
}

std::string RadioModem::Forward(std::string_view line) {
    if (line.size() > 1 && line.front() == ':') {
        std::size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos) return {};
        std::string_view name = line.substr(1, semicolon - 1);
        std::string_view command = line.substr(semicolon + 1);
        std::string out;
        for (auto& i : instruments_) {
            if (!Reachable(*i)) continue;
            // An instrument that answers any name replies under its own, so one line can bring
            // several replies, joined in list order.
            if (i->name() == name) out += addressLines(name, i->Handle(command));
            else if (i->answersAnyName()) out += addressLines(i->name(), i->Handle(command));
        }
        return out;
    }
    if (instruments_.size() == 1 && Reachable(*instruments_.front())) return instruments_.front()->Handle(line);
    return {};
}

std::string RadioModem::Poll() {
    std::string out;
    // Polls all instruments whatever the destination; a nameless one sends its lines without a
    // prefix.
    for (auto& i : instruments_) {
        std::string lines = i->Poll();
        out += i->name().empty() ? lines : addressLines(i->name(), lines);
    }
    return out;
}

}  // namespace vrx::sim
