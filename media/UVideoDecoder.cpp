/*
 * Turns frame records into BGRA pictures in three stages: DecodeToCoef checks a record and fills
 * the coefficients, DecodeToArgb rebuilds pixels from them, and GetArgb copies out the visible
 * part. StartDecode must succeed first, because it allocates the buffers and divides the
 * macroblock rows among the tasks that the stages share. Coefficients and pixels persist between
 * frames, so a delta frame carries data only for rows that change. The Dirty flag of a row links
 * the first two stages.
 */
#include "media/UVideoDecoder.h"

#include "media/UVideoCodec_Huffman.h"
#include "media/UVideoCodec_obj.h"
#include "media/UVideoFormatTVC.h"

#include <algorithm>
#include <cstring>

namespace {
// Lookup arrays one frame may ask for; honest frames need a few megabytes at most.
constexpr std::size_t kMaxFrameTableBytes = std::size_t(256) << 20;

} // namespace

TVideoDecoder::TVideoDecoder() : ProcessorCount(CodecProcessorCount()) {}

TVideoDecoder::~TVideoDecoder() = default;

bool TVideoDecoder::Fail(const QString& Reason) {
    FLastError = Reason;
    return false;
}

// Stops the old session before checking anything, so a refused start leaves the decoder stopped
// and DecodeToCoef rejects frames until a start succeeds.
bool TVideoDecoder::StartDecode(int AWidth, int AHeight, int AQstep) {
    StopDecode();
    if (!TvfSizeValid(AWidth, AHeight))
        return Fail(QStringLiteral("unsupported picture size %1 x %2").arg(AWidth).arg(AHeight));
    if (AQstep < 0 || AQstep > kMaxQStep)
        return Fail(QStringLiteral("unsupported quantiser step %1").arg(AQstep));
    Img_Width = AWidth;
    Img_Height = AHeight;
    QStep = AQstep;
    // Blocks need whole multiples of 16: a width of 1366 is padded to 1376, which gives 86
    // macroblocks per row. GetArgb drops the padding again.
    Img_Width_Ex = PaddedTo16(AWidth);
    Img_Height_Ex = PaddedTo16(AHeight);
    Img_Width_mb = Img_Width_Ex / 16;
    Img_Height_mb = Img_Height_Ex / 16;
    Nr_mb_y = Img_Width_mb * Img_Height_mb;
    BufferCoef.Allocate(std::size_t(Nr_mb_y) * kMacroblockCoefBytes);
    BufferYUV.Allocate(std::size_t(Nr_mb_y) * kMacroblockBytes);
    Buffer_ARGB.Allocate(std::size_t(Img_Width_Ex) * Img_Height_Ex * 4);
    ArrayLines.resize(Img_Height_mb);
    for (int row = 0; row < Img_Height_mb; ++row) {
        TLineData& line = ArrayLines[row];
        const std::size_t firstMb = std::size_t(row) * Img_Width_mb;
        line.NrBlocks = 3 * Img_Width_mb;
        // These pointers stay valid only while the three buffers are neither reallocated nor
        // freed. With 86 macroblocks per row, row 1 starts 132096 bytes into the coefficients,
        // 66048 into the planes and 88064 into the pixels.
        line.PCoef = reinterpret_cast<int16_t*>(BufferCoef.Data() + firstMb * kMacroblockCoefBytes);
        line.PYUV = BufferYUV.Data() + firstMb * kMacroblockBytes;
        line.PARGB = Buffer_ARGB.Data() + std::size_t(row) * 16 * Img_Width_Ex * 4;
    }
    SplitRows();
    FLastError.clear();
    return true;
}

// Reads only the size and quantiser and decodes nothing; the same record still has to go through
// DecodeToCoef.
bool TVideoDecoder::StartDecode(const uint8_t* PInput, std::size_t Size) {
    if (Size < kFrameHeaderBytes)
        return Fail(QStringLiteral("frame record too short"));
    return StartDecode(ReadLE<int32_t>(PInput + kFrameWidthOffset),
                       ReadLE<int32_t>(PInput + kFrameHeightOffset), PInput[kFrameQStepOffset]);
}

// Row tasks: processors - 2, at least 4 and at most 135 tasks, never more than rows - 1 (one
// task for pictures of one or two rows); tasks 1 .. n-1 take b rows, the last one the rest.
void TVideoDecoder::SplitRows() {
    const int rows = Img_Height_mb;
    int n = std::min(std::max(ProcessorCount - 2, 4), 135);
    n = std::max(1, std::min(n, rows - 1));
    // Holding back rows / n first leaves the last task at least that many rows. With 68 rows and 8
    // processors, n is 6 and b is (68 - 11) / 5 = 11, so five tasks take 11 rows and the last
    // takes 13. A single task is handled apart because n - 1 would be a zero divisor.
    const int b = n == 1 ? rows : (rows - rows / n) / (n - 1);
    ArrayThreadsDecData.assign(n, {});
    for (int j = 0; j < n; ++j) {
        ArrayThreadsDecData[j].First = j * b;
        ArrayThreadsDecData[j].Count = j + 1 < n ? b : rows - j * b;
    }
    Nr_decode_threads = n;
}

