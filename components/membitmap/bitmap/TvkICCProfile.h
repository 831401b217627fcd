// The bytes of an embedded colour profile, carried with the pixels as an opaque block.
#pragma once

#include <cstdint>
#include <memory>

// Never interprets its bytes. A record with size 0 holds no array.
class TvkICCProfile
{
public:
    TvkICCProfile() = default;
    TvkICCProfile(const TvkICCProfile& other) { Assign(other); }
    TvkICCProfile& operator=(const TvkICCProfile& other)
    {
        Assign(other);
        return *this;
    }

    // Equal sizes and equal bytes; two empty records are equal.
    bool IsEqual(const TvkICCProfile& other) const;
    void Clear();
    std::int32_t GetSize() const { return m_Size; }
    bool HasData() const { return m_Size > 0; }
    const std::uint8_t* GetData() const { return m_Bytes.get(); }
    // For readers that fill the bytes after SetData (nullptr, n).
    std::uint8_t* GetData() { return m_Bytes.get(); }
    // Replaces the profile by n bytes copied from source; a null source leaves the new bytes
    // for the caller to fill. n <= 0 gives an empty record. source must not point into this
    // record's own bytes. Running out of memory throws "内存溢出" and leaves the record empty.
    void SetData(const void* source, std::int32_t n);
    // A copy of other with its own bytes; assigning a record to itself changes nothing.
    void Assign(const TvkICCProfile& other);

private:
    std::int32_t m_Size = 0;
    std::unique_ptr<std::uint8_t[]> m_Bytes;
};
