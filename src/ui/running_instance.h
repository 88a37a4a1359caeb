#pragma once
// A second start for the same data folder asks the running program to show its window: the
// running one listens on a local socket of the user's own (in the runtime folder, named after the
// data folder), the second one says "raise" there before it ends.
#include <QObject>
#include <QString>
#include <string>

class QLocalServer;

namespace vrx::ui {

class RunningInstance final : public QObject {
    Q_OBJECT
public:
    explicit RunningInstance(QObject* parent = nullptr);
    ~RunningInstance() override;

    // The socket's path for a data folder: the same for every spelling of the folder's path.
    static QString socketPath(const std::string& folder);

    // For the program that holds the folder's lock: a socket left by one that ended is replaced.
    // False when the socket cannot be made (the program runs on; a second start then shows only
    // its message).
    bool Listen(const std::string& folder);
    // For a second start: asks the program listening for the folder to show its window; false when
    // none listens.
    static bool AskToShow(const std::string& folder);

signals:
    // A second start asked for the window.
    void showRequested();

private:
    QLocalServer* server_ = nullptr;
};

}  // namespace vrx::ui
