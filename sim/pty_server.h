#pragma once
// The simulator (or a replay) on a pseudo-terminal: the PC opens the slave device like a serial
// port. The simulator keeps a slave descriptor of its own, so a client that closes and reopens the
// device never leaves the master without a partner, and it watches the device's opens and closes so
// that replies meant for an absent client are dropped, as a real line would lose them.
#include <csignal>
#include <string>

#include "line_peer.h"

namespace vrx::sim {

class PtyServer {
public:
    explicit PtyServer(LinePeer& peer) : endpoint_(peer) {}
    ~PtyServer() { Close(); }
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal in raw mode at 9600 baud; its slave path. Throws std::system_error.
    std::string Open();
    // The device goes away (a pulled cable); the path vanishes.
    void Close();
    bool isOpen() const { return master_ >= 0; }
    const std::string& path() const { return path_; }

    // Serves until stop is set; pull (SIGUSR1) pulls the cable. A cable pulled by the line's own
    // fault switch is closed here as well. Returns when stop is set.
    void Serve(const volatile std::sig_atomic_t& stop, volatile std::sig_atomic_t& pull);

private:
    void WatchClients();
    void ReadFromClient();
    void WriteToClient();
    void ClientLeft();

    LinePeer& endpoint_;
    int master_ = -1, slave_ = -1, watch_ = -1;
    int clients_ = 0;
    std::string path_;
};

}  // namespace vrx::sim
