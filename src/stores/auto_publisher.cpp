#include "stores/auto_publisher.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "platform/text_ids.h"

namespace vrx {
namespace {

// Records queued as copies beyond this are dropped for a comparison with the project file, which
// holds them: a store that is slow for long costs no more memory than this.
constexpr std::size_t kQueuedRecordsLimit = 4 * kPublishBatchRecords;

template <class T> bool sameBytes(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// The sensors and chambers a project's parameters name, copied as the program's databases have them
// now: all that the evaluation and the store's description of the project look up, for a thread that
// may not read the databases while the program changes them.
class NamedReferences final : public ReferenceLookup {
public:
    NamedReferences(const ProjectParams& params, const ReferenceLookup* refs) {
        if (!refs) return;
        for (const auto& id : params.slotId) copy(sensors_, fieldText(id), [&](const std::string& key) { return refs->findSensor(key); });
        for (const auto& type : params.chamberType)
            copy(chambers_, fieldText(type), [&](const std::string& key) { return refs->findChamber(key); });
    }
    const SensorDef* findSensor(std::string_view id) const override { return find(sensors_, id); }
    const ChamberDef* findChamber(std::string_view name) const override { return find(chambers_, name); }
    bool operator==(const NamedReferences& o) const { return same(sensors_, o.sensors_) && same(chambers_, o.chambers_); }

private:
    template <class Def> using Entries = std::vector<std::pair<std::string, Def>>;

    template <class Def, class Lookup> static void copy(Entries<Def>& entries, const std::string& key, Lookup lookup) {
        if (std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; })) return;
        if (const Def* def = lookup(key)) entries.emplace_back(key, *def);
    }
    template <class Def> static const Def* find(const Entries<Def>& entries, std::string_view key) {
        for (const auto& [name, def] : entries)
            if (name == key) return &def;
        return nullptr;
    }
    template <class Def> static bool same(const Entries<Def>& a, const Entries<Def>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const auto& x, const auto& y) { return x.first == y.first && sameBytes(x.second, y.second); });
    }

    Entries<SensorDef> sensors_;
    Entries<ChamberDef> chambers_;
};

}  // namespace

struct AutoPublisher::Source {
    explicit Source(const CProjectDoc& doc)
        : path(doc.path()), params(doc.params), instrument(InstrumentOf(doc)), references(doc.params, doc.references()) {}
    bool operator==(const Source& o) const {
        return path == o.path && sameBytes(params, o.params) && instrument == o.instrument && references == o.references;
    }

    std::string path;  // the project file
    ProjectParams params;
    std::optional<StoreInstrument> instrument;
    NamedReferences references;
};

struct AutoPublisher::Job {
    enum class Kind { Record, CatchUp, CatchUpIfBehind };
    Kind kind = Kind::Record;
    std::shared_ptr<const Source> source;
    std::uint64_t atMs = 0;  // the process clock when it was given
    DataRecord record{};     // Kind::Record
};

AutoPublisher::AutoPublisher(StoreUrl url, Tell tell) : url_(std::move(url)), tell_(std::move(tell)) {
    thread_ = std::thread([this] { Loop(); });
}

AutoPublisher::~AutoPublisher() { Stop(); }

// ---- the storing program's side ----

void AutoPublisher::RecordStored(CProjectDoc& doc, const DataRecord& record) {
    Job job;
    job.kind = Job::Kind::Record;
    job.atMs = clock().TickMs();
    job.record = record;
    job.source = std::make_shared<Source>(doc);
    Give(std::move(job));
}

void AutoPublisher::CatchUp(const CProjectDoc& doc) {
    if (!doc.hasProject()) return;
    Give(Job{Job::Kind::CatchUp, std::make_shared<Source>(doc), clock().TickMs()});
}

void AutoPublisher::CatchUpIfBehind(const CProjectDoc& doc) {
    if (!doc.hasProject()) return;
    Give(Job{Job::Kind::CatchUpIfBehind, std::make_shared<Source>(doc), clock().TickMs()});
}

