#pragma once
// The program's application object. An exception that escapes an event handler would end the
// program; here it is caught where Qt delivers events, reported to the vendor with the last
// operations of the active project, the project is written to its recovery folder, and the user
// sees a short error. The same message repeated in a row is handled only once, so a failing
// paint or timer cannot flood the user, the vendor or the disk.

#include <QApplication>
#include <QString>
#include <functional>

class TRExceptionReport {
public:
    // Handles one exception message.
    void Report(const QString& message);
    // Runs `deliver` and reports an exception escaping it; false is returned then.
    bool Guard(const std::function<bool()>& deliver);
    // The last message handled; empty before the first.
    const QString& LastError() const { return FLastError; }
    // Shows the short error; by default a message box once the event loop runs again. Tests
    // replace it.
    std::function<void(const QString&)> ShowError;

private:
    QString FLastError;
};

// The report of the running program.
TRExceptionReport& ExceptionReport();

class TRApplication : public QApplication {
public:
    TRApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
