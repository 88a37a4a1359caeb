/*
 * Opens the port if it is closed and repeats the link search, one tick per period, until the
 * instrument is found, its device goes away or a limit is reached. Failures are counted in a row,
 * while maxTicks limits the ticks of every outcome.
 */
#include "connection/connect_sequence.h"

#include "records/records.h"

namespace vrx {

ConnectResult ConnectInstrument(CPacketLink& link, CDeviceCommands& commands, const ConnectOptions& options) {
    ConnectResult result;
    if (!link.port().IsOpen() && !link.OpenLink(1)) {
        result.failed = ConnectStep::Open;
        result.openError = link.openError();
        return result;
    }
    Clock& clock = link.clock();
    const std::uint64_t startMs = clock.TickMs();
    int failed = 0;  // the loop's pollTicks during a search
    for (;;) {
        const std::uint64_t tickStartMs = clock.TickMs();
        // -1 marks a tick that brought no mode, so result.mode keeps the last one reported.
        int mode = -1;
        const LinkSearchTick step = LinkSearchStep(link, commands, failed == 0, mode);
        ++result.ticks;
        if (mode >= 0) result.mode = mode;
        if (mode == ModeInit) result.sawInit = true;
        if (step == LinkSearchTick::Talking) result.sawTalking = true;
        // A tick on which the instrument went on sending its own lines counts neither way.
        if (step == LinkSearchTick::Failed) ++failed;
        else if (step != LinkSearchTick::Talking) failed = 0;
        // Comes before the progress call, so a tick that lost the device is not announced.
        if (link.deviceGone()) {
            result.failed = ConnectStep::Gone;
            break;
        }
        if (options.progress) options.progress(ConnectProgress{result.ticks, failed, options.failedTicks, mode == ModeInit,
                                             step == LinkSearchTick::Found});
        if (step == LinkSearchTick::Found) {
            result.connected = true;
            break;
        }
        if (failed >= options.failedTicks || result.ticks >= options.maxTicks) {
            result.failed = ConnectStep::Search;
            break;
        }
        const std::uint64_t spent = clock.TickMs() - tickStartMs;
        // A tick that took 300 ms of 1000 is followed by a wait of 700 ms, one that took the whole
        // period or longer by none.
        if (spent < options.periodMs) clock.SleepMs(unsigned(options.periodMs - spent));
    }
    result.waitedMs = clock.TickMs() - startMs;
    return result;
}

}  // namespace vrx
