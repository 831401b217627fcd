// The bitmap handle: sharing, brackets, assignment, size and format changes, size errors and moving images between records.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "SelfAssignment.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using namespace bitmaptest;
using linetest::kRGBA16;
using linetest::kRGBA32F;

void GiveProfile(TvkMemBitmap& bitmap, std::initializer_list<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t> data(bytes);
    bitmap.GetRecord().m_ICCProfile.SetData(data.data(), static_cast<std::int32_t>(data.size()));
}

// SetSize to new dimensions gives zeroed rows, as NewRowsReadZero shows, so a repeated request
// must return before it allocates. Profile and resolution survive as well, and the keep flag makes
// no difference.
TEST(MemBitmapHandle, UnchangedSizeAndFormatReturnAtOnce)
{
    TvkMemBitmap bitmap;
    const auto pixels = FillRandomly(bitmap, 6, 4, kRGBA16);
    GiveProfile(bitmap, {1, 2});
    bitmap.GetRecord().m_XResolution = 72;
    for (bool keep : {false, true})
    {
        bitmap.SetSizeAndFormat(6, 4, 4, vkpf16BitInt, keep);
        EXPECT_EQ(ReadPixels(bitmap), pixels);
        EXPECT_TRUE(bitmap.GetRecord().m_ICCProfile.HasData());
        EXPECT_EQ(bitmap.GetRecord().m_XResolution, 72);
    }
}

// The size guard rounds the row up to the sector size the manager reports now: the narrowest
// one-byte row whose rounded stride reaches 2^31 is refused, whatever that size.
TEST(MemBitmapHandle, SizeGuardRoundsRowsToTheSectorSizeInUse)
{
    // For 512-byte sectors the width is 2147483121: adding 31 gives 2^31 - 496, which rounds up to
    // 2^31. One pixel fewer would be cut to 2^31 - 512, a whole number of sectors, and still fit.
    for (std::int32_t sector : {512, 4096, 65536})
    {
        TestMemory memory(std::uint64_t{8} << 30, sector);
        TvkMemBitmap bitmap;
        const auto pixels = FillRandomly(bitmap, 5, 3, pf32bit);
        // Row bytes + 31, cut to 16, is 2^31 - sector + 16: one sector more once rounded up.
        const int width = static_cast<int>((std::int64_t{1} << 31) - sector - 15);
        EXPECT_EQ(MessageOf([&] { bitmap.SetSizeAndFormat(width, 1, 1, vkpf8BitInt, false); }), "位图尺寸太大")
            << sector;
        EXPECT_EQ(bitmap.GetWidth(), 5);
        EXPECT_EQ(ReadPixels(bitmap), pixels);
        ExpectIdle(bitmap);
    }
}

// Refused requests must fail before the record is touched: the old size, format and pixels are
// read back afterwards, with the keep flag tried both ways.
TEST(MemBitmapHandle, SizeErrorsLeaveTheBitmapUnchanged)
{
    const struct
    {
        int width, height, channels;
        TvkPixelDataType type;
        int tileWidth;
        // Worked limits: 134217727 x 16 + 31 = 2147483663 exceeds INT32_MAX, while 134217726 x 16
        // + 31 equals it exactly and fails later, when the row, cut to a multiple of 16, is
        // rounded up to whole sectors. The tiled case has 3 x 715827883 = 2147483649 lines.
        const char* message;
    } cases[] = {
        {-1, 5, 3, vkpf8BitInt, 0, "位图尺寸不能为负数!"},
        {5, -1, 4, vkpf32BitFloat, 0, "位图尺寸不能为负数!"},
        {INT_MIN, INT_MIN, 3, vkpf8BitInt, 0, "位图尺寸不能为负数!"},
        {134217727, 1, 4, vkpf32BitFloat, 0, "位图尺寸太大"},  // 16 bytes a pixel: row bytes + 31 > INT32_MAX
        {715827884, 1, 3, vkpf8BitInt, 0, "位图尺寸太大"},
        {INT_MAX, 1, 1, vkpf8BitInt, 0, "位图尺寸太大"},
        {3, 715827883, 1, vkpf8BitInt, 1, "位图尺寸太大"},      // 3 tile columns: lines > INT32_MAX
        // Row bytes + 31 fit, but the stride rounded up to whole sectors (512 bytes or more) is 2^31.
        {134217726, 1, 4, vkpf32BitFloat, 0, "位图尺寸太大"},
        {2147483616, 1, 1, vkpf8BitInt, 0, "位图尺寸太大"},
        {715827800, 1, 3, vkpf8BitInt, 0, "位图尺寸太大"},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        bitmap.SetTileWidth(c.tileWidth);
        const auto pixels = FillRandomly(bitmap, 5, 3, pf32bit);
        for (bool keep : {false, true})
        {
            EXPECT_EQ(MessageOf([&] { bitmap.SetSizeAndFormat(c.width, c.height, c.channels, c.type, keep); }),
                      c.message)
                << c.width << " x " << c.height;
            EXPECT_EQ(bitmap.GetWidth(), 5);
            EXPECT_EQ(bitmap.GetHeight(), 3);
            EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
            EXPECT_EQ(ReadPixels(bitmap), pixels);
            ExpectIdle(bitmap);
        }
    }
}