// Each slice header is stored twice, in a table behind the frame header and at the start of the
// slice itself, and both copies must match. The entries made here point into PInput, so the record
// must stay in memory until its rows are decoded.
bool TVideoDecoder::ReadSlices(const uint8_t* PInput, std::size_t Size) {
    const int sliceCount = PInput[kFrameSliceCountOffset];
    std::size_t offset = kFrameHeaderBytes + std::size_t(kSliceHeaderBytes) * sliceCount;
    if (sliceCount == 0 || offset > Size)
        return Fail(QStringLiteral("bad slice count %1").arg(sliceCount));
    ArrayTablesData.assign(sliceCount, {});
    int rows = 0;
    std::size_t tableBytes = 0;
    for (int i = 0; i < sliceCount; ++i) {
        const uint8_t* copy = PInput + kFrameHeaderBytes + kSliceHeaderBytes * i;
        const TSliceHeader h = ReadSliceHeader(copy);
        // The order matters: the lower bound rules out negative sizes before the cast, offset
        // never exceeds Size so the subtraction cannot wrap, and memcmp runs only once a whole
        // header is known to fit.
        if (h.SliceSize < kSliceHeaderBytes || std::size_t(h.SliceSize) > Size - offset ||
            std::memcmp(copy, PInput + offset, kSliceHeaderBytes) != 0)
            return Fail(QStringLiteral("slice %1 is damaged").arg(i + 1));
        if (h.Rows < 1 || h.Rows > Img_Height_mb - rows || h.MbsPerRow != Img_Width_mb)
            return Fail(QStringLiteral("slice %1 does not fit the picture").arg(i + 1));
        tableBytes += SliceTableBytes(h.MaxLen);
        // The -1 means that the code tables have not been read yet; BuildRows treats a negative
        // offset as failure.
        ArrayTablesData[i] = {PInput + offset, std::size_t(h.SliceSize), h.Rows, -1};
        rows += h.Rows;
        offset += h.SliceSize;
    }
    if (rows != Img_Height_mb)
        return Fail(QStringLiteral("slices cover %1 of %2 rows").arg(rows).arg(Img_Height_mb));
    if (tableBytes > kMaxFrameTableBytes)
        return Fail(QStringLiteral("code tables too large"));
    return true;
}

// Finds the bits of each row by adding up the row sizes stored ahead of them. With the sizes at
// offset 300 and 10 rows, the bits start at 340; sizes 50, 0, 70 put the first three rows at 340,
// 390 and 390. The lines keep pointers into Tables, which must outlive row decoding.
bool TVideoDecoder::BuildRows(std::vector<TSliceTables>& Tables) {
    int row = 0;
    for (std::size_t i = 0; i < ArrayTablesData.size(); ++i) {
        const TTablesData& slice = ArrayTablesData[i];
        if (slice.RowSizesOffset < 0)
            return Fail(QStringLiteral("code tables of slice %1 are damaged").arg(i + 1));
        std::size_t p = slice.RowSizesOffset;
        std::size_t bits = p + 4 * std::size_t(slice.Rows);
        if (bits > slice.Size)
            return Fail(QStringLiteral("row sizes of slice %1 are cut off").arg(i + 1));
        for (int r = 0; r < slice.Rows; ++r, ++row, p += 4) {
            const int32_t rowSize = ReadLE<int32_t>(slice.PSlice + p);
            if (rowSize < 0 || std::size_t(rowSize) > slice.Size - bits)
                return Fail(QStringLiteral("row %1 runs past its slice").arg(row + 1));
            // The index stays in range because ReadSlices has made sure that the slice rows add up
            // to Img_Height_mb.
            TLineData& line = ArrayLines[row];
            line.PBits = slice.PSlice + bits;
            line.RowSize = rowSize;
            line.PTables = &Tables[i];
            bits += rowSize;
        }
    }
    return true;
}

