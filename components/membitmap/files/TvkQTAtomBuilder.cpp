// QuickTime atoms assembled bottom-up in memory, with marks that follow their bytes into the parent.
#include "TvkQTAtomBuilder.h"

#include "TvkBigEndianOutput.h"

#include <cstring>

// Collects bytes and marked positions for one atom's content; every number is written through
// Byte, high byte first. Atom and ContainerAtom take the size from finished content, so a child
// has to be complete before its parent wraps it. Append carries the marks along, shifted to where
// the content lands. Calls return the builder itself, so fields can be chained in file order.
TvkQTAtomBuilder& TvkQTAtomBuilder::Byte(std::uint8_t value)
{
    m_Bytes += static_cast<char>(value);
    return *this;
}

TvkQTAtomBuilder& TvkQTAtomBuilder::U16(std::uint16_t value)
{
    return Byte(static_cast<std::uint8_t>(value >> 8)).Byte(static_cast<std::uint8_t>(value));
}

TvkQTAtomBuilder& TvkQTAtomBuilder::U32(std::uint32_t value)
{
    return U16(static_cast<std::uint16_t>(value >> 16)).U16(static_cast<std::uint16_t>(value));
}

TvkQTAtomBuilder& TvkQTAtomBuilder::Float(float value)
{
    std::uint32_t bits;
    // Copies the bit pattern, where a cast would convert the value: 1.0f is written as 3F 80 00
    // 00.
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

TvkQTAtomBuilder& TvkQTAtomBuilder::Fixed(double value)
{
    return U32(static_cast<std::uint32_t>(FixedFromDouble(value)));
}

TvkQTAtomBuilder& TvkQTAtomBuilder::Type(const char* type)
{
    m_Bytes.append(type, 4);
    return *this;
}

TvkQTAtomBuilder& TvkQTAtomBuilder::Zeros(int count)
{
    m_Bytes.append(static_cast<std::size_t>(count), '\0');
    return *this;
}

TvkQTAtomBuilder& TvkQTAtomBuilder::Text(const std::string& text)
{
    m_Bytes += text;
    return *this;
}

TvkQTAtomBuilder& TvkQTAtomBuilder::Matrix()
{
    for (const std::uint32_t value : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u})
        U32(value);
    return *this;
}

TvkQTAtomBuilder& TvkQTAtomBuilder::SetMark(int id)
{
    m_Marks.push_back({id, Size()});
    return *this;
}

TvkQTAtomBuilder& TvkQTAtomBuilder::Append(const TvkQTAtomBuilder& content)
{
    // Taken before the bytes are added: a mark at 4 in content appended to 16 bytes lands at 20.
    // content has to be a different builder, as the loop grows m_Marks while walking content's
    // marks.
    const std::int64_t base = Size();
    for (const Mark& mark : content.m_Marks)
        m_Marks.push_back({mark.id, base + mark.offset});
    m_Bytes += content.m_Bytes;
    return *this;
}

TvkQTAtomBuilder& TvkQTAtomBuilder::Atom(const char* type, const TvkQTAtomBuilder& content)
{
    // The header goes in before the content, so Append moves the content's marks past these 8
    // bytes too.
    U32(static_cast<std::uint32_t>(content.Size() + 8)).Type(type);
    return Append(content);
}

TvkQTAtomBuilder& TvkQTAtomBuilder::ContainerAtom(const char* type, std::uint32_t id, std::uint16_t children,
                                                  const TvkQTAtomBuilder& content)
{
    // The 20 is 4 + 4 + 4 + 2 + 2 + 4 header bytes. children is written as given and has to match
    // the number of direct child atoms in content.
    U32(static_cast<std::uint32_t>(content.Size() + 20)).Type(type).U32(id).Zeros(2).U16(children).Zeros(4);
    return Append(content);
}

TvkQTAtomBuilder AtomContainer(const TvkQTAtomBuilder& atoms)
{
    TvkQTAtomBuilder container;
    container.Zeros(12).Append(atoms);
    return container;
}
