// Image model: DIB kinds and handles, pens and their conversions, rectangles, the checks.
#include "ml_dib_man.h"
#include "ml_pen.h"

#include "SeamweaveTestSupport.h"
#include "SelfAssignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>

namespace
{
using namespace seamweave;

TEST(image_model, EdgeCases)
{
    // Rows run from 0 to 4 in this image, so Y = 5 is the first row past the end and the smallest
    // value move_to has to refuse.
    dib_ptr rgba = create_dib(7, 5, 32, false);
    pen_handle pen = rgba->create_pen();
    try
    {
        pen->move_to(0, 5);
        ADD_FAILURE() << "no failure";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "invalid argument move_to get: Y");
    }
    EXPECT_THROW(pen->move_to(0, -1), std::invalid_argument);
    // The column is not checked the way the row is: X = 12 lies beyond the width of 7, yet the
    // call succeeds and the pen reports column 12. Code that moves a pen must therefore keep X in
    // range itself before it touches a pixel.
    pen->move_to(7 + 5, 0);
    EXPECT_EQ(dynamic_cast<pen_rgb8&>(*pen).column(), 12);
    EXPECT_EQ(dynamic_cast<pen_rgb8&>(*pen).row(), 0);

    dib_ptr floats(new dib_rgba_f32(3, 2));
    pen_handle float_pen = floats->create_pen();
    // Floats are clamped and rounded when they are read as bytes: 1.2 becomes 255, -0.1 becomes 0,
    // and 0.5 x 255 = 127.5 rounds up to 128.
    float_pen->set_float4({1.2f, -0.1f, 0.5f, 1.0f});
    EXPECT_EQ(float_pen->get_byte4(), (byte4{255, 0, 128, 255}));
    float_pen->set_byte4({255, 128, 0, 255});
    EXPECT_EQ(float_pen->get_float4(), (float4{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
    EXPECT_EQ(float_pen->get_byte4(), (byte4{255, 128, 0, 255}));

    dib_ptr other = create_dib(1, 1, 32, false);
    pen_handle other_pen = other->create_pen();
    // Byte to float to byte must lose nothing for each of the 256 values. The second channel runs
    // backwards and alpha at half speed, so swapped channels show up: v = 200 writes {200, 55,
    // 200, 100}.
    for (int v = 0; v < 256; ++v)
    {
        const auto b = static_cast<std::uint8_t>(v);
        // The pen still stands at column 12 from the check above, so it has to return to a real
        // pixel before the first write.
        pen->move_to(0, 0);
        pen->set_byte4({b, static_cast<std::uint8_t>(255 - v), b, static_cast<std::uint8_t>(v / 2)});
        other_pen->set_float4(pen->get_float4());
        EXPECT_EQ(other_pen->get_byte4(), pen->get_byte4()) << v;
    }

    // Rectangles include their right and bottom edges, so 0..9 and 10..19 touch without sharing a
    // pixel. The temporary that receives the result lives until the end of the full expression,
    // long enough for the call to write to it.
    EXPECT_FALSE(intersect({0, 0, 9, 9}, {10, 0, 19, 9}, *std::make_unique<dib_rect>()));
    // With inclusive edges, pixel (9, 9) belongs to both rectangles, and the result is one pixel
    // rather than nothing.
    EXPECT_EQ(intersection({0, 0, 9, 9}, {9, 9, 20, 20}), (dib_rect{9, 9, 9, 9}));

    try
    {
        // Both images have four channels but store them differently, bytes against floats, and
        // that is enough to be refused. The message text is compared literally, spelling included.
        check_color_models(*rgba, *floats);
        ADD_FAILURE() << "no failure";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Diffrent ColorModels ..\\ML_GRAPHICS\\PROCESSING\\ml_dib_man");
    }
    // A 7x5 image passes against a 1x1 one, so the check looks at the colour model and leaves the
    // size alone.
    EXPECT_NO_THROW(check_color_models(*rgba, *other));
}

// Counts destructions, to see when a handle lets go.
class counted_dib final : public dib_base
{
public:
    explicit counted_dib(int& destroyed) : dib_base(1, 1, 32), m_destroyed(destroyed) {}
    ~counted_dib() override { ++m_destroyed; }
    // These overrides exist to make the class concrete. The handles they return are empty and must
    // not be dereferenced.
    dib_ptr create_same_kind(std::int32_t, std::int32_t) const override { return dib_ptr(); }
    pen_handle create_pen() override { return pen_handle(); }
    std::int32_t channel_count() const override { return 4; }
    std::int32_t type_code() const override { return 3; }

private:
    // Held by reference, so the counter has to outlive the last handle to the object. The test
    // below declares its counters before the handles that use them.
    int& m_destroyed;
};

TEST(dib_ptr, CountsReferencesAndDestroysAtZero)
{
    int destroyed = 0;
    {
        dib_ptr a(new counted_dib(destroyed));
        dib_ptr b = a;
        // Self-assignment must leave the count balanced. If it released one reference too many,
        // dropping b on the next line would already destroy the object while a still refers to it.
        AssignToItself(a);
        b = dib_ptr();
        EXPECT_EQ(destroyed, 0);
        // Moving hands over the reference without changing the count: a ends up empty and the
        // object stays alive through c.
        dib_ptr c(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(destroyed, 0);
    }
    // Leaving the block destroys c, the last owner. The emptied a and b must not release anything
    // again, so the count is exactly one.
    EXPECT_EQ(destroyed, 1);
    int replaced = 0;
    dib_ptr d(new counted_dib(replaced));
    // Overwriting the last handle destroys the old object at once, not when d goes out of scope.
    // The new object reports to the other counter, so the two destructions cannot be confused.
    d = dib_ptr(new counted_dib(destroyed));
    EXPECT_EQ(replaced, 1);
}

TEST(image_model, FactoryKinds)
{
    struct factory_case
    {
        std::int32_t bits;
        bool force_rgb;
        std::int32_t type_code;  // 0: no DIB
        std::int32_t channels;
        std::int32_t bits_per_pixel;
    };
    // The flag overrides the requested depth: 32 bits with it gives the three-channel, 24-bit
    // kind, and so does 16 bits, which without it gives no image. The four-channel float kind does
    // not come from this factory either, so 128 bits yields nothing.
    const factory_case cases[] = {{24, false, 2, 3, 24}, {32, false, 3, 4, 32}, {32, true, 2, 3, 24},
                                  {16, true, 2, 3, 24},  {16, false, 0, 0, 0}, {128, false, 0, 0, 0}};
    for (const factory_case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        const dib_ptr dib = create_dib(5, 3, c.bits, c.force_rgb);
        if (c.type_code == 0)
        {
            // An unsupported depth is reported by an empty handle, not an exception, so callers
            // have to test the result before using it.
            EXPECT_FALSE(dib);
            continue;
        }
        ASSERT_TRUE(dib);
        EXPECT_EQ(dib->type_code(), c.type_code);
        EXPECT_EQ(dib->channel_count(), c.channels);
        EXPECT_EQ(dib->bits_per_pixel(), c.bits_per_pixel);
        // The kind is carried over while the size comes from the arguments: from a 5x3 image this
        // makes a 9x2 one of the same type.
        const dib_ptr same = dib->create_same_kind(9, 2);
        EXPECT_EQ(same->type_code(), c.type_code);
        EXPECT_EQ(same->width(), 9);
        EXPECT_EQ(same->height(), 2);
    }
    const dib_ptr floats(new dib_rgba_f32(3, 3));
    EXPECT_EQ(floats->create_same_kind(1, 1)->type_code(), 5);
    // Three pixels of 16 bytes make 48, already a multiple of 16, so no padding is added.
    EXPECT_EQ(floats->stride(), 48);

    try
    {
        dib_area area(nullptr);
        ADD_FAILURE() << "no failure";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "DIB is NULL");
    }
    const dib_area area(floats.get());
    // Four floats per pixel take 16 bytes, and the inclusive rectangle of a 3x3 image ends at 2,
    // not 3.
    EXPECT_EQ(area.bytes_per_pixel, 16);
    EXPECT_EQ(area.rect, (dib_rect{0, 0, 2, 2}));
}

// Values a pen meets from outside arithmetic, and the byte each stores as.
struct conversion_case
{
    float value;
    std::uint8_t byte;
};

TEST(pen, EveryKindConvertsOddValuesSafely)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN has to be caught explicitly, because comparisons with it are false and converting it to
    // an integer is undefined in C++. The huge and infinite values must be clamped before the
    // conversion for the same reason.
    const conversion_case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                                     {inf, 255},
                                     {-inf, 0},
                                     {1e30f, 255},
                                     {-1e30f, 0},
                                     {0.5f, 128},
                                     {1.2f, 255},
                                     {-0.1f, 0}};
    const dib_ptr dibs[] = {create_dib(3, 2, 24, false), create_dib(3, 2, 32, false), dib_ptr(new dib_rgba_f32(3, 2))};
    for (const dib_ptr& dib : dibs)
    {
        const bool has_alpha = dib->channel_count() == 4;
        const bool is_float = dib->type_code() == 5;
        pen_handle pen = dib->create_pen();
        for (const conversion_case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "type " << dib->type_code() << " value " << c.value);
            pen->set_float4({c.value, c.value, c.value, c.value});
            // A three-channel image has nowhere to keep alpha, so whatever is written there reads
            // back as opaque.
            const std::uint8_t alpha = has_alpha ? c.byte : 255;
            EXPECT_EQ(pen->get_byte4(), (byte4{c.byte, c.byte, c.byte, alpha}));
            const float4 back = pen->get_float4();
            // Float storage keeps the value unclamped and narrows it only for byte reads: 1.2
            // comes back as 1.2 although its byte is 255. Byte storage returns what the byte
            // stands for, so 0.5 comes back as 128 / 255, about 0.502.
            const float expected = is_float ? c.value : c.byte / 255.0f;
            for (int channel = 0; channel < 4; ++channel)
            {
                const float want = channel == 3 && !has_alpha ? 1.0f : expected;
                const float got = back[static_cast<std::size_t>(channel)];
                // NaN compares unequal even to itself, so an equality check would fail on a
                // correct result. Float storage and alpha must match exactly, while byte colours
                // get a tolerance for the last bits of the conversion.
                if (std::isnan(want))
                    EXPECT_TRUE(std::isnan(got));
                else if (is_float || channel == 3)
                    EXPECT_EQ(got, want);
                else
                    EXPECT_NEAR(got, want, 1e-6f);
            }
            pen->set_byte4({c.byte, 7, 200, 9});
            EXPECT_EQ(pen->get_byte4(), (byte4{c.byte, 7, 200, static_cast<std::uint8_t>(has_alpha ? 9 : 255)}));
        }
    }
}

