// Pixel cursors: walk a DIB row by row and convert between its memory order and the two
// common forms, bytes {R, G, B, A} and floats {R, G, B, A} in 0..1.
#include "ml_pen.h"

#include "ml_dib_man.h"
#include "ml_truncate.h"

#include <cstring>
#include <stdexcept>

namespace seamweave
{
namespace
{
// Multiplies by the rounded reciprocal, so an entry may differ in its last bit from the division
// that pen_rgb8::get_float4 does.
constexpr std::array<float, 256> make_byte_to_unit_table()
{
    std::array<float, 256> table{};
    const float unit = 1.0f / 255.0f;
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(i) * unit;
    return table;
}

// Built by the compiler, so nothing runs at start-up.
constexpr std::array<float, 256> byte_to_unit = make_byte_to_unit_table();
}

const std::array<float, 256>& byte_to_unit_table()
{
    return byte_to_unit;
}

std::uint8_t unit_to_byte(float v)
{
    // 0.5 becomes 128, and 1.0 becomes 255.5, cut to 255.
    return truncate_saturating<std::uint8_t>(static_cast<double>(v) * 255 + 0.5, 0, 255);
}

// The pixel size comes from the DIB, so the derived pens share these movements unchanged. A DIB
// without rows leaves the pen with no pixel.
pen_rgb8::pen_rgb8(i_dib& dib) : m_dib(dib), m_bytes_per_pixel(dib.bits_per_pixel() / 8)
{
    go_to(0, 0);
}

pen_rgb8::~pen_rgb8()
{
    if (m_row >= 0)
        m_dib.release_row(m_row);
}

void pen_rgb8::go_to(std::int32_t x, std::int32_t y)
{
    const bool on_dib = y >= 0 && y < m_dib.height();
    // Taking the new row first keeps a mapped view in use when both rows lie in it; releasing
    // first could let it be recycled. If row_pointer throws, the pen still holds its old row.
    std::uint8_t* row = on_dib ? m_dib.row_pointer(y) : nullptr;
    if (m_row >= 0)
        m_dib.release_row(m_row);
    // -1 means that no row is held, so neither the next move nor the destructor releases one.
    m_row = on_dib ? y : -1;
    m_column = x;
    m_address = row ? row + static_cast<std::int64_t>(x) * m_bytes_per_pixel : nullptr;
}

void pen_rgb8::next()
{
    m_address += m_bytes_per_pixel;
    ++m_column;
}

void pen_rgb8::prev()
{
    m_address -= m_bytes_per_pixel;
    --m_column;
}

void pen_rgb8::row_down()
{
    // Past the last row the pen's row becomes -1, not the height, so row_up does not lead back;
    // move_to does.
    go_to(m_column, m_row + 1);
}

void pen_rgb8::row_up()
{
    go_to(m_column, m_row - 1);
}

void pen_rgb8::skip(std::int32_t n)
{
    // Since the column is unchanged, a later row movement starts from the column before the skip.
    m_address += static_cast<std::int64_t>(n) * m_bytes_per_pixel;
}

void pen_rgb8::rows_down(std::int32_t n)
{
    go_to(m_column, m_row + n);
}

void pen_rgb8::move_to(std::int32_t x, std::int32_t y)
{
    // Checked here because go_to accepts such a row and leaves a null address.
    if (y < 0 || y >= m_dib.height())
        throw std::invalid_argument("invalid argument move_to get: Y");
    go_to(x, y);
}

float4 pen_rgb8::get_float4() const
{
    return {m_address[2] / 255.0f, m_address[1] / 255.0f, m_address[0] / 255.0f, 1.0f};
}

byte4 pen_rgb8::get_byte4() const
{
    return {m_address[2], m_address[1], m_address[0], 255};
}

void pen_rgb8::set_float4(const float4& in)
{
    // Memory order is B, G, R, the reverse of the common form. The fourth value is dropped, as
    // these pixels have no alpha.
    m_address[0] = unit_to_byte(in[2]);
    m_address[1] = unit_to_byte(in[1]);
    m_address[2] = unit_to_byte(in[0]);
}

void pen_rgb8::set_byte4(const byte4& in)
{
    m_address[0] = in[2];
    m_address[1] = in[1];
    m_address[2] = in[0];
}

void pen_rgb8::set_from_pen(const i_pen& p)
{
    // The virtual set_byte4 lets pen_rgba8 inherit this and still store alpha. A float source is
    // rounded to bytes on the way.
    set_byte4(p.get_byte4());
}

float4 pen_rgba8::get_float4() const
{
    return {byte_to_unit[m_address[2]], byte_to_unit[m_address[1]], byte_to_unit[m_address[0]],
            byte_to_unit[m_address[3]]};
}

byte4 pen_rgba8::get_byte4() const
{
    return {m_address[2], m_address[1], m_address[0], m_address[3]};
}

void pen_rgba8::set_float4(const float4& in)
{
    pen_rgb8::set_float4(in);
    m_address[3] = unit_to_byte(in[3]);
}

void pen_rgba8::set_byte4(const byte4& in)
{
    pen_rgb8::set_byte4(in);
    m_address[3] = in[3];
}

float4 pen_rgba_f32::get_float4() const
{
    float f[4];
    // Copying bytes asks nothing of the address's alignment or of the type stored there.
    std::memcpy(f, m_address, sizeof f);
    return {f[2], f[1], f[0], f[3]};
}

byte4 pen_rgba_f32::get_byte4() const
{
    const float4 v = get_float4();
    // Values outside 0..1 saturate here, while the float accessors pass them through.
    return {unit_to_byte(v[0]), unit_to_byte(v[1]), unit_to_byte(v[2]), unit_to_byte(v[3])};
}

void pen_rgba_f32::set_float4(const float4& in)
{
    const float f[4] = {in[2], in[1], in[0], in[3]};
    std::memcpy(m_address, f, sizeof f);
}

void pen_rgba_f32::set_byte4(const byte4& in)
{
    set_float4({byte_to_unit[in[0]], byte_to_unit[in[1]], byte_to_unit[in[2]], byte_to_unit[in[3]]});
}

void pen_rgba_f32::set_from_pen(const i_pen& p)
{
    // Overrides the byte route of the base, which would cut a float source to 256 steps and to
    // 0..1.
    set_float4(p.get_float4());
}
}