// Height and format are recorded even when the width is zero, yet no row is stored: IsEmpty holds
// in spite of the height of 10.
TEST(MemBitmapHandle, ZeroSideLeavesNoRows)
{
    TvkMemBitmap bitmap;
    FillRandomly(bitmap, 4, 4, pf24bit);
    bitmap.SetSizeAndFormat(0, 10, 4, vkpf8BitInt, true);
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetHeight(), 10);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(ArrayOf(bitmap).GetNumRows(), 0);
    // Every row loop runs over no rows.
    TvkMemBitmap copy;
    copy.CopyPixelsFrom(&bitmap);
    bitmap.Clear();
    bitmap.FillColour(255);
    EXPECT_EQ(copy.GetHeight(), 10);
    ExpectIdle(bitmap);
}

TEST(MemBitmapHandle, NewRowsReadZero)
{
    TvkMemBitmap bitmap;
    // Random content first, so the zeros read later cannot be left over from an already blank
    // image. SetSize keeps the 16-byte format and SetPixelFormat keeps the 9 x 6 size.
    FillRandomly(bitmap, 7, 5, kRGBA32F);
    bitmap.SetSize(9, 6);
    EXPECT_EQ(ReadPixels(bitmap), std::vector<std::uint8_t>(9 * 6 * 16, 0));
    bitmap.SetPixelFormat(1, vkpf8BitInt);
    EXPECT_EQ(ReadPixels(bitmap), std::vector<std::uint8_t>(9 * 6, 0));
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 2);
}

// Size and pixels live in a record that the copied handle shares, while brackets are counted per
// handle. Writing through one handle therefore leaves the other's access count at 0.
TEST(MemBitmapHandle, CopiesShareTheImage)
{
    TvkMemBitmap writer;
    writer.SetSize(4, 3);
    TvkMemBitmap reader = writer;
    EXPECT_EQ(reader.m_Progress, nullptr);
    writer.BeginWrite();
    writer.KeepLineMapped(2);
    // Byte 5 of a 24-bit line is channel 2 of pixel 1, since 5 = 1 x 3 + 2; the other handle reads
    // it as blue 77.
    writer.GetLine(2)[5] = 77;
    EXPECT_EQ(reader.GetAccessCount(), 0);
    writer.EndWrite();
    EXPECT_EQ(PixelAt(reader, 1, 2), (std::vector<std::uint8_t>{0, 0, 77}));
    EXPECT_FALSE(reader != writer);
    // A size change through one handle is seen through every other.
    writer.SetSize(8, 8);
    EXPECT_EQ(reader.GetWidth(), 8);
}

TEST(MemBitmapHandle, AssignmentWithOpenBracketsFailsAndChangesNothing)
{
    TvkMemBitmap a, b;
    FillRandomly(a, 3, 3, pf24bit);
    b.SetSize(2, 2);
    a.BeginRead();
    a.GetLine(1);
    // Assigning switches the handle to another record, which would strand the open bracket and its
    // mapped chunk on the old one. The check comes before any change, so count and mapping stay at
    // 1 and EndRead still works.
    const std::string message = MessageOf([&] { a = b; });
    EXPECT_NE(message.find("m_AccessCount == 0"), std::string::npos) << message;
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a.GetAccessCount(), 1);
    EXPECT_EQ(MappedChunks(a), 1);
    a.EndRead();
    ExpectIdle(a);
    // Handles of one record, and the handle itself, assign without effect.
    TvkMemBitmap shared(a);
    a.BeginWrite();
    // No record is switched here, so the assignment is allowed with the bracket open and must
    // leave its count alone.
    a = shared;
    AssignToItself(a);
    EXPECT_EQ(a.GetAccessCount(), 1);
    a.EndWrite();
    a = b;
    EXPECT_FALSE(a != b);
}

TEST(MemBitmapHandle, DestructionClosesOpenBrackets)
{
    TvkMemBitmap survivor;
    survivor.SetSize(5, 5);
    {
        TvkMemBitmap leaving(survivor);
        leaving.BeginWrite();
        leaving.GetLine(1);
        leaving.BeginRead();
        leaving.GetLine(2);
    }
    ExpectIdle(survivor);
    EXPECT_TRUE(ArrayOf(survivor).IsRowDirty(1));
    EXPECT_FALSE(ArrayOf(survivor).IsRowDirty(2));
}

