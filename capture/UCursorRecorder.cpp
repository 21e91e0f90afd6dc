#include "capture/UCursorRecorder.h"

#include "media/ULittleEndianWriter.h"
#include "platform/capture/Pointer.h"
#include "platform/system/SaveFile.h"
#include "platform/system/ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using platform::capture::PointerImage;
using platform::capture::PointerWatcher;

namespace {

void PutShape(TLittleEndianWriter& out, const TPointerShape& shape) {
    for (uint32_t v :
         {shape._Type, shape.Width, shape.Height, shape.Pitch, uint32_t(shape.HotSpot.x()),
          uint32_t(shape.HotSpot.y()), uint32_t(shape.PointerShapeBuffer.size())})
        out.U32(v);
    out.Bytes(reinterpret_cast<const uint8_t*>(shape.PointerShapeBuffer.constData()),
              shape.PointerShapeBuffer.size());
}

void PutSample(TLittleEndianWriter& out, const TCursorRecord& c) {
    for (uint32_t v : {uint32_t(c.Time), uint32_t(c.Position.x()), uint32_t(c.Position.y()),
                       c.Buttons, uint32_t(c.Pointer)})
        out.U32(v);
}

} // namespace

TCursorRecorderThread::TCursorRecorderThread(QPoint origin, const QString& outputFileName,
                                             int framePS, int, uint8_t, const QByteArray& display,
                                             platform::system::SharedFolder folder)
    : FOrigin(origin), FOutputFileName(outputFileName), FFramePS(framePS), FDisplay(display),
      FFolder(std::move(folder)) {
    FCursors.reserve(1000);
    ClearLastClicks();
}

TCursorRecorderThread::~TCursorRecorderThread() {
    Join();
}

int TCursorRecorderThread::SampleInterval(int framePS) {
    return framePS > 0 ? std::max(1, 1000 / framePS - 5) : 30;
}

void TCursorRecorderThread::Execute() {
    // The user's work must not keep the pointer's moves and clicks from being taken.
    platform::system::raiseToMultimediaPriority();
    SetStatus(1);
    OpenJournal();
    auto watcher =
        std::make_unique<PointerWatcher>(FDisplay.isEmpty() ? nullptr : FDisplay.constData());
    SetStatus(2);
    const auto interval = std::chrono::milliseconds(SampleInterval(FFramePS));
    SetStatus(3);
    UpdatePointer(*watcher);
    auto next = std::chrono::steady_clock::now();
    while (!Terminated()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= next) {
            if (FRecording)
                SampleCursor(0, watcher->position());
            next = std::max(next + interval, now);
            continue;
        }
        // Waits for the next sample or an event, whichever comes first, and never so long
        // that Terminate goes unnoticed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        const platform::capture::PointerEvents events =
            watcher->wait(int(std::clamp<int64_t>(left.count(), 1, 50)));
        if (events.shapeChanged)
            UpdatePointer(*watcher);
        for (const platform::capture::PointerButton& button : events.buttons)
            if (FRecording)
                SampleCursor(button.flag, watcher->position(), button.time);
    }
    SetStatus(4);
    SaveCursorFile();
    SetStatus(8);
    // The pointer's buttons and shapes are no longer watched from here on.
    watcher.reset();
    SetStatus(9);
}

void TCursorRecorderThread::SampleCursor(uint32_t AButtons, QPoint position, uint32_t eventTime) {
    std::lock_guard lock(FCS);
    // The pointer after an end told as passed moved after the user's act (to the stop button).
    if (PastPassedEnd())
        return;
    TCursorRecord sample;
    // The pause or the stop tells its moment before it waits for the screen's last picture (a
    // copying grab on a busy machine takes a good part of a second), and switches the pointer
    // off only after it: what is taken meanwhile is the pointer at the end, not after it.
    sample.Time = int32_t(WithinEnd(MediaTime()));
    sample.Position = position - FOrigin;
    sample.Buttons = Forgotten(eventTime) ? 0 : AButtons;
    sample.Pointer = m_hidden ? -2 : m_lastPointer;
    JournalSample(sample);
    NoteClick(sample);
    if (sample.Buttons != 0)
        FButtonSamples.push_back({FCursors.size(), eventTime});
    FCursors.push_back(sample);
}

void TCursorRecorderThread::ForgetClicksFrom(uint32_t pressTime) {
    Forget({pressTime, std::nullopt});
}

