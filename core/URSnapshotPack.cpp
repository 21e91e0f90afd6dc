#include "core/URSnapshotPack.h"

#include <QtEndian>
#include <zlib.h>

namespace {

// A packed snapshot starts with its plain size, so that unpacking allocates once, and its kind.
constexpr int SizeBytes = 4;
constexpr int HeadBytes = SizeBytes + 1;
constexpr int RawDeflate = -15;

const Bytef* Bytes(const QByteArray& bytes) {
    return reinterpret_cast<const Bytef*>(bytes.constData());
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
        if (deflateInit2(stream.get(), 1, Z_DEFLATED, RawDeflate, 8, Z_DEFAULT_STRATEGY) != Z_OK)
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
    QByteArray plain(qsizetype(qFromLittleEndian<quint32>(packed.constData())), Qt::Uninitialized);
    z_stream_s stream{};
    if (inflateInit2(&stream, RawDeflate) != Z_OK)
        return {};
    inflateSetDictionary(&stream, Bytes(dictionary->second), uInt(dictionary->second.size()));
    stream.next_in = const_cast<Bytef*>(Bytes(packed) + HeadBytes);
    stream.avail_in = uInt(packed.size() - HeadBytes);
    stream.next_out = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_out = uInt(plain.size());
    const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    return whole ? plain : QByteArray();
}
