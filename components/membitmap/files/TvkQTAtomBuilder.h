// QuickTime atoms assembled bottom-up in memory, with marks that follow their bytes into the parent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of an atom's content (big-endian numbers). A mark names a position in the content;
// when the content becomes a child atom, its marks move into the parent at their new place,
// so the movie atom knows where the placeholders of every track lie.
class TvkQTAtomBuilder
{
public:
    struct Mark
    {
        int id;
        std::int64_t offset;
    };

    TvkQTAtomBuilder& Byte(std::uint8_t value);
    TvkQTAtomBuilder& U16(std::uint16_t value);
    TvkQTAtomBuilder& U32(std::uint32_t value);
    TvkQTAtomBuilder& Float(float value);
    // 16.16 fixed point (FixedFromDouble).
    TvkQTAtomBuilder& Fixed(double value);
    // Four characters.
    TvkQTAtomBuilder& Type(const char* type);
    TvkQTAtomBuilder& Zeros(int count);
    TvkQTAtomBuilder& Text(const std::string& text);
    // The 36-byte unity matrix of movie and track headers.
    TvkQTAtomBuilder& Matrix();
    TvkQTAtomBuilder& SetMark(int id);
    // Another builder's bytes and marks, as they are.
    TvkQTAtomBuilder& Append(const TvkQTAtomBuilder& content);

    // A movie atom: size (content + 8), type, content.
    TvkQTAtomBuilder& Atom(const char* type, const TvkQTAtomBuilder& content);
    // An atom of an atom container: size (content + 20), type, atom ID, 2 reserved bytes, the
    // child count, 4 reserved bytes, content.
    TvkQTAtomBuilder& ContainerAtom(const char* type, std::uint32_t id, std::uint16_t children,
                                    const TvkQTAtomBuilder& content);

    const std::string& Bytes() const { return m_Bytes; }
    std::int64_t Size() const { return static_cast<std::int64_t>(m_Bytes.size()); }
    const std::vector<Mark>& Marks() const { return m_Marks; }

private:
    std::string m_Bytes;
    std::vector<Mark> m_Marks;
};

// An atom container: 10 reserved bytes and a lock count 0, then the atoms.
TvkQTAtomBuilder AtomContainer(const TvkQTAtomBuilder& atoms);
