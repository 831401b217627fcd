// Seamweave's images: DIBs of three pixel kinds over a pixel storage, shared by an intrusive
// count, the factory, the area descriptor and the colour-model check.
#include "ml_dib_man.h"

#include "ml_pen.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace seamweave
{
namespace
{
// Implements the images by kind: facts_of and pen_of map a dib_kind to its sizes and its pen type,
// and dib_of adds these to the storage and row handling of dib_base. A new DIB starts with no
// references; the dib_ptr put around it counts the first, and the release that brings the count to
// zero deletes it.
struct kind_facts
{
    std::int32_t bits;
    std::int32_t channels;
    std::int32_t type_code;
};

constexpr kind_facts facts_of(dib_kind kind)
{
    switch (kind)
    {
    case dib_kind::rgb8:
        return {24, 3, 2};
    case dib_kind::rgba8:
        return {32, 4, 3};
    case dib_kind::rgba_f32:
        return {128, 4, 5};
    }
    return {0, 0, 0};
}

template <dib_kind kind>
struct pen_of;
template <>
struct pen_of<dib_kind::rgb8>
{
    using type = pen_rgb8;
};
template <>
struct pen_of<dib_kind::rgba8>
{
    using type = pen_rgba8;
};
template <>
struct pen_of<dib_kind::rgba_f32>
{
    using type = pen_rgba_f32;
};
}

void i_dib::release_reference()
{
    // The count is a plain integer, so threads sharing a DIB must not take or drop references at
    // the same time.
    if (--m_references <= 0)
        destroy();
}

void dib_base::destroy()
{
    // Requires a DIB made with new, and nothing may touch its members afterwards.
    delete this;
}

// m_storage is declared first in the class and so is initialised before m_base and m_stride, which
// read from it; reordering the members would break this.
dib_base::dib_base(std::int32_t width, std::int32_t height, std::int32_t bits)
    : m_storage(alloc_pixel_storage(width, height, bits)),
      m_base(m_storage->whole_image_address()),
      m_stride(m_storage->stride()),
      m_width(width),
      m_height(height)
{
}

dib_ptr dib_base::clone()
{
    dib_ptr copy = create_same_kind(m_width, m_height);
    // Same kind on both sides: whole rows in memory order.
    const std::size_t row_bytes = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(bits_per_pixel() / 8);
    // Both rows are released before the next pair is fetched, so file-backed images need not stay
    // mapped whole.
    for (std::int32_t y = 0; y < m_height; ++y)
    {
        std::memcpy(copy->row_pointer(y), row_pointer(y), row_bytes);
        copy->release_row(y);
        release_row(y);
    }
    return copy;
}

template <dib_kind kind>
dib_of<kind>::dib_of(std::int32_t width, std::int32_t height) : dib_base(width, height, facts_of(kind).bits)
{
}

template <dib_kind kind>
dib_ptr dib_of<kind>::create_same_kind(std::int32_t width, std::int32_t height) const
{
    return dib_ptr(new dib_of<kind>(width, height));
}

template <dib_kind kind>
pen_handle dib_of<kind>::create_pen()
{
    return std::make_shared<typename pen_of<kind>::type>(*this);
}

template <dib_kind kind>
std::int32_t dib_of<kind>::channel_count() const
{
    return facts_of(kind).channels;
}

template <dib_kind kind>
std::int32_t dib_of<kind>::type_code() const
{
    return facts_of(kind).type_code;
}

// The member templates are defined only in this file, so other units link against these
// instantiations; a new kind needs a line here as well as entries in facts_of and pen_of.
template class dib_of<dib_kind::rgb8>;
template class dib_of<dib_kind::rgba8>;
template class dib_of<dib_kind::rgba_f32>;

dib_ptr create_dib(std::int32_t width, std::int32_t height, std::int32_t bits, bool force_rgb)
{
    if (bits == 24 || force_rgb)
        return dib_ptr(new dib_rgb8(width, height));
    if (bits == 32)
        return dib_ptr(new dib_rgba8(width, height));
    // 128 bits also ends here, so callers must be ready for an empty pointer.
    return dib_ptr();
}

dib_rect full_rect(const i_dib& dib)
{
    return {0, 0, dib.width() - 1, dib.height() - 1};
}

dib_area::dib_area(i_dib* dib_) : dib(dib_)
{
    if (dib == nullptr)
        throw std::runtime_error("DIB is NULL");
    width = dib->width();
    height = dib->height();
    stride = dib->stride();
    bytes_per_pixel = dib->bits_per_pixel() / 8;
    rect = full_rect(*dib);
}

void check_color_models(const i_dib& a, const i_dib& b)
{
    if (b.bits_per_pixel() < 24 || a.bits_per_pixel() < 24)
        throw std::runtime_error(std::string("Unsupported ColorModel") + dib_man_unit_path);
    if (a.bits_per_pixel() != b.bits_per_pixel())
        throw std::runtime_error(std::string("Diffrent ColorModels ") + dib_man_unit_path);
}
}
