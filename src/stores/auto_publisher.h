#pragma once
// Automatic publishing: every record a program stores in its project is published to the record store
// as well. The project file is the outbox: when the store cannot be reached, storing goes on, the user
// is told once, and the next attempt compares what the store holds with the project and adds what it
// lacks, so nothing is lost or doubled and nothing is queued beside the project.
//
// A program hands its document the publisher as the document's StoredRecordSink; CatchUp is for the
// moments when no record arrives (a project opened, a watch ending). After a failure the records that
// follow are only stored for a while (kRetryPauseMs on the process clock): a store out of reach costs
// a download one attempt per pause, not one per record.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    // caught up after that. Called on the thread that stored the record.
    using Tell = std::function<void(const Problem&)>;
    AutoPublisher(StoreUrl url, Tell tell);
    ~AutoPublisher() override;

    void RecordStored(CProjectDoc& doc, const DataRecord& record) override;
    // Adds the records of the document's project that the store lacks, now (whatever the pause after
    // a failure); false when it could not.
    bool CatchUp(CProjectDoc& doc);

    // The store held every record of the project when it was last reached.
    bool inStep() const { return inStep_; }
    const StoreUrl& url() const { return url_; }

private:
    Done Prepare(CProjectDoc& doc, std::optional<ProjectPublication>& publication);
    Done PublishAll(CProjectDoc& doc, std::size_t& added);
    Done PublishOne(CProjectDoc& doc, const DataRecord& record);
    void Failed(const Problem& problem);
    void Succeeded(std::size_t caughtUp);

    StoreUrl url_;
    Tell tell_;
    std::unique_ptr<RecordStore> store_;
    std::string projectPath_;            // the project keys_ and put_ are of
    std::optional<StoreProject> put_;    // the project as last written to the store
    StoreProjectKeys keys_;
    bool inStep_ = false;
    bool told_ = false;
    std::uint64_t retryAtMs_ = 0;  // after a failure: no attempt for a stored record before this tick
};

// The publisher of Store/Url in the settings, or of `override` when given (an empty text: none).
// Nothing when no store is named; a URL that names none is told and gives nothing.
std::unique_ptr<AutoPublisher> AutoPublisherFromSettings(const Settings& settings, AutoPublisher::Tell tell,
                                                        const std::optional<std::string>& override = std::nullopt);

}  // namespace vrx
