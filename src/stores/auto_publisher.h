#pragma once
// Automatic publishing: every record a program stores in its project is published to the record store
// as well, by a thread of the publisher's own, so that what the store waits for (a server out of reach
// or not answering, a lock another program holds) holds neither the program's window nor its exchange
// with the instrument.
//
// The project file is the outbox. A stored record hands the publisher copies of what publishing needs
// (the record, and the project's file, parameters, instrument and the sensors and chambers they name);
// while the publisher is in step with the store it adds the record, else it compares what the store
// holds with the project as its file holds it (read without the writer's lock, as an export reads it)
// and adds what the store lacks. Nothing waits beside the project but copies of what its file holds
// already, so a crash, a stop or a store out of reach loses nothing, and the store's digest keys keep
// a record from going in twice.
//
// When the store cannot be reached, storing goes on, the program is told once, and for a while (
// kRetryPauseMs on the process clock, from the record whose publishing failed) the records stored only
// wait in the project file: a store out of reach costs a long download one attempt per pause, not one
// per record. CatchUp tries at once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/problem.h"
#include "project/document.h"
#include "stores/publish.h"
#include "stores/record_store.h"
#include "stores/store_url.h"

namespace vrx {

class Settings;

inline constexpr std::uint64_t kRetryPauseMs = 60 * 1000;

class AutoPublisher final : public StoredRecordSink {
public:
    // tell: the problem when publishing fails (once until it succeeds again), and the note when it
    // caught up after that. Called on the publisher's thread: a program passes it on to where it
    // tells the user (the window's thread, stderr).
    using Tell = std::function<void(const Problem&)>;
    AutoPublisher(StoreUrl url, Tell tell);
    // Stop()
    ~AutoPublisher() override;
    AutoPublisher(const AutoPublisher&) = delete;
    AutoPublisher& operator=(const AutoPublisher&) = delete;

    // On the thread that stored the record, holding the document: takes the copies and returns.
    void RecordStored(CProjectDoc& doc, const DataRecord& record) override;
    // Adds the records of the document's project that the store lacks, whatever the pause after a
    // failure. Returns at once; the publisher's thread does it.
    void CatchUp(const CProjectDoc& doc);
    // The same, unless the publisher is in step with the store for this project by then.
    void CatchUpIfBehind(const CProjectDoc& doc);

    // Waits until the publisher has done all it was given: true when it has, false once `total` has
    // passed or it made no progress (no batch went in) for `quiet`.
    bool Wait(std::chrono::milliseconds quiet, std::chrono::milliseconds total = std::chrono::hours(24));
    // Ends the publisher's thread: what it does now is cut short (its transaction rolled back), what
    // it was given and did not begin is dropped. Both stay in the project file.
    void Stop();
    // The end of a program that stores records: a last CatchUpIfBehind, Wait(quiet), Stop(), and what
    // did not go in to tell: that the store did not finish in time, how many records stored since the
    // start the store lacks (they go with the next run or vrxtool publish).
    std::vector<Problem> Finish(const CProjectDoc& doc, std::chrono::milliseconds quiet);

    // The store held every record of the project last published when it was last reached.
    bool inStep() const;
    // Records stored since the publisher began that the store is not known to hold.
    std::size_t waiting() const;
    const StoreUrl& url() const { return url_; }

    struct Source;  // copies of a document: what publishing needs besides the records

private:
    struct Job;

    void Give(Job job);
    void Loop();
    void Work(std::span<Job> jobs);
    void WorkOn(std::span<Job> run);
    bool Paused(std::uint64_t atMs);
    bool PublishCopies(const Source& source, const std::vector<const DataRecord*>& records);
    void CatchUpFromFile(const Source& source, std::uint64_t atMs);
    Done PublishFile(CProjectDoc& project, const Source& source, std::size_t& added);
    Done Prepare(CProjectDoc& doc, const Source& source, std::optional<ProjectPublication>& publication);
    void Progressed();
    void Confirmed(const std::string& path, std::size_t records);
    void Failed(const Problem& problem, std::uint64_t atMs);
    void Succeeded(std::size_t caughtUp);

    const StoreUrl url_;
    const Tell tell_;
    StoreStop stop_;

    // ---- the publisher's thread only ----
    std::unique_ptr<RecordStore> store_;
    std::string projectPath_;          // the project keys_ and put_ are of
    std::optional<StoreProject> put_;  // the project as last written to the store
    StoreProjectKeys keys_;
    bool told_ = false;

    // ---- shared, under mutex_ ----
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::size_t queuedRecords_ = 0;
    std::shared_ptr<const Source> lastSource_;  // shared by the jobs while the document stays as it was
    bool working_ = false;
    bool stopping_ = false;
    bool inStep_ = false;
    bool paused_ = false;  // after a failure, until publishing succeeds again
    std::uint64_t pausedUntilMs_ = 0;
    std::uint64_t progress_ = 0;                   // batches that went in, for Wait
    std::map<std::string, std::size_t> waiting_;  // by project file: records stored, not known in the store
    std::thread thread_;
};

// The publisher of Store/Url in the settings, or of `override` when given (an empty text: none).
// Nothing when no store is named; a URL that names none is told and gives nothing.
std::unique_ptr<AutoPublisher> AutoPublisherFromSettings(const Settings& settings, AutoPublisher::Tell tell,
                                                        const std::optional<std::string>& override = std::nullopt);

}  // namespace vrx
