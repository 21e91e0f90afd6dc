#include "media/UCodecSupport.h"

#include "platform/system/SanitizerOrder.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <numeric>
#include <vector>

// calloc gives the alignment the SIMD kernels need, and a large block comes straight from the
// system already zero: its pages are only touched when used, so setting up a codec for a big
// picture costs no time up front.
static_assert(alignof(std::max_align_t) >= 16);

void TAlignedBuffer::TAlignedDelete::operator()(uint8_t* p) const {
    std::free(p);
}

void TAlignedBuffer::Allocate(std::size_t size) {
    Free();
    if (size == 0)
        return;
    FData.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
    if (!FData)
        throw std::bad_alloc();
    FSize = size;
}

void TAlignedBuffer::Free() {
    FData.reset();
    FSize = 0;
}

int CodecProcessorCount() {
    return std::max(1, QThread::idealThreadCount());
}

void RunCodecTasks(int Count, bool MultiThread, const std::function<void(int)>& Task) {
    if (!MultiThread || Count <= 1) {
        for (int i = 0; i < Count; ++i)
            Task(i);
        return;
    }
    std::vector<int> indexes(Count);
    std::iota(indexes.begin(), indexes.end(), 0);
    // The pool's threads take the tasks, and give them back, through the pool's own locks. The
    // table's first two entries stand for the two hand-overs: memory of this call alone, freed
    // with it.
    const int* const given = &indexes[0];
    const int* const done = &indexes[1];
    platform::system::handedOver(given);
    QtConcurrent::blockingMap(indexes, [&](int i) {
        platform::system::takenOver(given);
        Task(i);
        platform::system::handedOver(done);
    });
    platform::system::takenOver(done);
}