TEST(pen, ByteToUnitTableIsIndexTimesOneOver255)
{
    const float unit = 1.0f / 255.0f;
    // The comparison is exact on purpose: multiplying by the rounded reciprocal can differ in the
    // last bit from dividing by 255, so filling the table by division could fail here.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(byte_to_unit_table()[static_cast<std::size_t>(i)], static_cast<float>(i) * unit);
}

TEST(pen, RowMovesKeepTheColumnAndLeaveNoPixelOutside)
{
    const dib_ptr dib = create_dib(4, 3, 32, false);
    pen_handle pen = dib->create_pen();
    auto& cursor = dynamic_cast<pen_rgb8&>(*pen);
    pen->move_to(2, 0);
    pen->row_down();
    // Column 2 at 4 bytes per pixel is 8 bytes into the row, so moving down keeps the horizontal
    // offset.
    EXPECT_EQ(pen->pointer(), dib->row_pointer(1) + 8);
    pen->rows_down(1);
    EXPECT_EQ(cursor.row(), 2);
    pen->row_up();
    EXPECT_EQ(pen->pointer(), dib->row_pointer(1) + 8);
    pen->next();
    // next takes the pen to column 3, byte 12, and skip(-2) takes the pointer back to byte 4. The
    // reported column stays at 3, so after a skip the pointer tells where the pen is, not
    // column().
    pen->skip(-2);
    EXPECT_EQ(cursor.column(), 3);
    EXPECT_EQ(pen->pointer(), dib->row_pointer(1) + 4);
    pen->prev();
    EXPECT_EQ(pen->pointer(), dib->row_pointer(1));
    // Row 1 - 5 would be -4, but the row stops at -1, just outside the image, and the pointer
    // becomes null so that no stale pixel stays reachable.
    pen->rows_down(-5);
    EXPECT_EQ(pen->pointer(), nullptr);
    EXPECT_EQ(cursor.row(), -1);
}

