/*
 * Runs the connection's work on a thread of its own, one item at a time from queue_, with the
 * document's turn lock held during each item. The wrappers around clock, device, prompts and frame
 * give that lock up while the thread sleeps, reads, writes or waits for the window. Calls to the
 * window pass through posted_ and a Qt event to Deliver on the window's thread; Post leaves them
 * to run later, OnWindow waits for them. mutex_ guards the queues and flags and is not held while
 * work items or posted calls run.
 */
#include "ui/link_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <chrono>

#include "connection/connection.h"

namespace vrx::ui {
namespace {

// The answer a question gets when nobody can be asked any more: the one that changes nothing.
int RefusedAnswer(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok: return AnswerOk;
    case PromptButtons::YesNo: return AnswerNo;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel: return AnswerCancel;
    }
    return AnswerCancel;
}

}  // namespace

// Reads the live document, so the caller holds the turn lock, as Publish does; the result can then
// go to the window without it.
LinkSnapshot TakeSnapshot(const CConnection& connection) {
    const CProjectDoc& doc = connection.document();
    LinkSnapshot s;
    s.connection = doc.connection();
    s.portOpen = connection.portOpen();
    s.hasProject = doc.hasProject();
    s.records = doc.records.size();
    s.lastMode = doc.status.lastMode;
    s.exchange = exchangeState(connection);
    return s;
}

// The window thread's end of the posted calls: an event of its own tells it that calls wait. (The
// event carries nothing; what the calls carry passes under the link thread's mutex.)
class LinkThread::Mailbox final : public QObject {
public:
    static constexpr QEvent::Type kDeliver = QEvent::Type(QEvent::User + 71);
    explicit Mailbox(LinkThread& link) : link_(link) {}

protected:
    void customEvent(QEvent*) override { link_.Deliver(); }

private:
    LinkThread& link_;
};

// ---- the seams as the link thread sees them ----

class LinkThread::WaitingClock final : public Clock {
public:
    WaitingClock(Clock& inner, TurnLock& turn) : inner_(inner), turn_(turn) {}
    std::time_t Now() override { return inner_.Now(); }
    LocalTime Local() override { return inner_.Local(); }
    std::uint64_t TickMs() override { return inner_.TickMs(); }
    void SleepMs(unsigned ms) override {
        // The window may take the turn during the sleep, so values read from the document before
        // it can be out of date afterwards.
        const TurnLock::Waiting waiting(turn_);
        inner_.SleepMs(ms);
    }

private:
    Clock& inner_;
    TurnLock& turn_;
};

class LinkThread::WaitingDevice final : public SerialDevice {
public:
    // Read and Write give the turn up while they wait on the wire; the other calls go through with
    // it still held.
    WaitingDevice(SerialDevice& inner, TurnLock& turn) : inner_(inner), turn_(turn) {}
    void Open(int portNo, unsigned baud, int parity, int dataBits, int stopBits, int flow, bool overlapped) override {
        inner_.Open(portNo, baud, parity, dataBits, stopBits, flow, overlapped);
    }
    int Close() override { return inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    std::size_t Read(void* buffer, std::size_t count) override {
        const TurnLock::Waiting waiting(turn_);
        return inner_.Read(buffer, count);
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        const TurnLock::Waiting waiting(turn_);
        return inner_.Write(buffer, count);
    }
    void SetTimeouts(const SerialTimeouts& t) override { inner_.SetTimeouts(t); }
    void SetDTR() override { inner_.SetDTR(); }
    void ClearDTR() override { inner_.ClearDTR(); }
    bool HungUp() override { return inner_.HungUp(); }
    std::string DevicePath(int portNo) const override { return inner_.DevicePath(portNo); }

private:
    SerialDevice& inner_;
    TurnLock& turn_;
};

class LinkThread::WindowPrompts final : public Prompts {
public:
    WindowPrompts(LinkThread& link, Prompts& inner) : link_(link), inner_(inner) {}
    int Show(int id, PromptIcon icon, PromptButtons buttons, const std::string& text) override {
        // Set before the call because OnWindow can return without having shown the box, when the
        // thread is stopping.
        int answer = RefusedAnswer(buttons);
        link_.OnWindow([&] { answer = inner_.Show(id, icon, buttons, text); });
        return answer;
    }

private:
    LinkThread& link_;
    Prompts& inner_;
};

// The status bar follows by posted calls; everything that reads the document or answers waits.
class LinkThread::WindowFrame final : public FrameServices {
public:
    WindowFrame(LinkThread& link, FrameServices& inner) : link_(link), inner_(inner) {}
    void SetStatusText(int textId) override { post([=](FrameServices& f) { f.SetStatusText(textId); }); }
    void ShowConnectProgress(int textId, int range, const std::string& suffix) override {
        post([=](FrameServices& f) { f.ShowConnectProgress(textId, range, suffix); });
    }
    void StepConnectProgress(int position) override { post([=](FrameServices& f) { f.StepConnectProgress(position); }); }
    void HideConnectProgress() override { post([](FrameServices& f) { f.HideConnectProgress(); }); }
    void ShowStepProgress(const StepProgress& progress) override {
        post([=](FrameServices& f) { f.ShowStepProgress(progress); });
    }
    void UpdateOnlineIndicator(bool online) override { post([=](FrameServices& f) { f.UpdateOnlineIndicator(online); }); }
    void SetTimerPeriod(unsigned ms) override { post([=](FrameServices& f) { f.SetTimerPeriod(ms); }); }

