#pragma once
// What an operation found when it could not do what was asked: the string-table id of the message
// that tells it, how serious it is, and the texts for the message's "%1"... placeholders. The core
// returns it; only the top layers show it (a message box, one stderr line, a test's assertion).
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vrx {

enum class Severity { Error, Warning, Information };

struct Problem {
    int id = 0;
    Severity severity = Severity::Error;
    std::vector<std::string> args;

    Problem() = default;
    Problem(int textId, Severity level, std::initializer_list<std::string_view> fillers = {})
        : id(textId), severity(level), args(fillers.begin(), fillers.end()) {}
    Problem(int textId, Severity level, std::vector<std::string> fillers)
        : id(textId), severity(level), args(std::move(fillers)) {}

    // The message of `id` with its placeholders filled.
    std::string text() const;
    bool operator==(const Problem&) const = default;
};

// A yes/no question an operation puts before it goes on (a sensor used twice, a delete, try a
// failed save again): the string-table id of the message and the texts for its placeholders.
// afterFailure: the question follows a failure its message tells of (shown with the error icon).
struct Question {
    int id = 0;
    std::vector<std::string> args;
    bool afterFailure = false;

    Question() = default;
    Question(int textId, std::initializer_list<std::string_view> fillers = {}, bool failure = false)
        : id(textId), args(fillers.begin(), fillers.end()), afterFailure(failure) {}

    std::string text() const;
    bool operator==(const Question&) const = default;
};

// Who answers the questions of an operation, handed in by its caller: the window asks the user,
// vrxtool answers by its policy, a test from its script.
class Asker {
public:
    virtual ~Asker() = default;
    // True for Yes.
    [[nodiscard]] virtual bool Confirm(const Question& question) = 0;
};

// A value, or the problem that stopped the operation from making one.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Problem problem) : v_(std::in_place_index<1>, std::move(problem)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(checked()); }
    const T& value() const& { return std::get<0>(checked()); }
    T&& value() && { return std::get<0>(std::move(checked())); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Problem& problem() const {
        if (ok()) throw std::logic_error("Result: no problem to read from a success");
        return std::get<1>(v_);
    }

private:
    std::variant<T, Problem>& checked() {
        if (!ok()) throw std::logic_error("Result: value read from a failure: " + std::get<1>(v_).text());
        return v_;
    }
    const std::variant<T, Problem>& checked() const {
        if (!ok()) throw std::logic_error("Result: value read from a failure: " + std::get<1>(v_).text());
        return v_;
    }
    std::variant<T, Problem> v_;
};

// Done, or the problem that stopped it.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Problem problem) : problem_(std::move(problem)) {}

    bool ok() const { return !problem_; }
    explicit operator bool() const { return ok(); }
    const Problem& problem() const {
        if (ok()) throw std::logic_error("Result: no problem to read from a success");
        return *problem_;
    }

private:
    std::optional<Problem> problem_;
};

using Done = Result<void>;

}  // namespace vrx
