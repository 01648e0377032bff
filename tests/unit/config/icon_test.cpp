/*
 * Tests the ICO decoder and the window-icon loader on icon files built in memory. bitmap_entry and
 * png_entry each produce one image, and ico_file puts a directory in front of them giving each
 * entry's size and offset. decode_ico_image picks the entry of the requested size and returns it
 * as top-down RGBA. load_window_icon does the same from desktop metrics. The last tests check the
 * embedded application icon and the desktop's icon size.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/default_window_icon.h"
#include "config/ico_image.h"
#include "embedded/app_icon.h"

namespace pennon::config {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits little-endian and drops any higher bits. For example, 0x1234 becomes the
// bytes 34 12.
void put_u16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put_u32(Bytes& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

// An icon bitmap: BITMAPINFOHEADER with the doubled height, colour rows and AND-mask rows, both
// from the bottom up and padded to four bytes. `bgra` and `mask` are given from the top down.
Bytes bitmap_entry(std::uint32_t width, std::uint32_t height, std::uint16_t bits_per_pixel,
                   const Bytes& bgra, const std::vector<int>& mask) {
    Bytes out;
    // 40 is the size of BITMAPINFOHEADER.
    put_u32(out, 40);
    put_u32(out, width);
    put_u32(out, height * 2);
    put_u16(out, 1);
    put_u16(out, bits_per_pixel);
    // The remaining six 32-bit fields, compression through important colours, are left zero, so
    // compression is BI_RGB.
    for (int field = 0; field < 6; ++field) put_u32(out, 0);
    // Rows round up to whole 32-bit words. A 3-pixel 24-bit row takes (72 + 31) / 32 * 4 = 12
    // bytes: 9 of pixels and 3 of padding.
    const std::size_t colour_stride = (width * bits_per_pixel + 31) / 32 * 4;
    // y-- > 0 walks y from height - 1 down to 0, so the bottom row is written first.
    for (std::uint32_t y = height; y-- > 0;) {
        Bytes row(colour_stride);
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < bits_per_pixel / 8u; ++c) {
                // Copies the first bits/8 bytes of each BGRA quad, so 24-bit entries lose the
                // alpha byte.
                row[x * (bits_per_pixel / 8) + c] = bgra[(y * width + x) * 4 + c];
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // One bit per pixel, also padded to four bytes, so a 2-pixel row takes 4 bytes.
    const std::size_t mask_stride = (width + 31) / 32 * 4;
    for (std::uint32_t y = height; y-- > 0;) {
        Bytes row(mask_stride);
        for (std::uint32_t x = 0; x < width; ++x) {
            // The leftmost pixel goes in the most significant bit.
            if (mask[y * width + x]) row[x / 8] |= 0x80 >> (x % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Bytes png_entry(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the size needed. The second writes into a
    // buffer of that size.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

struct IcoEntry {
    std::uint32_t width;
    std::uint32_t height;
    Bytes data;
};

Bytes ico_file(const std::vector<IcoEntry>& entries) {
    Bytes out;
    put_u16(out, 0);
    put_u16(out, 1);
    put_u16(out, static_cast<std::uint32_t>(entries.size()));
    // Image data starts after the 6-byte header and one 16-byte directory record per entry. For
    // example, three entries give 6 + 16 * 3 = 54.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (const IcoEntry& entry : entries) {
        // A dimension of 256 does not fit in a byte, so it is written as 0, as the ICO format
        // does.
        out.push_back(static_cast<std::uint8_t>(entry.width == 256 ? 0 : entry.width));
        out.push_back(static_cast<std::uint8_t>(entry.height == 256 ? 0 : entry.height));
        // Palette count and reserved byte, then 1 plane and 32 bits per pixel for every entry,
        // whatever the image holds.
        out.push_back(0);
        out.push_back(0);
        put_u16(out, 1);
        put_u16(out, 32);
        put_u32(out, static_cast<std::uint32_t>(entry.data.size()));
        put_u32(out, offset);
        offset += static_cast<std::uint32_t>(entry.data.size());
    }
    for (const IcoEntry& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

// One bitmap entry and the RGBA it should decode to.
struct BitmapCase {
    std::string name;
    std::uint32_t width, height;
    std::uint16_t bits_per_pixel;
    Bytes bgra;             // top down; the alpha bytes are dropped for 24-bit entries
    std::vector<int> mask;  // top down; 1 = bit set
    Bytes rgba;             // expected
};

TEST(DecodeIcoImage, BitmapEntries) {
    // Expected pixels swap BGR to RGB. When every alpha byte is zero, alpha comes from the mask: a
    // set bit gives 0 and a clear bit gives 255.
    const BitmapCase cases[] = {
        {"all alpha zero: alpha from the mask",
         2,
         2,
         32,
         {1, 2, 3, 0, /**/ 4, 5, 6, 0, /**/ 7, 8, 9, 0, /**/ 10, 11, 12, 0},
         {0, 1, /**/ 1, 0},
         {3, 2, 1, 255, /**/ 6, 5, 4, 0, /**/ 9, 8, 7, 0, /**/ 12, 11, 10, 255}},
        {"some alpha non-zero: every alpha kept, the mask ignored",
         2,
         2,
         32,
         {1, 2, 3, 0, /**/ 4, 5, 6, 128, /**/ 7, 8, 9, 0, /**/ 10, 11, 12, 255},
         {1, 1, /**/ 1, 1},
         {3, 2, 1, 0, /**/ 6, 5, 4, 128, /**/ 9, 8, 7, 0, /**/ 12, 11, 10, 255}},
        {"24-bit with padded rows: alpha from the mask",
         3,
         2,
         24,
         {1,  2,  3,  0, /**/ 4,  5,  6,  0, /**/ 7,  8,  9,  0,
          10, 11, 12, 0, /**/ 13, 14, 15, 0, /**/ 16, 17, 18, 0},
         {1, 0, 1, /**/ 0, 1, 0},
         {3,  2,  1,  0,   /**/ 6,  5,  4,  255, /**/ 9,  8,  7,  0,
          12, 11, 10, 255, /**/ 15, 14, 13, 0,   /**/ 18, 17, 16, 255}},
    };
    for (const BitmapCase& c : cases) {
        Bytes ico = ico_file({{c.width, c.height,
                               bitmap_entry(c.width, c.height, c.bits_per_pixel, c.bgra, c.mask)}});
        auto icon = decode_ico_image(ico, c.width, c.height);
        ASSERT_TRUE(icon.ok()) << c.name << ": " << icon.error().text;
        EXPECT_EQ(icon->width, c.width) << c.name;
        EXPECT_EQ(icon->height, c.height) << c.name;
        EXPECT_EQ(icon->rgba, c.rgba) << c.name;
    }
}

