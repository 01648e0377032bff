/*
 * Decodes one image out of an ICO file. find_entry walks the directory with the bounds-checked
 * Reader and returns the bytes of the first entry whose width and height equal the requested ones.
 * decode_ico_image sends those bytes to libpng's simplified API when they start with the PNG
 * signature, and to decode_bitmap otherwise. decode_bitmap copies the bottom-up colour rows
 * top-down and takes alpha from the AND mask when no pixel has alpha; blue and red are swapped
 * last. Every failure comes back as a Result error with a short text.
 */
#include "config/ico_image.h"

#include <png.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace pennon::config {

namespace {

constexpr std::size_t icon_dir_size = 6;
constexpr std::size_t icon_dir_entry_size = 16;
constexpr std::size_t bitmap_info_header_size = 40;
constexpr std::uint32_t bi_rgb = 0;
// An entry whose data begins with these eight bytes is read as a PNG stream rather than a bitmap.
constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Little-endian fields of the ICO directory and of the bitmap header; nothing past the end.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<std::uint16_t> u16(std::size_t offset) const {
        // Testing the offset against the size first keeps size - offset from wrapping. For 6
        // bytes, u16(5) fails and u16(4) reads bytes 4 and 5.
        if (offset > bytes_.size() || bytes_.size() - offset < 2) return std::nullopt;
        return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const {
        if (offset > bytes_.size() || bytes_.size() - offset < 4) return std::nullopt;
        return std::uint32_t{bytes_[offset]} | std::uint32_t{bytes_[offset + 1]} << 8 |
               std::uint32_t{bytes_[offset + 2]} << 16 | std::uint32_t{bytes_[offset + 3]} << 24;
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

// ICONDIR (reserved 0, type 1, count) followed by count ICONDIRENTRY records: width and height
// (one byte each, 0 meaning 256), colour count, reserved, planes, bit count, the size of the image
// data and its offset from the start of the file.
Result<std::span<const std::uint8_t>> find_entry(std::span<const std::uint8_t> ico,
                                                 std::uint32_t width, std::uint32_t height) {
    Reader reader(ico);
    auto reserved = reader.u16(0);
    auto type = reader.u16(2);
    auto count = reader.u16(4);
    // The reserved word must be 0 and the type exactly 1; any other type is refused.
    if (!reserved || !type || !count || *reserved != 0 || *type != 1) {
        return fail("not an icon file");
    }
    for (std::size_t index = 0; index < *count; ++index) {
        // Entry i starts at 6 + 16 × i, so entry 1 occupies bytes 22 to 37. Reading its size and
        // offset at +8 and +12 also proves that the width and height bytes at +0 and +1 lie inside
        // the file.
        std::size_t entry = icon_dir_size + index * icon_dir_entry_size;
        auto size = reader.u32(entry + 8);
        auto offset = reader.u32(entry + 12);
        if (!size || !offset) {
            return fail("icon directory is truncated");
        }
        // A width or height byte of 0 stands for 256, so a request for 256 matches only a 0 byte.
        std::uint32_t entry_width = ico[entry] == 0 ? 256 : ico[entry];
        std::uint32_t entry_height = ico[entry + 1] == 0 ? 256 : ico[entry + 1];
        if (entry_width != width || entry_height != height) {
            continue;
        }
        // Comparing against the remaining length avoids adding offset and size, which could
        // overflow. The first matching entry decides: later entries of the same size are never
        // examined, even when this one is truncated.
        if (*offset > ico.size() || ico.size() - *offset < *size) {
            return fail("icon image is truncated");
        }
        return ico.subspan(*offset, *size);
    }
    return fail("no icon image of " + std::to_string(width) + "x" + std::to_string(height));
}

bool is_png(std::span<const std::uint8_t> data) {
    return data.size() >= sizeof png_signature &&
           std::equal(std::begin(png_signature), std::end(png_signature), data.begin());
}

Result<WindowIcon> decode_png(std::span<const std::uint8_t> data, std::uint32_t width,
                              std::uint32_t height) {
    // The version must be set before the begin call. The Release guard frees libpng's state on
    // every return path, the early failures included.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    struct Release {
        png_image* image;
        ~Release() { png_image_free(image); }
    } release{&image};
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        return fail("invalid PNG icon image");
    }
    // The PNG's own dimensions must equal the requested ones, not only the directory bytes.
    if (image.width != width || image.height != height) {
        return fail("PNG icon image has the wrong size");
    }
    // Setting the format before PNG_IMAGE_SIZE makes the buffer width × height × 4 bytes; a row
    // stride of 0 tells libpng the rows are packed.
    image.format = PNG_FORMAT_RGBA;
    WindowIcon icon{std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image)), width, height};
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
        return fail("invalid PNG icon image");
    }
    // No mask applies: a PNG image's transparency is its alpha channel.
    return icon;
}

