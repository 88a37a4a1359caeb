#pragma once
// What a publisher told, from its own thread, for a test to read on its.
#include <mutex>
#include <vector>

#include "stores/auto_publisher.h"

namespace vrx::test {

class ToldProblems {
public:
    AutoPublisher::Tell sink() {
        return [this](const Problem& p) {
            const std::lock_guard<std::mutex> lock(mutex_);
            told_.push_back(p);
        };
    }
    std::vector<Problem> all() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return told_;
    }
    std::size_t size() const { return all().size(); }
    // The text of the first, for a failure's message; empty when nothing was told.
    std::string first() const {
        const std::vector<Problem> told = all();
        return told.empty() ? std::string() : told.front().text();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Problem> told_;
};

}  // namespace vrx::test