void TCursorRecorderThread::ForgetClick(uint32_t pressTime, uint32_t releaseTime) {
    Forget({pressTime, releaseTime});
}

void TCursorRecorderThread::Forget(const ForgottenSpan& span) {
    std::lock_guard lock(FCS);
    FForgotten.push_back(span);
    for (const ButtonSample& b : FButtonSamples)
        if (span.Holds(b.EventTime) && FCursors[b.Index].Buttons != 0) {
            FCursors[b.Index].Buttons = 0;
            JournalNoClick(b.Index);
        }
    // The latest clicks are those that stay.
    ClearLastClicks();
    for (const ButtonSample& b : FButtonSamples)
        NoteClick(FCursors[b.Index]);
}

bool TCursorRecorderThread::ForgottenSpan::Holds(uint32_t eventTime) const {
    // The event clock wraps: a transition is at or after a time when it lies less than half the
    // clock's range ahead of it.
    return int32_t(eventTime - From) >= 0 && (!Until || int32_t(*Until - eventTime) >= 0);
}

bool TCursorRecorderThread::Forgotten(uint32_t eventTime) const {
    return std::any_of(FForgotten.begin(), FForgotten.end(),
                       [eventTime](const ForgottenSpan& span) { return span.Holds(eventTime); });
}

void TCursorRecorderThread::ClearLastClicks() {
    m_lastLC = m_lastRC = TCursorRecord{};
    m_lastLC.Time = m_lastRC.Time = -1000;
}

void TCursorRecorderThread::NoteClick(const TCursorRecord& sample) {
    // A sample holding both releases counts as a left click.
    switch (TCursorReader::ClickButton(sample)) {
    case TCursorReader::LeftButtonUp:
        m_lastLC.Time = sample.Time, m_lastLC.Position = sample.Position;
        break;
    case TCursorReader::RightButtonUp:
        m_lastRC.Time = sample.Time, m_lastRC.Position = sample.Position;
        break;
    default:
        break;
    }
}

void TCursorRecorderThread::UpdatePointer(PointerWatcher& watcher) {
    PointerImage image;
    if (!watcher.image(image))
        return;
    std::lock_guard lock(FCS);
    m_hidden = image.transparent();
    if (m_hidden)
        return;
    TPointerShape shape;
    shape._Type = PointerShapeColour;
    shape.Width = uint32_t(image.width);
    shape.Height = uint32_t(image.height);
    shape.Pitch = shape.Width * 4;
    shape.HotSpot = image.hotSpot;
    shape.PointerShapeBuffer =
        QByteArray(reinterpret_cast<const char*>(image.bgra.data()), qsizetype(image.bgra.size()));
    for (std::size_t i = 0; i < FPointers.size(); ++i) {
        const TPointerShape& known = FPointers[i];
        if (FSerials[i] == image.serial ||
            (known.Width == shape.Width && known.Height == shape.Height &&
             known.HotSpot == shape.HotSpot &&
             known.PointerShapeBuffer == shape.PointerShapeBuffer)) {
            m_lastPointer = int(i);
            return;
        }
    }
    JournalShape(shape);
    FPointers.push_back(shape);
    FSerials.push_back(image.serial);
    m_lastPointer = int(FPointers.size()) - 1;
}

bool TCursorRecorderThread::GetCursor(int ATimeMs, TCursorRecord& ACursor, TPointerShape& APointer,
                                      TCursorRecord& ALastLCcursor, TCursorRecord& ALastRCcursor) {
    ALastLCcursor.Time = ALastRCcursor.Time = -1;
    APointer.Width = APointer.Height = 0;
    std::lock_guard lock(FCS);
    const int count = int(FCursors.size());
    if (count < 2)
        return false;
    ACursor = FCursors.back();
    if (FCursors[std::size_t(m_lastPos)].Time > ATimeMs) {
        m_lastPos = count - 1;
    } else {
        for (int i = m_lastPos; i < count - 1; ++i) {
            const TCursorRecord& a = FCursors[std::size_t(i)];
            const TCursorRecord& b = FCursors[std::size_t(i) + 1];
            if (a.Time <= ATimeMs && ATimeMs < b.Time) {
                ACursor = a;
                if (m_lastPos > 0 && a.Time != b.Time) {
                    const double f = double(b.Time - a.Time);
                    ACursor.Position.setX(int(
                        std::trunc(a.Position.x() +
                                   (ATimeMs - a.Time) * (b.Position.x() - a.Position.x()) / f)));
                    ACursor.Position.setY(int(
                        std::trunc(a.Position.y() +
                                   (ATimeMs - a.Time) * (b.Position.y() - a.Position.y()) / f)));
                }
                m_lastPos = i;
                break;
            }
        }
    }
    ALastLCcursor = m_lastLC;
    ALastRCcursor = m_lastRC;
    if (ACursor.Pointer == -2)
        return true;
    if (ACursor.Pointer < 0) {
        if (FPointers.empty())
            return true;
        ACursor.Pointer = 0;
    }
    APointer = FPointers[std::size_t(ACursor.Pointer)];
    return true;
}