bool TVideoDecoder::DecodeToCoef(const uint8_t* PInput, std::size_t Size) {
    if (Nr_mb_y == 0)
        return Fail(QStringLiteral("decoder not started"));
    if (Size < kFrameHeaderBytes)
        return Fail(QStringLiteral("frame record too short"));
    const int32_t recordSize = ReadLE<int32_t>(PInput);
    if (recordSize < kFrameHeaderBytes || std::size_t(recordSize) > Size)
        return Fail(QStringLiteral("bad frame size %1").arg(recordSize));
    // From here on, bytes behind the record are ignored.
    Size = recordSize;
    if (std::memcmp(PInput + 4, kTvfMagic, sizeof kTvfMagic) != 0)
        return Fail(QStringLiteral("not a screen-video frame"));
    if (ReadLE<int32_t>(PInput + kFrameWidthOffset) != Img_Width ||
        ReadLE<int32_t>(PInput + kFrameHeightOffset) != Img_Height ||
        PInput[kFrameQStepOffset] != QStep)
        return Fail(QStringLiteral("frame does not match the picture size or quantiser"));
    const bool key = PInput[kFrameKeyOffset] != 0;
    if (!key && !FHasKeyFrame)
        return Fail(QStringLiteral("delta frame without a key frame before it"));
    if (!ReadSlices(PInput, Size))
        return false;

    std::vector<TSliceTables> tables(ArrayTablesData.size());
    // Each task writes only its own table and slice entry, so no lock is needed.
    RunCodecTasks(static_cast<int>(tables.size()), MultiThread, [&](int i) {
        TTablesData& slice = ArrayTablesData[i];
        slice.RowSizesOffset = tables[i].Read(slice.PSlice, slice.Size);
    });
    // A record refused earlier leaves the coefficients intact and delta frames may continue; a
    // failure from here on requires a new key frame.
    FHasKeyFrame = false; // until this frame's rows are decoded completely
    if (!BuildRows(tables))
        return false;
    // A key frame stands alone: what it leaves out is blank, not what the frame decoded before
    // it left, so that its picture is the same however a seek reached it.
    if (key)
        std::memset(BufferCoef.Data(), 0, BufferCoef.Size());
    // An earlier Dirty is kept because several frames may be decoded to coefficients before pixels
    // are made.
    for (TLineData& line : ArrayLines)
        line.Dirty = key || line.Dirty || line.RowSize > 0;
    // Elements are char because vector<bool> packs its flags, and tasks writing neighbouring ones
    // would race.
    std::vector<char> ok(Nr_decode_threads, 0);
    RunCodecTasks(Nr_decode_threads, MultiThread,
                  [&](int j) { ok[j] = DecodeRowsProc(ArrayThreadsDecData[j]); });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return Fail(QStringLiteral("damaged row data"));
    FHasKeyFrame = true;
    return true;
}

bool TVideoDecoder::DecodeRowsProc(const TThreadDecData& Task) const {
    for (int row = Task.First; row < Task.First + Task.Count; ++row) {
        const TLineData& line = ArrayLines[row];
        // An empty row keeps its coefficients: the previous ones in a delta frame, zeros in a key
        // frame.
        if (line.RowSize > 0 &&
            !DecodeRow(line.PBits, line.RowSize, line.PCoef, *line.PTables, line.NrBlocks))
            return false;
    }
    return true;
}

void TVideoDecoder::DecodeToArgb() {
    RunCodecTasks(Nr_decode_threads, MultiThread,
                  [&](int j) { DecodeArgbProc(ArrayThreadsDecData[j]); });
}

// Rows whose coefficients did not change since their pixels were made keep those pixels.
void TVideoDecoder::DecodeArgbProc(const TThreadDecData& Task) {
    const int stride = Img_Width_Ex * 4;
    for (int row = Task.First; row < Task.First + Task.Count; ++row) {
        TLineData& line = ArrayLines[row];
        if (!line.Dirty)
            continue;
        line.Dirty = false;
        // Runs on through the whole row, 256 values per plane block, in step with the Y, Cb, Cr
        // order of yuv.
        const int16_t* coef = line.PCoef;
        for (int mb = 0; mb < Img_Width_mb; ++mb) {
            uint8_t* yuv = line.PYUV + mb * kMacroblockBytes;
            for (int plane = 0; plane < 3; ++plane, coef += kCoefBlockBytes / 2)
                ReconstructBlock(coef, yuv + plane * kPlaneBlockBytes, QStep);
            YuvBlockToBgra(yuv, line.PARGB + 64 * mb, stride);
        }
    }
}

void TVideoDecoder::GetArgb(uint8_t* POutput) const {
    const std::size_t rowBytes = std::size_t(Img_Width) * 4;
    RunCodecTasks(Nr_decode_threads, MultiThread, [&](int j) {
        const TThreadDecData& task = ArrayThreadsDecData[j];
        // The last macroblock row may reach below the picture: for height 1080 the rows end at
        // 1088 and are cut to 1080.
        const int end = std::min(Img_Height, (task.First + task.Count) * 16);
        for (int y = task.First * 16; y < end; ++y)
            std::memcpy(POutput + y * rowBytes,
                        Buffer_ARGB.Data() + std::size_t(y) * Img_Width_Ex * 4, rowBytes);
    });
}

// On failure POutput is left untouched.
bool TVideoDecoder::Decode(const uint8_t* PInput, std::size_t Size, uint8_t* POutput) {
    if (!DecodeToCoef(PInput, Size))
        return false;
    DecodeToArgb();
    GetArgb(POutput);
    return true;
}

void TVideoDecoder::StopDecode() {
    BufferCoef.Free();
    BufferYUV.Free();
    Buffer_ARGB.Free();
    ArrayLines.clear();
    ArrayThreadsDecData.clear();
    ArrayTablesData.clear();
    Nr_decode_threads = 0;
    // DecodeToCoef takes zero here as the sign that the decoder is not started.
    Nr_mb_y = 0;
    FHasKeyFrame = false;
}