TEST(DecodeIcoImage, MaskIsNotReadWhenAlphaIsPresent) {
    const Bytes bgra = {1, 2, 3, 255, /**/ 4, 5, 6, 0};
    Bytes entry = bitmap_entry(2, 1, 32, bgra, {0, 0});
    // A 2-pixel mask row is 4 bytes, so this removes the mask entirely. Decoding still succeeds
    // because one alpha byte is non-zero.
    entry.resize(entry.size() - 4);  // drop the mask row
    auto icon = decode_ico_image(ico_file({{2, 1, entry}}), 2, 1);
    ASSERT_TRUE(icon.ok()) << icon.error().text;
    EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 255, /**/ 6, 5, 4, 0}));
}

TEST(DecodeIcoImage, PngEntry) {
    const Bytes rgba = {255, 0, 0, 255, /**/ 0, 255, 0, 128, /**/ 0, 0, 255, 0, /**/ 9, 9, 9, 9};
    auto icon = decode_ico_image(ico_file({{2, 2, png_entry(2, 2, rgba)}}), 2, 2);
    ASSERT_TRUE(icon.ok()) << icon.error().text;
    EXPECT_EQ(icon->rgba, rgba);
}

TEST(DecodeIcoImage, TakesTheEntryOfTheRequestedSize) {
    const Bytes red1 = {0, 0, 255, 255};
    // Every byte is zero, alpha included, so a clear mask turns every pixel into opaque black, as
    // the expected result shows.
    const Bytes green4(2 * 2 * 4, 0);
    // Its directory bytes hold 0, so reading it back checks that 0 counts as 256.
    const Bytes blue256 = png_entry(256, 256, Bytes(256 * 256 * 4, 7));
    Bytes ico = ico_file({{1, 1, bitmap_entry(1, 1, 32, red1, {0})},
                          {2, 2, bitmap_entry(2, 2, 32, green4, {0, 0, 0, 0})},
                          {256, 256, blue256}});
    auto one = decode_ico_image(ico, 1, 1);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->rgba, (Bytes{255, 0, 0, 255}));
    auto two = decode_ico_image(ico, 2, 2);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two->rgba, (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    auto large = decode_ico_image(ico, 256, 256);
    ASSERT_TRUE(large.ok());
    EXPECT_EQ(large->rgba, Bytes(256 * 256 * 4, 7));
}