    void UpdateTitle() override { wait([](FrameServices& f) { f.UpdateTitle(); }); }
    void RefreshControlPanel() override { wait([](FrameServices& f) { f.RefreshControlPanel(); }); }
    void RefreshDataTable() override { wait([](FrameServices& f) { f.RefreshDataTable(); }); }
    void ShowControlPanel(bool activate) override { wait([=](FrameServices& f) { f.ShowControlPanel(activate); }); }
    bool IsControlPanelActive() override {
        // Stays false when the thread is stopping and the question is given up.
        bool active = false;
        wait([&](FrameServices& f) { active = f.IsControlPanelActive(); });
        return active;
    }
    bool IsDataTableActive() override {
        bool active = false;
        wait([&](FrameServices& f) { active = f.IsDataTableActive(); });
        return active;
    }
    void UpdateAllViews(int hint) override { wait([=](FrameServices& f) { f.UpdateAllViews(hint); }); }
    void RunGraph(bool interactive) override { wait([=](FrameServices& f) { f.RunGraph(interactive); }); }

private:
    // The lambdas hold their arguments by copy, since the call runs after the link thread has gone
    // on. On the window's own thread it runs at once, ahead of calls still in posted_.
    template <class F> void post(F call) {
        if (link_.onWindowThread()) return call(inner_);
        link_.Post([&inner = inner_, call] { call(inner); });
    }
    template <class F> void wait(F call) {
        link_.OnWindow([&] { call(inner_); });
    }

    LinkThread& link_;
    FrameServices& inner_;
};

// ---- the thread ----

LinkThread::LinkThread(CProjectDoc& document, Clock& clock, SerialDevice& device, Prompts& prompts,
                       FrameServices& frame)
    : document_(document),
      mailbox_(std::make_unique<Mailbox>(*this)),
      clock_(std::make_unique<WaitingClock>(clock, document.turn())),
      device_(std::make_unique<WaitingDevice>(device, document.turn())),
      prompts_(std::make_unique<WindowPrompts>(*this, prompts)),
      frame_(std::make_unique<WindowFrame>(*this, frame)) {}

// The thread is joined before the members it uses are destroyed; calls still in posted_ are
// dropped unrun.
LinkThread::~LinkThread() { Stop(); }

Clock& LinkThread::clock() { return *clock_; }
SerialDevice& LinkThread::device() { return *device_; }
Prompts& LinkThread::prompts() { return *prompts_; }
FrameServices& LinkThread::frame() { return *frame_; }

void LinkThread::Start(CConnection& connection) {
    // Set before the thread exists, so Loop can read it without a lock. Stop leaves stopping_ set,
    // so a Loop started after it would return at once.
    connection_ = &connection;
    thread_ = std::thread([this] { Loop(); });
}

// Drops the queued work, lets the item under way finish and joins. The caller must not hold the
// turn lock, because the thread needs it to finish its item and publish.
void LinkThread::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
        tickQueued_ = false;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool LinkThread::stopping() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

// The mailbox belongs to the thread that constructed this object, and Qt delivers its events
// there, so construction has to happen on the window's thread.
bool LinkThread::onWindowThread() const { return QThread::currentThread() == mailbox_->thread(); }

void LinkThread::Tick() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // tickQueued_ stays set until the tick has finished, not merely been taken from the queue:
        // three timer ticks during one slow exchange add nothing.
        if (stopping_ || tickQueued_) return;
        tickQueued_ = true;
        queue_.push_back(Work{});
    }
    changed_.notify_all();
}

// The id must not be 0, which Loop takes for a tick without calling the work.
void LinkThread::Request(int id, std::function<void(CConnection&)> work) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        queue_.push_back(Work{id, std::move(work)});
    }
    changed_.notify_all();
}

// Ticks are left out, and so is the item under way, which has already been taken from the queue.
std::vector<int> LinkThread::Queued() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> ids;
    for (const Work& w : queue_)
        if (w.id != 0) ids.push_back(w.id);
    return ids;
}

