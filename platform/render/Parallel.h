// Runs pixel kernels over rows on every core.
#pragma once

#include <functional>

namespace platform::render {

/// Bands per thread for rows whose cost varies (computed pixels taking more samples in some
/// rows, a turned picture's rows of different lengths).
constexpr int kUnevenBandsPerThread = 4;

/// The threads parallelRows() shares work among, the calling thread included: one per thread
/// the processor runs at once.
int parallelThreads();

/// Calls `rows(first, last)` for consecutive row ranges covering [0, count), in parallel on the
/// calling thread and the helper threads when the work is large enough (`count * pixelsPerRow`
/// pixels), else on the calling thread. The calling thread starts on the ranges at once and
/// takes whatever the helpers have not begun, so helpers busy elsewhere cost no more than doing
/// the work alone. A call is handed to the first helpers only, one fewer than its ranges; the
/// others are neither woken nor kept awake by it. A helper out of work stays awake for the next
/// call as long as calls have followed it closely, and sleeps at once when they have not. Once
/// the caller finds itself waiting for helpers that lost their cores (more busy threads than
/// cores), later calls hand their ranges to fewer helpers, down to none, and try more again after
/// a while. Returns when every range is done, rethrowing the first exception a range raised.
/// Ranges never overlap. Work whose cost varies from row to row asks for more `bandsPerThread`
/// (kUnevenBandsPerThread), so that no thread is left with the last dear band while the others
/// wait.
void parallelRows(int count, int pixelsPerRow, const std::function<void(int first, int last)>& rows,
                  int bandsPerThread = 2);

/// parallelRows() for `count` items of `pixelsEach` pixels each, such as the tiles of a picture:
/// an item is worth many rows, so a band may hold a single one.
void parallelItems(int count, int pixelsEach, const std::function<void(int first, int last)>& items,
                   int bandsPerThread = 2);

/// Qt's raster engine hands the rows of a paint of 96 rows or more to a thread pool of its own
/// and sleeps until they are done: from a band, or from a paint too small to share, that is a
/// second hand-over with its wakes, costing more than the rows. The most rows one QPainter pass
/// covers here; passes of fewer rows give the same pixels.
constexpr int kMostRowsPerPainterPass = 95;

/// parallelRows() for QPainter work: each band's rows are handed to `pass(first, last)` in
/// passes of at most kMostRowsPerPainterPass rows.
void parallelPainterPasses(int count, int pixelsPerRow,
                           const std::function<void(int first, int last)>& pass);

/// The number of bands parallelRows() would split `count` rows of `pixelsPerRow` pixels into.
int bandCount(int count, int pixelsPerRow, int bandsPerThread = 2);

} // namespace platform::render