QByteArray TCursorRecorderThread::CursorFileBytes(const std::vector<TPointerShape>& pointers,
                                                  const std::vector<TCursorRecord>& cursors) {
    TLittleEndianWriter out;
    out.U32(uint32_t(pointers.size()));
    for (const TPointerShape& shape : pointers)
        PutShape(out, shape);
    out.U32(uint32_t(cursors.size()));
    for (const TCursorRecord& c : cursors)
        PutSample(out, c);
    return out.Data();
}

void TCursorRecorderThread::OpenJournal() {
    if (FOutputFileName.trimmed().isEmpty())
        return;
    // A click forgotten on the caller's thread writes to the journal too.
    std::lock_guard lock(FCS);
    // An unfinished track of the name left by an earlier killed recording is not this one's:
    // it goes, and this recording journals its own in a file made now (one that appears in
    // between is never written through; then the track reaches the disk at the end alone).
    const QString journal = TCursorReader::UnfinishedName(FOutputFileName + QStringLiteral(".tcf"));
    FJournal.setFileName(journal);
    FJournalFolder = platform::system::folderOfFile(FFolder, journal, FJournalName);
    const int fd = FJournalFolder->createFile(FJournalName);
    if (fd < 0 || !FJournal.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return;
    TLittleEndianWriter head;
    head.U32(uint32_t(TCursorReader::UnfinishedHead));
    WriteJournal(head);
}

void TCursorRecorderThread::WriteJournal(const TLittleEndianWriter& records) {
    // Each record reaches the file at once: a recording killed at any moment keeps it.
    if (FJournal.isOpen() &&
        (FJournal.write(records.Data()) != records.Data().size() || !FJournal.flush()))
        FJournal.close();
}

void TCursorRecorderThread::JournalShape(const TPointerShape& shape) {
    TLittleEndianWriter record;
    record.U32(uint32_t(TCursorReader::ShapeRecord));
    PutShape(record, shape);
    WriteJournal(record);
}

void TCursorRecorderThread::JournalSample(const TCursorRecord& sample) {
    TLittleEndianWriter record;
    record.U32(uint32_t(TCursorReader::SampleRecord));
    PutSample(record, sample);
    WriteJournal(record);
}

void TCursorRecorderThread::JournalNoClick(std::size_t sampleIndex) {
    TLittleEndianWriter record;
    record.U32(uint32_t(TCursorReader::NoClickRecord));
    record.U32(uint32_t(sampleIndex));
    WriteJournal(record);
}

void TCursorRecorderThread::SaveCursorFile() {
    if (FOutputFileName.trimmed().isEmpty())
        return;
    // Sampling has ended; the finished track takes its name whole, and only then does the
    // unfinished one go, so that one of the two is there at every moment.
    {
        std::lock_guard lock(FCS);
        FJournal.close();
        // The samples taken between the user's act and the moment the program came to it are
        // not the take's.
        if (EndPassedTold())
            std::erase_if(FCursors,
                          [end = EndTime()](const TCursorRecord& c) { return c.Time > end; });
    }
    if (FAbandoned)
        return;
    // Written into the take's folder, never through a link at the name.
    platform::system::SaveFile file(
        FOutputFileName + QStringLiteral(".tcf"),
        {.links = platform::system::LinkAtName::Replaced, .in = FFolder});
    if (!file.open(QIODevice::WriteOnly))
        return;
    SetStatus(5);
    SetStatus(int(FCursors.size()));
    file.write(CursorFileBytes(FPointers, FCursors));
    if (!file.commit())
        return;
    SetStatus(7);
    // The finished track supersedes any unfinished one of its name, this recording's or not.
    if (FJournalFolder)
        FJournalFolder->removeEntry(FJournalName);
}