TEST(MemBitmapHandle, TakeOverMovesTheImageAndEmptiesTheOtherRecord)
{
    TvkMemBitmap target, witness;
    FillRandomly(target, 2, 2, pf24bit);
    witness = target;
    TvkMemBitmap source;
    source.SetTileWidth(4);
    const auto pixels = FillRandomly(source, 9, 5, kRGBA16, 3);
    GiveProfile(source, {7, 7, 7});
    source.GetRecord().m_JpegQuality = 50;
    TvkMemBitmap third(source);
    // The image moves between records instead of the handle being pointed at another one, so the
    // witness sees it without being named in the call, and the third handle sees its record
    // emptied.
    target.TakeOver(source);
    for (TvkMemBitmap* handle : {&target, &witness})
    {
        EXPECT_EQ(handle->GetWidth(), 9);
        EXPECT_EQ(handle->GetHeight(), 5);
        EXPECT_EQ(handle->GetPixelFormat(), kRGBA16);
        EXPECT_EQ(handle->GetActualTileWidth(), 4);
        EXPECT_EQ(handle->GetRecord().m_JpegQuality, 50);
        EXPECT_EQ(handle->GetRecord().m_ICCProfile.GetSize(), 3);
    }
    EXPECT_EQ(ReadPixels(witness), pixels);
    for (TvkMemBitmap* handle : {&source, &third})
    {
        // Format, tiling and JPEG quality stay with the emptied record; size, pixels and profile
        // leave it.
        EXPECT_TRUE(handle->IsEmpty());
        EXPECT_EQ(handle->GetWidth(), 0);
        EXPECT_EQ(handle->GetHeight(), 0);
        EXPECT_EQ(handle->GetPixelFormat(), kRGBA16);
        EXPECT_FALSE(handle->GetRecord().m_ICCProfile.HasData());
        EXPECT_TRUE(handle->IsTiled());
        EXPECT_EQ(handle->GetRecord().m_JpegQuality, 50);
    }
    ExpectIdle(target);
    ExpectIdle(source);
}

TEST(MemBitmapHandle, TakeOverFromTheSameRecordDoesNothing)
{
    TvkMemBitmap bitmap;
    const auto pixels = FillRandomly(bitmap, 4, 4, pf32bit);
    TvkMemBitmap shared(bitmap);
    // Moving an image onto its own record and then emptying the source would destroy it, so both a
    // sharing handle and the handle itself are tried.
    bitmap.TakeOver(shared);
    bitmap.TakeOver(bitmap, false);
    EXPECT_EQ(ReadPixels(shared), pixels);
    EXPECT_EQ(shared.GetWidth(), 4);
}

// Five and zero channels, the unknown sample type and a negative tile width are refused with some
// message, whose wording is left open. The bitmap keeps its default 24-bit format and stays empty.
TEST(MemBitmapHandle, InvalidFormatsAndTileWidthsAreRefused)
{
    TvkMemBitmap bitmap;
    EXPECT_NE(MessageOf([&] { bitmap.SetSizeAndFormat(2, 2, 5, vkpf8BitInt, false); }), "");
    EXPECT_NE(MessageOf([&] { bitmap.SetSizeAndFormat(2, 2, 0, vkpf8BitInt, false); }), "");
    EXPECT_NE(MessageOf([&] { bitmap.SetSizeAndFormat(2, 2, 3, vkpfUnknown, false); }), "");
    EXPECT_NE(MessageOf([&] { bitmap.SetTileWidth(-4); }), "");
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    EXPECT_TRUE(bitmap.IsEmpty());
}
}

namespace
{
using namespace bitmaptest;

TEST(MemBitmapHandle, LayOutLinesSizesTheRowsOfTheCurrentFormat)
{
    TvkMemBitmap bitmap;
    bitmap.SetTileWidth(3);
    bitmap.BeginWrite();
    bitmap.AllocateRows(7, 5);
    EXPECT_EQ(MessageOf([&] { bitmap.LayOutLines(-2, 5); }), "位图尺寸不能为负数!");
    bitmap.EndWrite();
    EXPECT_EQ(bitmap.GetWidth(), 7);
    EXPECT_EQ(bitmap.GetHeight(), 5);
    // Width 7 in tiles of 3 needs three tile columns, so 5 rows become 15 lines. The last column
    // holds one pixel, but its lines have the full width: 3 pixels x 3 bytes.
    EXPECT_EQ(ArrayOf(bitmap).GetNumRows(), 5 * 3);
    EXPECT_EQ(ArrayOf(bitmap).GetRowBytes(), 3 * 3);
}
}
