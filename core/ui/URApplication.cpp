/*
 * Keeps exceptions thrown in event handlers from leaving event delivery. TRApplication::notify
 * runs the delivery inside Guard, which turns an exception into a message for Report and returns
 * false. Report sends the message, autosaves any active project and shows the error.
 */
#include "core/ui/URApplication.h"

#include "core/UREditorServices.h"
#include "core/URProject.h"
#include "core/URServerMessages.h"
#include "core/ui/URMessageBox.h"

#include <QTimer>
#include <exception>

namespace {

// The box waits for the event loop: the failing handler's caller is still unwinding.
void ShowErrorBox(const QString& message) {
    QTimer::singleShot(0, qApp, [message] {
        TRMessageBox box;
        box.Execute("An unexpected error occurred:\r" + message, TRMessageBox::MB_OK,
                    TRMessageBox::MB_ICONERROR);
    });
}

} // namespace

void TRExceptionReport::Report(const QString& message) {
    if (message == FLastError)
        return;
    // Stored before the steps below, so the same message arriving while they run returns at once.
    // Only the last message is compared: A, B, A is handled three times.
    FLastError = message;
    TRProject* project = EditorServices().ActiveProject();
    QString reply;
    SendServerMessage(reply, true, 0,
                      message + ":" + (project ? project->History_GetLastOperations() : QString()));
    if (project)
        project->AutoSave();
    (ShowError ? ShowError : ShowErrorBox)(message);
}

bool TRExceptionReport::Guard(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& error) {
        Report(QString::fromUtf8(error.what()));
    } catch (...) {
        // Such exceptions carry no readable text, so different ones in a row count as one repeated
        // message.
        Report("Unknown exception");
    }
    return false;
}

TRExceptionReport& ExceptionReport() {
    static TRExceptionReport report;
    return report;
}

bool TRApplication::notify(QObject* receiver, QEvent* event) {
    return ExceptionReport().Guard([&] { return QApplication::notify(receiver, event); });
}
