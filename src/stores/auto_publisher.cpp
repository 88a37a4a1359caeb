#include "stores/auto_publisher.h"

#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/text_ids.h"

namespace vrx {

AutoPublisher::AutoPublisher(StoreUrl url, Tell tell) : url_(std::move(url)), tell_(std::move(tell)) {}

AutoPublisher::~AutoPublisher() = default;

void AutoPublisher::RecordStored(CProjectDoc& doc, const DataRecord& record) {
    if (inStep_ && store_ && doc.path() == projectPath_) {
        if (PublishOne(doc, record)) return;
        // The connection may have broken since the last record; the catch-up tries a fresh one.
        store_.reset();
        inStep_ = false;
    } else if (!inStep_ && clock().TickMs() < retryAtMs_) {
        return;  // the record waits in the project file with the others
    }
    CatchUp(doc);
}

bool AutoPublisher::CatchUp(CProjectDoc& doc) {
    if (!doc.hasProject()) return true;
    const bool wasOpen = store_ != nullptr;
    std::size_t added = 0;
    Done done = PublishAll(doc, added);
    if (!done && wasOpen) {
        // A server restarted since the last attempt leaves a dead connection: once more on a new one.
        store_.reset();
        done = PublishAll(doc, added);
    }
    if (!done) {
        Failed(done.problem());
        return false;
    }
    Succeeded(added);
    return true;
}

Done AutoPublisher::Prepare(CProjectDoc& doc, std::optional<ProjectPublication>& publication) {
    if (!store_) {
        auto opened = OpenStore(url_);
        if (!opened) return opened.problem();
        store_ = std::move(*opened);
        put_.reset();
    }
    // The project is written again only when it changed (a new sensor, another chamber type, ...).
    publication.emplace(doc);
    if (doc.path() != projectPath_ || !put_ || *put_ != publication->project()) {
        auto keys = store_->PutProject(publication->project());
        if (!keys) return keys.problem();
        keys_ = std::move(*keys);
        put_ = publication->project();
        projectPath_ = doc.path();
    }
    return {};
}

Done AutoPublisher::PublishAll(CProjectDoc& doc, std::size_t& added) {
    std::optional<ProjectPublication> publication;
    if (Done ready = Prepare(doc, publication); !ready) return ready;
    auto report = PublishRecords(*store_, keys_, *publication, doc.records);
    if (!report) return report.problem();
    added = report->added;
    return {};
}

Done AutoPublisher::PublishOne(CProjectDoc& doc, const DataRecord& record) {
    std::optional<ProjectPublication> publication;
    if (Done ready = Prepare(doc, publication); !ready) return ready;
    RecordBatch batch;
    if (!publication->AddRecord(record, RecordDigest(record), batch)) return {};
    auto added = store_->AddRecords(keys_, batch);
    if (!added) return added.problem();
    return {};
}

void AutoPublisher::Failed(const Problem& problem) {
    store_.reset();
    inStep_ = false;
    retryAtMs_ = clock().TickMs() + kRetryPauseMs;
    if (told_) return;
    told_ = true;
    if (tell_) tell_(Problem(text_id::kPublishingPaused, Severity::Warning, {url_.shown, problem.text()}));
}

void AutoPublisher::Succeeded(std::size_t caughtUp) {
    inStep_ = true;
    if (!told_) return;
    told_ = false;
    if (tell_) tell_(Problem(text_id::kPublishingAgain, Severity::Information, {url_.shown, std::to_string(caughtUp)}));
}

std::unique_ptr<AutoPublisher> AutoPublisherFromSettings(const Settings& settings, AutoPublisher::Tell tell,
                                                        const std::optional<std::string>& override) {
    const std::string text = override ? *override : settings.GetString(kStoreSection, kStoreUrlKey, "");
    if (text.empty()) return nullptr;
    auto url = ParseStoreUrl(text);
    if (!url) {
        if (tell) tell(url.problem());
        return nullptr;
    }
    return std::make_unique<AutoPublisher>(std::move(*url), std::move(tell));
}

}  // namespace vrx
