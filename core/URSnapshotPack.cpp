#include "core/URSnapshotPack.h"

#include <QtEndian>
#include <zlib.h>

namespace {

// A packed snapshot starts with its plain size, so that unpacking allocates once, and its kind;
// then comes a zlib stream, whose header names the dictionary it was packed against (its
// Adler-32) and whose end checks what it unpacks to.
constexpr int SizeBytes = 4;
constexpr int HeadBytes = SizeBytes + 1;
constexpr int ZlibStream = 15;
// Deflate spends at least two bits on a match of 258 bytes: no stream inflates to more than
// 1032 times its size, whatever its plain size field claims.
constexpr qint64 MaxInflateRatio = 1032;

const Bytef* Bytes(const QByteArray& bytes) {
    return reinterpret_cast<const Bytef*>(bytes.constData());
}

// Inflates `packed` (past its head) against `dictionary` into `plain`, which has the size the
// head gives; false unless the stream names that dictionary, fills `plain` exactly and checks.
bool Inflate(const QByteArray& packed, const QByteArray& dictionary, QByteArray& plain) {
    z_stream_s stream{};
    if (inflateInit2(&stream, ZlibStream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(Bytes(packed) + HeadBytes);
    stream.avail_in = uInt(packed.size() - HeadBytes);
    stream.next_out = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_out = uInt(plain.size());
    int status = inflate(&stream, Z_FINISH);
    // A stream packed against another kind's dictionary names that one: setting ours fails.
    if (status == Z_NEED_DICT &&
        inflateSetDictionary(&stream, Bytes(dictionary), uInt(dictionary.size())) == Z_OK)
        status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    return whole;
}

} // namespace

TRSnapshotPacker::TRSnapshotPacker() = default;

TRSnapshotPacker::~TRSnapshotPacker() {
    if (FDeflate)
        deflateEnd(FDeflate.get());
}

QByteArray TRSnapshotPacker::Pack(std::uint8_t kind, const QByteArray& plain) {
    const QByteArray& dictionary = FDictionaries.try_emplace(kind, plain).first->second;
    if (!FDeflate) {
        auto stream = std::make_unique<z_stream_s>();
        if (deflateInit2(stream.get(), 1, Z_DEFLATED, ZlibStream, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return {};
        FDeflate = std::move(stream);
    } else {
        deflateReset(FDeflate.get());
    }
    z_stream_s& stream = *FDeflate;
    deflateSetDictionary(&stream, Bytes(dictionary), uInt(dictionary.size()));
    QByteArray packed(HeadBytes + qsizetype(deflateBound(&stream, uLong(plain.size()))),
                      Qt::Uninitialized);
    qToLittleEndian(quint32(plain.size()), packed.data());
    packed[SizeBytes] = char(kind);
    stream.next_in = const_cast<Bytef*>(Bytes(plain));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data() + HeadBytes);
    stream.avail_out = uInt(packed.size() - HeadBytes);
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        return {};
    packed.truncate(HeadBytes + qsizetype(stream.total_out));
    packed.squeeze();
    return packed;
}

QByteArray TRSnapshotPacker::Unpack(const QByteArray& packed) const {
    if (packed.size() < HeadBytes)
        return {};
    const auto dictionary = FDictionaries.find(std::uint8_t(packed[SizeBytes]));
    if (dictionary == FDictionaries.end())
        return {};
    // A size no stream of this length can reach is damage: refused before anything is asked.
    const qint64 size = qFromLittleEndian<quint32>(packed.constData());
    if (size > MaxInflateRatio * (packed.size() - HeadBytes))
        return {};
    QByteArray plain(qsizetype(size), Qt::Uninitialized);
    return Inflate(packed, dictionary->second, plain) ? plain : QByteArray();
}
