#pragma once
// The end of the desktop session as the program learns of it: SIGTERM (what the session and
// the system send before they kill a program) or the session manager asking the program to
// save its data. Either is told once, on the UI thread, so the program can keep its work; it is
// never refused.

#include <QObject>
#include <memory>

namespace platform::system {

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // Takes over SIGTERM while it lives; one watcher at a time.
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

Q_SIGNALS:
    void Ending();

private:
    void Notify();

    struct Watch;
    std::unique_ptr<Watch> FWatch;
    bool FTold = false;
};

} // namespace platform::system
