/*
 * Encodes indexed pictures as PNG files, still or animated. Both writers build the whole file in
 * memory from the same signature, header and palette, append chunks of deflated rows, and write to
 * disk last, so an exception while encoding leaves an existing file as it was. An animation adds a
 * control chunk before the image data and one before each frame, numbered in a single sequence.
 */
#include "png_file.hpp"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace cpushow::tools {
namespace {

using Bytes = std::vector<unsigned char>;

// PNG numbers have their high byte first, whatever the machine's order: 1000 (0x3E8) becomes 00 00
// 03 E8.
void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}
void put_u16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(Bytes& out, std::string_view type, const Bytes& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // Marks where the type starts, because the CRC leaves out the length just written. An empty
    // chunk such as IEND still has a CRC, over its type alone.
    const std::size_t crc_from = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + crc_from, static_cast<uInt>(out.size() - crc_from));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// The picture's rows, each after filter byte 0, deflated.
Bytes image_data(const IndexedPicture& picture) {
    // One byte per pixel plus one filter byte per row: a 64x64 picture takes 65 * 64 = 4160 bytes
    // before compression.
    Bytes raw;
    const auto width = static_cast<std::size_t>(picture.width);
    raw.reserve((width + 1) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        const auto* row = picture.indices.data() + static_cast<std::size_t>(y) * width;
        raw.insert(raw.end(), row, row + width);
    }
    // compress2 takes the buffer's capacity in size and puts the length it used there. The
    // worst-case bound makes the buffer large enough for the data, and the resize below drops the
    // unused tail.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        throw std::runtime_error("cannot compress the picture");
    }
    packed.resize(size);
    return packed;
}

// Everything that must come before the first frame or image data. Each palette colour adds three
// bytes, in the order the pixel indices count them.
Bytes header_and_palette(const IndexedPicture& picture) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_u32(header, static_cast<std::uint32_t>(picture.width));
    put_u32(header, static_cast<std::uint32_t>(picture.height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indices, deflate, no interlace
    put_chunk(out, "IHDR", header);
    Bytes palette;
    for (const Rgb& colour : picture.palette) {
        palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
    }
    put_chunk(out, "PLTE", palette);
    return out;
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one check after the
    // flush covers all three steps.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

void write_png(const std::string& path, const IndexedPicture& picture) {
    Bytes out = header_and_palette(picture);
    put_chunk(out, "IDAT", image_data(picture));
    put_chunk(out, "IEND", {});
    write_file(path, out);
}

void write_animated_png(const std::string& path, const std::vector<Frame>& frames) {
    if (frames.empty()) {
        throw std::runtime_error("an animation needs frames");
    }
    // The palette is the first frame's: index 16 is the border colour, so every
    // frame must share it.
    for (const Frame& frame : frames) {
        // The file has one header and one palette, and each frame is written at full size at
        // offset 0, so a differing frame could not be shown correctly.
        if (frame.picture.width != frames.front().picture.width ||
            frame.picture.height != frames.front().picture.height ||
            frame.picture.palette != frames.front().picture.palette) {
            throw std::runtime_error("the frames of an animation differ in size or palette");
        }
    }
    Bytes out = header_and_palette(frames.front().picture);
    Bytes control;
    // The number of frames, not of chunks; it counts the first frame too, whose pixels are in
    // IDAT.
    put_u32(control, static_cast<std::uint32_t>(frames.size()));
    put_u32(control, 0);  // plays again and again
    put_chunk(out, "acTL", control);

    // Counts fcTL and fdAT chunks together, without gaps. Three frames give fcTL 0, IDAT, fcTL 1,
    // fdAT 2, fcTL 3, fdAT 4.
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        Bytes frame_control;
        put_u32(frame_control, sequence++);
        put_u32(frame_control, static_cast<std::uint32_t>(frame.picture.width));
        put_u32(frame_control, static_cast<std::uint32_t>(frame.picture.height));
        put_u32(frame_control, 0);  // x offset
        put_u32(frame_control, 0);  // y offset
        // The delay is a fraction, this numerator over the 1000 below: 1500 means 1.5 seconds. Its
        // 16 bits hold at most 65535.
        put_u16(frame_control, static_cast<std::uint16_t>(frame.shows_for.count()));
        put_u16(frame_control, 1000);                       // the delay is in milliseconds
        frame_control.insert(frame_control.end(), {0, 0});  // no disposal, no blending
        put_chunk(out, "fcTL", frame_control);
        // The first frame goes into a plain IDAT, which has no sequence number, so viewers that
        // know nothing of animation can read it.
        if (i == 0) {
            put_chunk(out, "IDAT", image_data(frame.picture));
            continue;
        }
        // An fdAT holds the same deflated rows as an IDAT, after four bytes of sequence number.
        Bytes data;
        put_u32(data, sequence++);
        const Bytes packed = image_data(frame.picture);
        data.insert(data.end(), packed.begin(), packed.end());
        put_chunk(out, "fdAT", data);
    }
    put_chunk(out, "IEND", {});
    write_file(path, out);
}

}  // namespace cpushow::tools
