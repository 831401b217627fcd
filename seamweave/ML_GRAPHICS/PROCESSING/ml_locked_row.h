// One row of a DIB held for direct byte access: file-backed rows stay mapped while held.
#pragma once

#include "ml_dib_man.h"

#include <cstdint>

namespace seamweave
{
class locked_row
{
public:
    locked_row(i_dib& dib, std::int32_t y) : m_dib(dib), m_y(y), m_address(dib.row_pointer(y)) {}
    ~locked_row() { m_dib.release_row(m_y); }
    locked_row(const locked_row&) = delete;
    locked_row& operator=(const locked_row&) = delete;

    std::uint8_t* bytes() const { return m_address; }
    template <typename Channel>
    Channel* as() const
    {
        return reinterpret_cast<Channel*>(m_address);
    }

private:
    i_dib& m_dib;
    std::int32_t m_y;
    std::uint8_t* m_address;
};
}
