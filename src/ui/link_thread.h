#pragma once
// The exchange beside the window. A thread of its own runs the connection core, unchanged and
// blocking: the polling ticks the window's timer asks for and the commands the user gives, one at a
// time, in the order they were given. Nothing of the core runs on the window thread, so the window
// keeps painting while the instrument is waited for, and nothing re-enters the core.
//
// The document is shared through its turn lock: the link thread holds it while it works and lets
// go of it whenever it waits (a serial read or write, a pause on the clock, a call to the window);
// the window takes it to read or paint. What the core asks of the window (prompts, dialogs, view
// updates) runs on the window thread while the link thread waits for it; status-bar texts are
// posted without waiting. After every tick and command the window gets a snapshot of the
// connection to enable its commands by.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "connection/frame_services.h"
#include "link/serial_device.h"
#include "models/command_table.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "project/document.h"

namespace vrx {
class CConnection;
}

namespace vrx::ui {

// What the window knows of the connection between two of its snapshots.
struct LinkSnapshot {
    ConnectionState connection;
    bool portOpen = false;
    bool hasProject = false;
    std::size_t records = 0;
    int lastMode = 0;  // status.lastMode
    // What the command table's rules read of the exchange.
    CommandState exchange;
};

// The snapshot of `connection` and its document as they are now (the caller holds the document).
LinkSnapshot TakeSnapshot(const CConnection& connection);

class LinkThread {
public:
    // Made on the window thread, which the calls to the window go to. The arguments are what the
    // core on the link thread uses; it reaches them through the wrappers clock(), device(),
    // prompts() and frame().
    LinkThread(CProjectDoc& document, Clock& clock, SerialDevice& device, Prompts& prompts, FrameServices& frame);
    ~LinkThread();
    LinkThread(const LinkThread&) = delete;
    LinkThread& operator=(const LinkThread&) = delete;

    // The seams for the connection core: waits on them let go of the document; prompts and frame
    // services reach the window thread.
    Clock& clock();
    SerialDevice& device();
    Prompts& prompts();
    FrameServices& frame();

    // Starts the thread on `connection`, which was built with the seams above.
    void Start(CConnection& connection);
    // Ends the thread once the tick or command under way is done; commands not begun are dropped,
    // and what that work still asks of the window is answered with its refusal at once. Called on
    // the window thread (not from inside a call the link thread waits for).
    void Stop();

    // ---- the window thread's side ----
    // Asks for a polling tick; nothing when one is waiting or running already.
    void Tick();
    // A command for the link thread, carried out after what was asked before it; `id` names it
    // for the window while it waits (Queued()).
    void Request(int id, std::function<void(CConnection&)> work);
    // Ids of the commands given and not yet begun, oldest first.
    std::vector<int> Queued() const;
    // Id of the command under way (0: none or a tick).
    int Running() const;
    // A tick or a command runs or waits.
    bool Busy() const;

    // Told on the window thread after every tick and command, with the snapshot taken after it.
    std::function<void(const LinkSnapshot&)> onPublished;
    // Told on the window thread when a command begins and when it is done.
    std::function<void()> onQueueChanged;

    // ---- the link thread's side ----
    // Runs `fn` on the window thread, holding the document there, and waits for it, letting go of
    // the document meanwhile. False when it did not run because the thread is stopping. On the window
    // thread itself `fn` runs at once.
    bool OnWindow(const std::function<void()>& fn);
    // Posts `fn` to the window thread without waiting.
    void Post(std::function<void()> fn);
    // Waits for `ready` (checked under the thread's own mutex, which Wake() takes) for at most `ms`,
    // letting go of the document; false on a time-out or when the thread is stopping.
    bool WaitUntil(const std::function<bool()>& ready, unsigned ms);
    // Runs `change` under the thread's own mutex and wakes WaitUntil. Any thread.
    void Wake(const std::function<void()>& change);
    bool stopping() const;
    bool onWindowThread() const;

private:
    struct Work {
        int id = 0;  // 0: a tick
        std::function<void(CConnection&)> fn;
    };
    struct WindowCall;
    class Mailbox;
    class WaitingClock;
    class WaitingDevice;
    class WindowPrompts;
    class WindowFrame;

    void Loop();
    void Publish();
    // On the window thread: runs what was posted, in order.
    void Deliver();

    CProjectDoc& document_;
    std::unique_ptr<Mailbox> mailbox_;
    std::unique_ptr<WaitingClock> clock_;
    std::unique_ptr<WaitingDevice> device_;
    std::unique_ptr<WindowPrompts> prompts_;
    std::unique_ptr<WindowFrame> frame_;
    CConnection* connection_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Work> queue_;
    // Calls for the window thread. They pass through this mutex, not only Qt's event queue, so that
    // what they carry is handed over under a lock of our own.
    std::deque<std::function<void()>> posted_;
    bool deliveryAsked_ = false;
    bool tickQueued_ = false;
    bool working_ = false;
    int runningId_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vrx::ui