struct rect_case
{
    const char* name;
    dib_rect a;
    dib_rect b;
    // The smallest rectangle that covers both, including any gap between them.
    dib_rect united;
    bool meet;
    // Expected from intersection, which returns empty_rect when the two do not meet.
    dib_rect common;
    // Tested in one direction, a within b. Equal rectangles count as inside.
    bool a_inside_b;
};

TEST(dib_rect, Operations)
{
    const rect_case cases[] = {
        {"Apart", {0, 0, 9, 9}, {10, 0, 19, 9}, {0, 0, 19, 9}, false, empty_rect, false},
        {"Corner", {0, 0, 9, 9}, {9, 9, 20, 20}, {0, 0, 20, 20}, true, {9, 9, 9, 9}, false},
        {"Inside", {2, 3, 4, 5}, {0, 0, 9, 9}, {0, 0, 9, 9}, true, {2, 3, 4, 5}, true},
        {"Same", {-5, -5, 5, 5}, {-5, -5, 5, 5}, {-5, -5, 5, 5}, true, {-5, -5, 5, 5}, true},
        {"Crossing", {0, 4, 10, 6}, {4, 0, 6, 10}, {0, 0, 10, 10}, true, {4, 4, 6, 6}, false},
        {"BelowOnly", {0, 0, 9, 9}, {0, 10, 9, 19}, {0, 0, 9, 19}, false, empty_rect, false},
    };
    for (const rect_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dib_rect united = c.a;
        unite(united, c.b);
        EXPECT_EQ(united, c.united);
        // A marker value that no case produces: intersect must leave its output untouched when it
        // returns false, unlike intersection, which reports the same outcome as empty_rect.
        dib_rect common{100, 100, 100, 100};
        EXPECT_EQ(intersect(c.a, c.b, common), c.meet);
        EXPECT_EQ(common, c.meet ? c.common : (dib_rect{100, 100, 100, 100}));
        EXPECT_EQ(intersection(c.a, c.b), c.common);
        EXPECT_EQ(inside(c.a, c.b), c.a_inside_b);
    }
    EXPECT_TRUE(empty_rect.empty());
    // With inclusive edges this is the single pixel (0, 0), so a zeroed rectangle is not an empty
    // one.
    EXPECT_FALSE((dib_rect{0, 0, 0, 0}).empty());
    // Width is right - left + 1, here 6 - 2 + 1 = 5, and height likewise 4 - 3 + 1 = 2.
    EXPECT_EQ((dib_rect{2, 3, 6, 4}).width(), 5);
    EXPECT_EQ((dib_rect{2, 3, 6, 4}).height(), 2);
}

