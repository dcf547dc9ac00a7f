// Any bytes given as a font file are a font or a FontError, nothing else: no
// read past the bytes, no other exception, and a font only from bytes that
// begin with a PSF signature.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "display/psf_font.hpp"

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "psf font: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const cpushow::Font8x16 font = cpushow::parse_psf_font(bytes);
        const bool psf1 = size >= 2 && data[0] == 0x36 && data[1] == 0x04;
        const bool psf2 =
            size >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86;
        require(psf1 || psf2, "a font from bytes without a PSF signature");
        for (const auto& characters : font.characters) {
            require(characters.size() <= size, "more characters than bytes");
        }
    } catch (const cpushow::FontError&) {
    }
    return 0;
}
