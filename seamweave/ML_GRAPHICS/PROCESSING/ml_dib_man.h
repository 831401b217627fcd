// Seamweave's images: DIBs of three pixel kinds over a pixel storage, shared by an intrusive
// count, the factory, the area descriptor and the colour-model check.
#pragma once

#include "ml_dib_rect.h"
#include "ml_pixel_storage.h"

#include <cstdint>
#include <memory>

namespace seamweave
{
class i_pen;
class dib_ptr;
using pen_handle = std::shared_ptr<i_pen>;

// The unit path that the colour-model messages carry.
inline constexpr const char* dib_man_unit_path = "..\\ML_GRAPHICS\\PROCESSING\\ml_dib_man";

class i_dib
{
public:
    virtual ~i_dib() = default;
    // A new, all-zero DIB of this kind.
    virtual dib_ptr create_same_kind(std::int32_t width, std::int32_t height) const = 0;
    virtual dib_ptr clone() = 0;
    virtual void destroy() = 0;
    // The address of row 0 when all rows are one block, else null.
    virtual std::uint8_t* whole_image_address() = 0;
    // The address of row y; file-backed rows stay mapped until release_row (y).
    virtual std::uint8_t* row_pointer(std::int32_t y) = 0;
    virtual void release_row(std::int32_t y) = 0;
    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    virtual std::int64_t stride() const = 0;
    virtual std::int32_t bits_per_pixel() const = 0;
    // A pen standing at (0, 0).
    virtual pen_handle create_pen() = 0;
    virtual std::int32_t channel_count() const = 0;
    virtual std::int32_t type_code() const = 0;

    void add_reference() { ++m_references; }
    // Destroys the DIB when the last reference goes.
    void release_reference();

private:
    std::int32_t m_references = 0;
};

// Counts one reference to a DIB while it holds it.
class dib_ptr
{
public:
    dib_ptr() = default;
    explicit dib_ptr(i_dib* dib) : m_dib(dib)
    {
        if (m_dib)
            m_dib->add_reference();
    }
    dib_ptr(const dib_ptr& other) : dib_ptr(other.m_dib) {}
    dib_ptr(dib_ptr&& other) noexcept : m_dib(other.m_dib) { other.m_dib = nullptr; }
    ~dib_ptr()
    {
        if (m_dib)
            m_dib->release_reference();
    }
    // The new DIB is taken before the old one is let go, so assigning a DIB to itself keeps it.
    dib_ptr& operator=(const dib_ptr& other)
    {
        dib_ptr taken(other);
        std::swap(m_dib, taken.m_dib);
        return *this;
    }
    dib_ptr& operator=(dib_ptr&& other) noexcept
    {
        std::swap(m_dib, other.m_dib);
        return *this;
    }

    i_dib* get() const { return m_dib; }
    i_dib* operator->() const { return m_dib; }
    i_dib& operator*() const { return *m_dib; }
    explicit operator bool() const { return m_dib != nullptr; }

private:
    i_dib* m_dib = nullptr;
};

// What the kinds share: the storage, the size, and row addresses of memory blocks computed
// here without asking the storage.
class dib_base : public i_dib
{
public:
    dib_base(std::int32_t width, std::int32_t height, std::int32_t bits);

    dib_ptr clone() override;
    void destroy() override;
    std::uint8_t* whole_image_address() override { return m_base; }
    std::uint8_t* row_pointer(std::int32_t y) override
    {
        return m_base ? m_base + y * m_stride : m_storage->row_address(y);
    }
    void release_row(std::int32_t y) override
    {
        if (!m_base)
            m_storage->release_row(y);
    }
    std::int32_t width() const override { return m_width; }
    std::int32_t height() const override { return m_height; }
    std::int64_t stride() const override { return m_stride; }
    std::int32_t bits_per_pixel() const override { return m_storage->bits_per_pixel(); }

private:
    std::shared_ptr<i_pixel_storage> m_storage;
    std::uint8_t* m_base;
    std::int64_t m_stride;
    std::int32_t m_width;
    std::int32_t m_height;
};

// The three kinds: memory order B, G, R (24 bits), B, G, R, A (32 bits), and four floats
// B, G, R, A (128 bits).
enum class dib_kind
{
    rgb8,
    rgba8,
    rgba_f32
};

template <dib_kind kind>
class dib_of final : public dib_base
{
public:
    dib_of(std::int32_t width, std::int32_t height);

    dib_ptr create_same_kind(std::int32_t width, std::int32_t height) const override;
    pen_handle create_pen() override;
    std::int32_t channel_count() const override;
    std::int32_t type_code() const override;
};

using dib_rgb8 = dib_of<dib_kind::rgb8>;
using dib_rgba8 = dib_of<dib_kind::rgba8>;
using dib_rgba_f32 = dib_of<dib_kind::rgba_f32>;

// 24 bits, or any bits with force_rgb: a dib_rgb8; 32 bits: a dib_rgba8; otherwise none.
dib_ptr create_dib(std::int32_t width, std::int32_t height, std::int32_t bits, bool force_rgb);

// {0, 0, width - 1, height - 1}.
dib_rect full_rect(const i_dib& dib);

// What code walking a DIB needs at hand.
struct dib_area
{
    explicit dib_area(i_dib* dib);

    i_dib* dib;
    std::int32_t width;
    std::int32_t height;
    std::int64_t stride;
    std::int32_t bytes_per_pixel;
    dib_rect rect;
};

// Fails unless both DIBs have at least 24 bits per pixel and the same number of them.
void check_color_models(const i_dib& a, const i_dib& b);
}