void AutoPublisher::Give(Job job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        // The copies of a document that stayed as it was are shared by its jobs.
        if (lastSource_ && *lastSource_ == *job.source) job.source = lastSource_;
        else lastSource_ = job.source;
        if (job.kind == Job::Kind::Record) {
            ++waiting_[job.source->path];
            // Within the pause after a failure the record only waits in the project file.
            if (paused_ && job.atMs < pausedUntilMs_) return;
            if (queuedRecords_ >= kQueuedRecordsLimit) {
                // The file holds every record queued: one comparison with it stands for them all.
                std::erase_if(queue_, [](const Job& j) { return j.kind == Job::Kind::Record; });
                queuedRecords_ = 0;
                job.kind = Job::Kind::CatchUp;
            } else {
                ++queuedRecords_;
            }
        }
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
}

bool AutoPublisher::Wait(std::chrono::milliseconds quiet, std::chrono::milliseconds total) {
    using std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mutex_);
    const auto end = steady_clock::now() + total;
    std::uint64_t seen = progress_;
    auto quietEnd = steady_clock::now() + quiet;
    for (;;) {
        if (queue_.empty() && !working_) return true;
        if (stopping_) return false;
        if (progress_ != seen) {
            seen = progress_;
            quietEnd = steady_clock::now() + quiet;
        }
        const auto until = std::min(end, quietEnd);
        if (steady_clock::now() >= until) return false;
        changed_.wait_until(lock, until);
    }
}

void AutoPublisher::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
        queuedRecords_ = 0;
    }
    stop_.Request();
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::vector<Problem> AutoPublisher::Finish(const CProjectDoc& doc, std::chrono::milliseconds quiet) {
    CatchUpIfBehind(doc);
    const bool finished = Wait(quiet);
    Stop();
    std::vector<Problem> left;
    if (!finished)
        left.emplace_back(text_id::kPublishingUnfinished, Severity::Warning,
                          std::initializer_list<std::string_view>{
                              url_.shown, std::to_string(std::chrono::duration_cast<std::chrono::seconds>(quiet).count())});
    if (const std::size_t n = waiting(); n > 0)
        left.emplace_back(text_id::kPublishingLeftOver, Severity::Warning,
                          std::initializer_list<std::string_view>{std::to_string(n), url_.shown});
    return left;
}

bool AutoPublisher::inStep() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return inStep_;
}

std::size_t AutoPublisher::waiting() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& [path, records] : waiting_) n += records;
    return n;
}

// ---- the publisher's thread ----

void AutoPublisher::Loop() {
    for (;;) {
        std::vector<Job> jobs;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            jobs.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
            queue_.clear();
            queuedRecords_ = 0;
            working_ = true;
        }
        Work(jobs);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            working_ = false;
        }
        changed_.notify_all();
    }
}

void AutoPublisher::Work(std::span<Job> jobs) {
    // One project after the other, as they were given: the window may have switched meanwhile.
    for (std::size_t first = 0; first < jobs.size() && !stop_.requested();) {
        std::size_t end = first + 1;
        while (end < jobs.size() && jobs[end].source->path == jobs[first].source->path) ++end;
        WorkOn(jobs.subspan(first, end - first));
        first = end;
    }
}

void AutoPublisher::WorkOn(std::span<Job> run) {
    // The newest copies of the project's parameters and databases stand for the run.
    const Source& source = *run.back().source;
    bool compare = false, ifBehind = false;
    std::uint64_t atMs = 0;
    std::vector<const DataRecord*> records;
    for (const Job& job : run) {
        atMs = std::max(atMs, job.atMs);
        switch (job.kind) {
        case Job::Kind::Record:
            // Given before a failure that came after: it waits in the file with the others.
            if (!Paused(job.atMs)) records.push_back(&job.record);
            break;
        case Job::Kind::CatchUp: compare = true; break;
        case Job::Kind::CatchUpIfBehind: ifBehind = true; break;
        }
    }
    const bool behind = !store_ || !inStep() || source.path != projectPath_;
    if (!compare && !behind) {
        if (records.empty() || PublishCopies(source, records)) return;
        // The connection may have broken since the last record; the comparison tries a fresh one.
        store_.reset();
        compare = true;
    }
    if (compare || (behind && (ifBehind || !records.empty()))) CatchUpFromFile(source, atMs);
}