// Fills a DIB through a pen with the same random pixels, whatever its storage.
void fill_random(i_dib& dib, unsigned start_value)
{
    std::mt19937 random(start_value);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    pen_handle pen = dib.create_pen();
    for (std::int32_t y = 0; y < dib.height(); ++y)
    {
        pen->move_to(0, y);
        // A braced list is evaluated left to right, so the four draws land in the same channels
        // for each storage. Function arguments would give no such guarantee. Alpha is drawn even
        // for three channels.
        for (std::int32_t x = 0; x < dib.width(); ++x, pen->next())
            pen->set_float4({unit(random), unit(random), unit(random), unit(random)});
    }
}

TEST(image_model, SamePixelsInMemoryAndFileStorage)
{
    for (const std::int32_t bits : {24, 32, 128})
    {
        SCOPED_TRACE(bits);
        const std::int32_t width = 1001;
        const std::int32_t height = 37;
        const auto make = [&] {
            // The factory makes no 128-bit images, so the float kind is constructed directly.
            return bits == 128 ? dib_ptr(new dib_rgba_f32(width, height)) : create_dib(width, height, bits, false);
        };
        const dib_ptr in_memory = make();
        dib_ptr in_file;
        {
            // Forcing lasts for this block, so it covers the creation of in_file but not the clone
            // made further down.
            seamweave_test::scoped_file_storage forced;
            in_file = make();
        }
        // A null whole-image address marks file storage. Without these two checks the comparison
        // could pass while both images sat in memory.
        ASSERT_NE(in_memory->whole_image_address(), nullptr);
        ASSERT_EQ(in_file->whole_image_address(), nullptr);
        fill_random(*in_memory, 17);
        fill_random(*in_file, 17);
        const dib_ptr copy = in_file->clone();
        pen_handle a = in_memory->create_pen();
        pen_handle b = copy->create_pen();
        // Rows are compared through pens because a file image has no single address. The length is
        // that of the pixels: at 24 bits 3003 bytes of a 3008-byte stride, which leaves the
        // padding out.
        for (std::int32_t y = 0; y < height; ++y, a->row_down(), b->row_down())
            ASSERT_EQ(std::memcmp(a->pointer(), b->pointer(), static_cast<std::size_t>(width * bits / 8)), 0) << y;
    }
}
}

