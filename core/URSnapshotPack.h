#pragma once
// Packs the snapshots an undo history keeps: raw deflate against a dictionary of the kind's
// first snapshot, so that a snapshot much like that first one (objects of one kind written
// with their default values) keeps only what differs. A history of a large project holds one
// snapshot per object from its opening on.

#include <QByteArray>
#include <cstdint>
#include <map>
#include <memory>

struct z_stream_s;

class TRSnapshotPacker {
public:
    TRSnapshotPacker();
    ~TRSnapshotPacker();
    TRSnapshotPacker(const TRSnapshotPacker&) = delete;
    TRSnapshotPacker& operator=(const TRSnapshotPacker&) = delete;

    // `plain` packed against the dictionary of `kind`; the first snapshot of a kind becomes
    // that dictionary.
    QByteArray Pack(std::uint8_t kind, const QByteArray& plain);
    // The snapshot Pack was given; empty when `packed` is not one this packer made.
    QByteArray Unpack(const QByteArray& packed) const;

private:
    std::map<std::uint8_t, QByteArray> FDictionaries;
    std::unique_ptr<z_stream_s> FDeflate; // reused: a deflate state is large to set up
};