bool AutoPublisher::Paused(std::uint64_t atMs) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return paused_ && atMs < pausedUntilMs_;
}

bool AutoPublisher::PublishCopies(const Source& source, const std::vector<const DataRecord*>& records) {
    // The copies evaluated as the document evaluated them, without reading its file.
    CProjectDoc doc(&source.references);
    doc.setPath(source.path);
    doc.params = source.params;
    std::optional<ProjectPublication> publication;
    if (!Prepare(doc, source, publication)) return false;
    RecordBatch batch;
    for (std::size_t i = 0; i < records.size(); ++i) {
        publication->AddRecord(*records[i], RecordDigest(*records[i]), batch);
        if (batch.records.size() < kPublishBatchRecords && i + 1 < records.size()) continue;
        if (!batch.records.empty() && !store_->AddRecords(keys_, batch)) return false;
        batch.clear();
        Progressed();
    }
    Confirmed(source.path, records.size());
    Succeeded(0);
    return true;
}

void AutoPublisher::CatchUpFromFile(const Source& source, std::uint64_t atMs) {
    // What was given before the file is read is in it: those records are known in the store once
    // the comparison succeeds.
    std::size_t given = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        given = waiting_[source.path];
    }
    CProjectDoc project(&source.references);
    if (project.load(source.path, ProjectAccess::Read) != FileOk) {
        // The project was deleted or moved meanwhile: nothing of it to publish, and no fault of the store.
        const std::lock_guard<std::mutex> lock(mutex_);
        inStep_ = false;
        return;
    }
    project.params = source.params;
    const bool wasOpen = store_ != nullptr;
    std::size_t added = 0;
    Done done = PublishFile(project, source, added);
    if (!done && wasOpen && !stop_.requested()) {
        // A server restarted since the last attempt leaves a dead connection: once more on a new one.
        store_.reset();
        done = PublishFile(project, source, added);
    }
    if (!done) {
        Failed(done.problem(), atMs);
        return;
    }
    Confirmed(source.path, given);
    Succeeded(added);
}

Done AutoPublisher::PublishFile(CProjectDoc& project, const Source& source, std::size_t& added) {
    std::optional<ProjectPublication> publication;
    if (Done ready = Prepare(project, source, publication); !ready) return ready;
    auto report = PublishRecords(*store_, keys_, *publication, project.records, kPublishBatchRecords, [this] { Progressed(); });
    if (!report) return report.problem();
    added = report->added;
    return {};
}

Done AutoPublisher::Prepare(CProjectDoc& doc, const Source& source, std::optional<ProjectPublication>& publication) {
    if (!store_) {
        auto opened = OpenStore(url_, &stop_);
        if (!opened) return opened.problem();
        store_ = std::move(*opened);
        put_.reset();
    }
    // The project is written again only when it changed (a new sensor, another chamber type, ...).
    publication.emplace(doc, source.instrument);
    if (source.path != projectPath_ || !put_ || *put_ != publication->project()) {
        auto keys = store_->PutProject(publication->project());
        if (!keys) return keys.problem();
        keys_ = std::move(*keys);
        put_ = publication->project();
        projectPath_ = source.path;
    }
    return {};
}

void AutoPublisher::Progressed() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++progress_;
    }
    changed_.notify_all();
}

void AutoPublisher::Confirmed(const std::string& path, std::size_t records) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t& waiting = waiting_[path];
    waiting -= std::min(waiting, records);
}

void AutoPublisher::Failed(const Problem& problem, std::uint64_t atMs) {
    store_.reset();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        inStep_ = false;
        paused_ = true;
        pausedUntilMs_ = atMs + kRetryPauseMs;
    }
    // A stop cuts the store's calls short: that is no failure to tell.
    if (told_ || stop_.requested()) return;
    told_ = true;
    if (tell_) tell_(Problem(text_id::kPublishingPaused, Severity::Warning, {url_.shown, problem.text()}));
}

void AutoPublisher::Succeeded(std::size_t caughtUp) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        inStep_ = true;
        paused_ = false;
    }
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