namespace
{
// Several pens jumping between rows in random order, so that views are recycled while other
// rows stay held, must see what one pen wrote row by row; a file DIB against a memory one.
TEST(image_model, RandomRowOrderWithHeldPensInFileStorage)
{
    const std::int32_t width = 333;  // a stride that no page size divides
    const std::int32_t height = 203;
    const dib_ptr in_memory = create_dib(width, height, 32, false);
    dib_ptr in_file;
    {
        seamweave_test::scoped_file_storage forced;
        in_file = create_dib(width, height, 32, false);
    }
    ASSERT_EQ(in_file->whole_image_address(), nullptr);
    std::mt19937 random(5);
    std::vector<pen_handle> memory_pens;
    std::vector<pen_handle> file_pens;
    // Pens are paired by index and make the same moves, so any difference comes from the storage.
    for (int i = 0; i < 4; ++i)
    {
        memory_pens.push_back(in_memory->create_pen());
        file_pens.push_back(in_file->create_pen());
    }
    for (int step = 0; step < 3000; ++step)
    {
        const std::size_t which = random() % memory_pens.size();
        const std::int32_t y = static_cast<std::int32_t>(random() % static_cast<unsigned>(height));
        const std::int32_t x = static_cast<std::int32_t>(random() % static_cast<unsigned>(width));
        memory_pens[which]->move_to(x, y);
        file_pens[which]->move_to(x, y);
        // Reading before writing makes a pen show what other pens left in that pixel, possibly
        // through a different view. Pixels not yet written must agree too.
        ASSERT_EQ(file_pens[which]->get_byte4(), memory_pens[which]->get_byte4()) << step;
        const byte4 pixel = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                             static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
        memory_pens[which]->set_byte4(pixel);
        file_pens[which]->set_byte4(pixel);
    }
    // Lets go of the rows still held, so the final pass starts with a new pen and no views pinned
    // by the old ones.
    file_pens.clear();
    const pen_handle a = in_memory->create_pen();
    const pen_handle b = in_file->create_pen();
    for (std::int32_t y = height - 1; y >= 0; --y)
    {
        a->move_to(0, y);
        b->move_to(0, y);
        ASSERT_EQ(std::memcmp(a->pointer(), b->pointer(), static_cast<std::size_t>(width) * 4), 0) << y;
    }
}
}