int LinkThread::Running() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // 0 means either that nothing runs or that a tick does; Busy tells the two apart from outside
    // only together with the queue.
    return working_ ? runningId_ : 0;
}

bool LinkThread::Busy() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return working_ || !queue_.empty();
}

void LinkThread::Loop() {
    for (;;) {
        Work work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            // Taking the item and setting working_ happen under one lock, so Busy never reports a
            // gap between them.
            work = std::move(queue_.front());
            queue_.pop_front();
            working_ = true;
            runningId_ = work.id;
        }
        if (work.id != 0) Post([this] { if (onQueueChanged) onQueueChanged(); });
        {
            const std::lock_guard<TurnLock> hold(document_.turn());
            if (work.id == 0) {
                connection_->Tick();
            } else {
                work.fn(*connection_);
            }
        }
        {
            // The flags are cleared before Publish, so the queue callback it posts does not find
            // this item still marked as running.
            const std::lock_guard<std::mutex> lock(mutex_);
            working_ = false;
            runningId_ = 0;
            if (work.id == 0) tickQueued_ = false;
        }
        Publish();
    }
}

void LinkThread::Publish() {
    LinkSnapshot snapshot;
    {
        const std::lock_guard<TurnLock> hold(document_.turn());
        snapshot = TakeSnapshot(*connection_);
    }
    // The snapshot travels by value, so the window's callback can use it without the turn lock.
    Post([this, snapshot = std::move(snapshot)] {
        if (onPublished) onPublished(snapshot);
        if (onQueueChanged) onQueueChanged();
    });
}

void LinkThread::Post(std::function<void()> fn) {
    bool ask = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(fn));
        // One event serves a whole batch: three posts before the window gets round to it send one
        // event, and Deliver runs all three calls.
        ask = !deliveryAsked_;
        deliveryAsked_ = true;
    }
    if (ask) QCoreApplication::postEvent(mailbox_.get(), new QEvent(Mailbox::kDeliver));
}

void LinkThread::Deliver() {
    // One at a time, in order: a call may open a modal dialog, whose event loop delivers (through
    // a new event) what is posted meanwhile.
    for (;;) {
        std::function<void()> call;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Cleared on each pass and not just at the end, so a post made while a call sits in a
            // dialog sends its own event. Such an event may later find posted_ empty and simply
            // returns.
            deliveryAsked_ = false;
            if (posted_.empty()) return;
            call = std::move(posted_.front());
            posted_.pop_front();
        }
        // Runs without mutex_, since the call may lock it again through Post or OnWindow.
        call();
    }
}

// One call of the link thread to the window: it runs there unless the link thread gave it up first.
struct LinkThread::WindowCall {
    // The flags change under mutex_. A call goes from started to done, or is abandoned before it
    // starts, never both.
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

bool LinkThread::OnWindow(const std::function<void()>& fn) {
    // Waiting here for the window would mean waiting for itself, so the call runs directly.
    if (onWindowThread()) {
        const std::lock_guard<TurnLock> hold(document_.turn());
        fn();
        return true;
    }
    auto call = std::make_shared<WindowCall>();
    // Declared before the mutex lock below, so mutex_ is released first and the turn is taken back
    // without it. In the other order, a window holding the turn and asking for mutex_ could block
    // both threads.
    const TurnLock::Waiting waiting(document_.turn());
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
    }
    // fn is captured by reference and lives in the caller's frame: this method returns only once
    // the call is done or marked abandoned, and the abandoned test comes before fn is touched. The
    // shared call record may outlive the frame.
    Post([this, call, &fn] {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (call->abandoned) return;
            call->started = true;
        }
        {
            const std::lock_guard<TurnLock> hold(document_.turn());
            fn();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            call->done = true;
        }
        changed_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    // A call under way on the window is waited for to its end, stopping or not: it uses this frame.
    changed_.wait(lock, [&] { return call->done || (stopping_ && !call->started); });
    // A finished call counts as run even if a stop came meanwhile.
    if (call->done) return true;
    call->abandoned = true;
    return false;
}

// ready runs under mutex_, so it must not call methods that lock it, such as Busy or Post. The
// result is false on a timeout and also on a stop, even if ready holds by then.
bool LinkThread::WaitUntil(const std::function<bool()>& ready, unsigned ms) {
    const TurnLock::Waiting waiting(document_.turn());
    std::unique_lock<std::mutex> lock(mutex_);
    const bool met = changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_ || ready(); });
    return met && !stopping_;
}

void LinkThread::Wake(const std::function<void()>& change) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Made under mutex_, so a WaitUntil cannot miss it between testing its condition and going
        // to sleep; change must not lock mutex_ itself.
        change();
    }
    changed_.notify_all();
}

}  // namespace vrx::ui
