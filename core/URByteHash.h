#pragma once
// A 64-bit hash of a run of bytes handed over in pieces of any size: the same bytes give the
// same value however they were cut. It tells whether bytes read again are those read before;
// its key is chosen at random once per run, so that no file can be made to match another
// element's value on purpose.

#include <QtGlobal>
#include <cstdint>

class TRByteHash {
public:
    TRByteHash();
    void Add(const char* data, qint64 size);
    // The value of the bytes added so far; adding more goes on from them.
    std::uint64_t Value() const;
    qint64 Size() const { return FSize; }

private:
    void Word(std::uint64_t word);

    std::uint64_t FState;
    // The bytes of a word not yet whole, lowest first.
    std::uint64_t FTail = 0;
    qint64 FSize = 0;
};
