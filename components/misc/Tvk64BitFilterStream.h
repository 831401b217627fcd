// The base of decoders that turn a compressed stream into plain bytes.
#pragma once

#include "TbqSmartPointer.h"
#include "Tvk64BitStream.h"

// Reads only: SetSize, Write and Seek are the base's throwing ones.
class Tvk64BitFilterStream : public Tvk64BitStream
{
public:
    // The source is not owned; the caller positions it before each compressed unit.
    explicit Tvk64BitFilterStream(Tvk64BitStream& source);

    int Read(void* buffer, int count) override;
    // Drops the decoded bytes; decoders extend it to restart before the next unit.
    virtual void Reset();

protected:
    // Decodes from the source into m_Decoded, from its start, at least wanted bytes
    // unless the data ends first (a decoder may deliver more and sizes m_Decoded for
    // that); returns the count, 0 at the end of the data.
    virtual int FillBuffer(int wanted) = 0;

    TvkByteBuffer m_Decoded;
    Tvk64BitStream& Source() const { return m_Source; }

private:
    int m_ReadOffset = 0;
    int m_DecodedCount = 0;
    Tvk64BitStream& m_Source;
};
