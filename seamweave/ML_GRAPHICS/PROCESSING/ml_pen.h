// Pixel cursors: walk a DIB row by row and convert between its memory order and the two
// common forms, bytes {R, G, B, A} and floats {R, G, B, A} in 0..1.
#pragma once

#include <array>
#include <cstdint>

namespace seamweave
{
class i_dib;

using byte4 = std::array<std::uint8_t, 4>;
using float4 = std::array<float, 4>;

// Entry i is i x (1/255 as a float).
const std::array<float, 256>& byte_to_unit_table();

// v x 255 + 0.5 truncated toward zero, saturated to 0..255; NaN gives 0. Worked in double
// precision, so that a float just below a step is not rounded up onto it first.
std::uint8_t unit_to_byte(float v);

class i_pen
{
public:
    virtual void next() = 0;
    virtual void prev() = 0;
    virtual void row_down() = 0;
    virtual void row_up() = 0;
    // Moves the address n pixels right; the column stays.
    virtual void skip(std::int32_t n) = 0;
    virtual void rows_down(std::int32_t n) = 0;
    // Column x (not compared with the width) of row y, which must lie inside the DIB.
    virtual void move_to(std::int32_t x, std::int32_t y) = 0;
    virtual float4 get_float4() const = 0;
    virtual byte4 get_byte4() const = 0;
    virtual void set_float4(const float4& in) = 0;
    virtual void set_byte4(const byte4& in) = 0;
    virtual void set_from_pen(const i_pen& p) = 0;
    // The current pixel's address, to read or write whole rows in the DIB's memory order.
    virtual std::uint8_t* pointer() const = 0;
    virtual ~i_pen() = default;
};

// The movements, shared by all kinds, and the conversions of B, G, R bytes.
class pen_rgb8 : public i_pen
{
public:
    explicit pen_rgb8(i_dib& dib);
    ~pen_rgb8() override;
    pen_rgb8(const pen_rgb8&) = delete;
    pen_rgb8& operator=(const pen_rgb8&) = delete;

    void next() override;
    void prev() override;
    void row_down() override;
    void row_up() override;
    void skip(std::int32_t n) override;
    void rows_down(std::int32_t n) override;
    void move_to(std::int32_t x, std::int32_t y) override;
    float4 get_float4() const override;
    byte4 get_byte4() const override;
    void set_float4(const float4& in) override;
    void set_byte4(const byte4& in) override;
    void set_from_pen(const i_pen& p) override;
    std::uint8_t* pointer() const override { return m_address; }

    std::int32_t row() const { return m_row; }
    std::int32_t column() const { return m_column; }

protected:
    std::uint8_t* m_address = nullptr;

private:
    // Takes row y before letting go of the row held; a row outside the DIB leaves no pixel.
    void go_to(std::int32_t x, std::int32_t y);

    i_dib& m_dib;
    std::int32_t m_bytes_per_pixel;
    std::int32_t m_row = -1;
    std::int32_t m_column = 0;
};

// B, G, R, A bytes.
class pen_rgba8 final : public pen_rgb8
{
public:
    using pen_rgb8::pen_rgb8;

    float4 get_float4() const override;
    byte4 get_byte4() const override;
    void set_float4(const float4& in) override;
    void set_byte4(const byte4& in) override;
};

// B, G, R, A floats.
class pen_rgba_f32 final : public pen_rgb8
{
public:
    using pen_rgb8::pen_rgb8;

    float4 get_float4() const override;
    byte4 get_byte4() const override;
    void set_float4(const float4& in) override;
    void set_byte4(const byte4& in) override;
    void set_from_pen(const i_pen& p) override;
};
}
