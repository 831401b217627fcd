// Where the rows of an image live: one zeroed memory block, or a temporary file mapped a few
// rows at a time.
#pragma once

#include "ml_temp_file.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace seamweave
{
class i_pixel_storage
{
public:
    virtual void init(std::int32_t width, std::int32_t height, std::int32_t bits) = 0;
    virtual std::int64_t stride() const = 0;
    virtual std::int32_t bits_per_pixel() const = 0;
    // The address of row y; file storage keeps the row mapped until release_row (y).
    virtual std::uint8_t* row_address(std::int32_t y) = 0;
    virtual void release_row(std::int32_t y) = 0;
    // The address of row 0 when all rows are one block, else null.
    virtual std::uint8_t* whole_image_address() = 0;
    virtual ~i_pixel_storage() = default;
};

// Bytes per row: width x bits / 8 raised to a multiple of 16, so rows stay 16-byte aligned.
std::int64_t row_stride(std::int32_t width, std::int32_t bits);

// A zeroed block of memory, counted in the RAM total while it lives.
class ram_block
{
public:
    explicit ram_block(std::uint64_t size);
    ~ram_block();
    ram_block(const ram_block&) = delete;
    ram_block& operator=(const ram_block&) = delete;

    std::uint8_t* address() const { return m_address; }
    std::uint64_t size() const { return m_size; }

private:
    std::uint8_t* m_address = nullptr;
    std::uint64_t m_size;
    bool m_mapped = false;
};

class ram_storage final : public i_pixel_storage
{
public:
    void init(std::int32_t width, std::int32_t height, std::int32_t bits) override;
    std::int64_t stride() const override { return m_stride; }
    std::int32_t bits_per_pixel() const override { return m_bits; }
    std::uint8_t* row_address(std::int32_t y) override { return m_base + y * m_stride; }
    void release_row(std::int32_t) override {}
    std::uint8_t* whole_image_address() override { return m_base; }

private:
    std::int64_t m_stride = 0;
    std::int32_t m_bits = 0;
    std::uint8_t* m_base = nullptr;
    std::shared_ptr<ram_block> m_block;
};

class file_storage final : public i_pixel_storage
{
public:
    // What a view record holds, for inspection.
    struct view_state
    {
        std::uint64_t offset;
        std::uint64_t size;
        std::int32_t use_count;
    };

    ~file_storage() override;
    void init(std::int32_t width, std::int32_t height, std::int32_t bits) override;
    std::int64_t stride() const override { return m_stride; }
    std::int32_t bits_per_pixel() const override { return m_bits; }
    std::uint8_t* row_address(std::int32_t y) override;
    void release_row(std::int32_t y) override;
    std::uint8_t* whole_image_address() override { return nullptr; }

    std::uint32_t rows_per_view() const;
    std::vector<view_state> views() const;
    const temp_file& file() const { return *m_file; }

private:
    struct view_record
    {
        std::int32_t use_count = 0;
        std::shared_ptr<file_view> view;
    };

    void map_rows(std::int32_t first, std::uint32_t count);
    void clear_rows_of(const view_record* record);

    std::int64_t m_stride = 0;
    std::int32_t m_height = 0;
    std::int32_t m_bits = 0;
    std::shared_ptr<temp_file> m_file;
    std::list<view_record> m_records;  // creation order; records with use count 0 are recycled
    std::vector<view_record*> m_row_records;
};

// A storage for width x height pixels of bits each, in memory while it fits, else in a
// temporary file. Throws std::bad_alloc when memory is refused and std::runtime_error when
// the file cannot be made.
std::shared_ptr<i_pixel_storage> alloc_pixel_storage(std::int32_t width, std::int32_t height, std::int32_t bits);
}