TEST(DecodeIcoImage, FailuresGiveNoIcon) {
    const Bytes pixels(2 * 2 * 4, 0);
    const Bytes bitmap = bitmap_entry(2, 2, 32, pixels, {0, 0, 0, 0});
    const Bytes png = png_entry(2, 2, Bytes(16, 200));
    const Bytes good = ico_file({{2, 2, bitmap}});

    // Ten bytes end inside the first 16-byte directory record, which starts at offset 6.
    Bytes truncated_directory(good.begin(), good.begin() + 10);
    Bytes truncated_image(good.begin(), good.end() - 20);
    Bytes mask_cut = bitmap;  // alpha all zero, so the mask is needed
    mask_cut.resize(mask_cut.size() - 4);
    Bytes png_cut(png.begin(), png.begin() + png.size() / 2);  // inside the image data
    Bytes eight_bit = bitmap;
    // Offsets into the bitmap header: 8 is the height, 14 the bit count and 16 the compression
    // field.
    eight_bit[14] = 8;
    Bytes one_bit = bitmap;
    one_bit[14] = 1;
    Bytes bitfields = bitmap;
    bitfields[16] = 3;
    Bytes wrong_height = bitmap;
    wrong_height[8] = 2;  // the height must count the mask too
    Bytes not_an_icon = good;
    not_an_icon[2] = 2;  // a cursor file

    const struct {
        std::string name;
        Bytes ico;
        std::uint32_t size;
    } cases[] = {
        {"empty file", {}, 2},
        {"no entry of the size", good, 4},
        {"no entries", ico_file({}), 2},
        {"truncated directory", truncated_directory, 2},
        {"truncated image", truncated_image, 2},
        {"truncated mask", ico_file({{2, 2, mask_cut}}), 2},
        {"truncated PNG", ico_file({{2, 2, png_cut}}), 2},
        {"PNG of another size than its entry", ico_file({{4, 4, png}}), 4},
        {"palette bitmap", ico_file({{2, 2, eight_bit}}), 2},
        {"monochrome bitmap", ico_file({{2, 2, one_bit}}), 2},
        {"compressed bitmap", ico_file({{2, 2, bitfields}}), 2},
        {"height without the mask", ico_file({{2, 2, wrong_height}}), 2},
        {"header cut short", ico_file({{2, 2, Bytes(bitmap.begin(), bitmap.begin() + 20)}}), 2},
        {"not an icon file", not_an_icon, 2},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decode_ico_image(c.ico, c.size, c.size).ok()) << c.name;
        // load_window_icon gives no icon for every input the decoder rejects.
        EXPECT_FALSE(load_window_icon({static_cast<int>(c.size), static_cast<int>(c.size)}, c.ico))
            << c.name;
    }
}

// Each metric below 1 is replaced by 32 on its own, so {48, 0} asks for the 48x32 entry.
TEST(DefaultWindowIcon, MetricsBelowOneCountAsThirtyTwo) {
    const struct {
        desktop::IconMetrics metrics;
        std::uint32_t width, height;
    } cases[] = {
        {{0, 0}, 32, 32},
        {{-4, -1}, 32, 32},
        {{48, 0}, 48, 32},
        {{32, 32}, 32, 32},
    };
    const Bytes ico = ico_file({{32, 32, png_entry(32, 32, Bytes(32 * 32 * 4, 1))},
                                {48, 32, png_entry(48, 32, Bytes(48 * 32 * 4, 2))}});
    for (const auto& c : cases) {
        auto icon = load_window_icon(c.metrics, ico);
        ASSERT_TRUE(icon.has_value()) << c.metrics.width << "x" << c.metrics.height;
        EXPECT_EQ(icon->width, c.width);
        EXPECT_EQ(icon->height, c.height);
        EXPECT_EQ(icon->rgba.size(), std::size_t{c.width} * c.height * 4);
    }
}

TEST(DefaultWindowIcon, EmbeddedIconHoldsEverySize) {
    for (std::uint32_t size : {16u, 24u, 32u, 48u, 64u, 256u}) {
        auto icon = decode_ico_image(embedded::app_icon, size, size);
        ASSERT_TRUE(icon.ok()) << size << ": " << icon.error().text;
        // The mark sits on #0E1F2A: the centre of the top row is that colour, opaque.
        const std::uint8_t* top = icon->rgba.data() + (size / 2) * 4;
        EXPECT_EQ(top[0], 0x0E) << size;
        EXPECT_EQ(top[1], 0x1F) << size;
        EXPECT_EQ(top[2], 0x2A) << size;
        EXPECT_EQ(top[3], 255) << size;
    }
}

TEST(DefaultWindowIcon, TakenAtTheDesktopsIconSize) {
    desktop::IconMetrics metrics = desktop::desktop_icon_metrics();
    auto icon = load_default_window_icon();
    ASSERT_TRUE(icon.has_value());
    // Applies the same fallback to 32 for metrics below 1, so the expectation holds whatever the
    // desktop reports.
    EXPECT_EQ(icon->width, metrics.width < 1 ? 32u : static_cast<std::uint32_t>(metrics.width));
    EXPECT_EQ(icon->height, metrics.height < 1 ? 32u : static_cast<std::uint32_t>(metrics.height));
}

}  // namespace
}  // namespace pennon::config