// Rows of a device-independent bitmap are padded to a multiple of four bytes.
std::size_t row_stride(std::uint32_t width, std::uint32_t bits_per_pixel) {
    // Bits are rounded up to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12
    // bytes, and width 32 at 1 bit gives 4.
    return (std::size_t{width} * bits_per_pixel + 31) / 32 * 4;
}

// A BITMAPINFOHEADER whose height counts the colour image and the AND mask below it, then the
// colour rows and the mask rows, each from the bottom up.
Result<WindowIcon> decode_bitmap(std::span<const std::uint8_t> data, std::uint32_t width,
                                 std::uint32_t height) {
    Reader reader(data);
    auto header_size = reader.u32(0);
    auto bitmap_width = reader.u32(4);
    auto bitmap_height = reader.u32(8);
    auto planes = reader.u16(12);
    auto bits_per_pixel = reader.u16(14);
    auto compression = reader.u32(16);
    auto colours_used = reader.u32(32);
    // Every header field up to offset 36 must be present, and the header must be at least 40 bytes
    // long; a longer header is skipped by its stated size.
    if (!header_size || !bitmap_width || !bitmap_height || !planes || !bits_per_pixel ||
        !compression || !colours_used || *header_size < bitmap_info_header_size) {
        return fail("invalid icon bitmap header");
    }
    // The header height counts colour and mask together, so a 32 × 32 entry stores 64; widening to
    // 64 bits keeps the doubling from overflowing.
    if (*bitmap_width != width || *bitmap_height != std::uint64_t{height} * 2 || *planes != 1) {
        return fail("icon bitmap has the wrong size");
    }
    if (*bits_per_pixel == 1) {
        return fail("monochrome icons are not supported");
    }
    if ((*bits_per_pixel != 24 && *bits_per_pixel != 32) || *compression != bi_rgb) {
        return fail("unsupported icon bitmap format");
    }
    // 24 bits give 3 bytes per pixel and 32 give 4. Any colour table (colours_used entries of 4
    // bytes) is skipped before the colour rows, and the mask follows the last colour row.
    const std::size_t bytes_per_pixel = *bits_per_pixel / 8;
    const std::size_t colour_stride = row_stride(width, *bits_per_pixel);
    const std::size_t colour_offset = std::size_t{*header_size} + std::size_t{*colours_used} * 4;
    const std::size_t mask_offset = colour_offset + colour_stride * height;
    // Since mask_offset is never below colour_offset, passing this test means every colour row
    // lies inside the data.
    if (colour_offset > data.size() || mask_offset > data.size()) {
        return fail("icon bitmap is truncated");
    }

    // Blue, green, red, alpha, rows from the top down.
    WindowIcon icon{std::vector<std::uint8_t>(std::size_t{width} * height * 4), width, height};
    for (std::uint32_t y = 0; y < height; ++y) {
        // Output row y reads stored row height − 1 − y, so of 32 rows, output row 0 comes from the
        // last stored row.
        const std::uint8_t* row = data.data() + colour_offset + (height - 1 - y) * colour_stride;
        std::uint8_t* out = icon.rgba.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row + x * bytes_per_pixel;
            out[x * 4 + 0] = pixel[0];
            out[x * 4 + 1] = pixel[1];
            out[x * 4 + 2] = pixel[2];
            // 24-bit pixels get alpha 0 here, which sends them through the mask step below.
            out[x * 4 + 3] = bytes_per_pixel == 4 ? pixel[3] : 0;
        }
    }

    bool has_alpha = false;
    // One non-zero alpha byte anywhere makes the stored alpha channel count, and the mask is then
    // never read.
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
        has_alpha = has_alpha || icon.rgba[i] != 0;
    }
    if (!has_alpha) {
        // Opaque where the mask bit is clear, transparent where it is set.
        const std::size_t mask_stride = row_stride(width, 1);
        // The subtraction cannot wrap, because mask_offset was checked against the size above.
        if (data.size() - mask_offset < mask_stride * height) {
            return fail("icon mask is truncated");
        }
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = data.data() + mask_offset + (height - 1 - y) * mask_stride;
            for (std::uint32_t x = 0; x < width; ++x) {
                // Mask bits run from the most significant down: pixel 0 is bit 7 of byte 0, and
                // pixel 9 is bit 6 of byte 1.
                bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                icon.rgba[(std::size_t{y} * width + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }

    for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
        // Blue and red trade places in every pixel, turning BGRA into RGBA. This runs after alpha
        // is settled and touches only bytes 0 and 2.
        std::swap(icon.rgba[i], icon.rgba[i + 2]);
    }
    return icon;
}

}  // namespace

Result<WindowIcon> decode_ico_image(std::span<const std::uint8_t> ico, std::uint32_t width,
                                    std::uint32_t height) {
    auto entry = find_entry(ico, width, height);
    if (!entry) {
        return entry.error();
    }
    // The entry's first eight bytes choose the decoder; anything that is not PNG goes to the
    // bitmap reader, which refuses formats it does not handle.
    if (is_png(*entry)) {
        return decode_png(*entry, width, height);
    }
    return decode_bitmap(*entry, width, height);
}

}  // namespace pennon::config
