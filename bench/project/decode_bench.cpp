// Decoding a full record line (4 chambers x 14 values, 23 inputs, 17 flags) against parsing the
// same numbers alone with std::from_chars; and a day of the simulator's records, whose values change
// in length and sign from line to line as a real download's do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ctime>
#include <string>
#include <vector>

#include "sim/data_lines.h"
#include "full_record_line.h"
#include "sim/measurement.h"
#include "project/line_decoder.h"

namespace {

void DecodeFullRecordLine(benchmark::State& state) {
    const vrx::ProjectParams params{};
    const std::string line = vrx::test::fullRecordLine(17);
    vrx::DataRecord record{};
    for (auto _ : state) {
        std::string_view text = line;
        benchmark::DoNotOptimize(vrx::decodeLine(params, nullptr, record, text, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations() * line.size()));
}
BENCHMARK(DecodeFullRecordLine);

// One record a minute for a day, as the simulator's factory-set instrument stores them, without
// the "RECORD;" that the download strips.
std::vector<std::string> simulatedDay() {
    std::array<vrx::sim::ChamberSetup, vrx::sim::kChamberCount> chambers;
    std::array<vrx::sim::SensorSlot, vrx::sim::kSlotCount> sensors;
    for (int c = 0; c < vrx::sim::kChamberCount; ++c) chambers[std::size_t(c)] = vrx::sim::factoryChamber(c);
    for (int s = 0; s < vrx::sim::kSlotCount; ++s) sensors[std::size_t(s)] = vrx::sim::factorySensor(s, true);
    vrx::sim::Hardware hardware;
    hardware.pump = true;
    std::vector<std::string> lines;
    const std::time_t start = 1782864000;  // 2026-07-01 00:00:00 UTC
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const vrx::sim::Measurement m = vrx::sim::measure(start + 60 * minute, 7, chambers, sensors, hardware);
        lines.push_back(vrx::sim::recordLine(m, {}).substr(7));
    }
    return lines;
}

void DecodeSimulatedDay(benchmark::State& state) {
    const vrx::ProjectParams params{};
    const std::vector<std::string> lines = simulatedDay();
    vrx::DataRecord record{};
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        std::string_view text = line;
        if (vrx::decodeLine(params, nullptr, record, text, nullptr) == 0) {
            state.SkipWithError("a simulated record was rejected");
            return;
        }
        bytes += line.size();
    }
    std::size_t next = 0;
    for (auto _ : state) {
        std::string_view text = lines[next];
        next = next + 1 == lines.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(vrx::decodeLine(params, nullptr, record, text, nullptr));
        benchmark::ClobberMemory();
    }
    state.counters["bytes_per_line"] = double(bytes) / double(lines.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DecodeSimulatedDay);

struct NumberSpan {
    const char* begin;
    const char* end;
    bool integer;
};

// Every number of the line: the six of the time stamp, then each field value (integers after a flag key).
std::vector<NumberSpan> numbersOf(const std::string& line) {
    std::vector<NumberSpan> spans;
    const char* const end = line.data() + line.size() - 1;  // without the CR
    const char* p = line.data();
    for (int i = 0; i < 6; ++i) {
        const char* q = p;
        while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
        spans.push_back({p, q, true});
        p = q + 1;
    }
    std::string_view previous;
    while (p < end) {
        const char* q = std::find(p, end, ';');
        const std::string_view token(p, std::size_t(q - p));
        if (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-') {
            spans.push_back({p, q, previous.starts_with("F:")});
        }
        previous = token;
        p = q + 1;
    }
    return spans;
}

void FromCharsSameNumbers(benchmark::State& state) {
    const std::string line = vrx::test::fullRecordLine(17);
    const std::vector<NumberSpan> spans = numbersOf(line);
    for (auto _ : state) {
        double sum = 0;
        for (const NumberSpan& s : spans) {
            if (s.integer) {
                long v = 0;
                std::from_chars(s.begin, s.end, v);
                sum += double(v);
            } else {
                double v = 0;
                std::from_chars(s.begin, s.end, v);
                sum += v;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["numbers"] = double(spans.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FromCharsSameNumbers);

void DecodeStatusLine(benchmark::State& state) {
    const vrx::ProjectParams params{};
    std::string line = vrx::test::fullRecordLine(17);
    line.pop_back();  // a status line ends with its last field
    line += ";P:GA;1;P:JR;1;T:CH;12.5;X:GA;\"M-GA 3\";CH;2;OPEN;MODE;START";
    vrx::DataRecord record{};
    vrx::DeviceStatus status{};
    for (auto _ : state) {
        std::string_view text = line;
        benchmark::DoNotOptimize(vrx::decodeLine(params, nullptr, record, text, &status));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DecodeStatusLine);

}  // namespace
