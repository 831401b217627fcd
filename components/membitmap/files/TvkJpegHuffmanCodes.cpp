// The code of each symbol of a JPEG Huffman table, as a coder writes it.
#include "TvkJpegHuffmanCodes.h"

TvkJpegHuffmanCodes MakeJpegHuffmanCodes(const JHUFF_TBL& table)
{
    TvkJpegHuffmanCodes codes;
    unsigned code = 0;
    std::size_t symbol = 0;
    for (int length = 1; length <= 16; ++length, code <<= 1)
        for (int i = 0; i < table.bits[length] && symbol < std::size(table.huffval); ++i, ++code, ++symbol)
        {
            const UINT8 value = table.huffval[symbol];
            codes.code[value] = static_cast<std::uint16_t>(code);
            codes.length[value] = static_cast<std::uint8_t>(length);
        }
    return codes;
}
