/*
 * Carries out two interrupt services on the console's own screen and host, passing values in a
 * register block. call_service copies the input, masks its flags, picks a service by number and
 * stores the copy as output. The two helpers at the end load a block, send it through that path as
 * both input and output, and the version query then reads its answer from AX.
 */
#include "console/services.hpp"

#include <algorithm>

#include "console/text.hpp"

namespace cpushow {

namespace {

constexpr int border_subfunction = 0x01;  // of the palette function, in AL

// AL is decoded once but has two meanings: a line count for the scrolls, the subfunction for the
// palette function.
void video_service(TextScreen& screen, RegisterBlock& regs) {
    const int function = high_byte(regs.ax);
    const int lines = low_byte(regs.ax);
    const int top = high_byte(regs.cx);
    const int left = low_byte(regs.cx);
    const int bottom = high_byte(regs.dx);
    const int right = low_byte(regs.dx);
    const Attribute fill = high_byte(regs.bx);
    switch (function) {
    case scroll_window_up_function:
        screen.scroll_window_up(top, left, bottom, right, lines, fill);
        break;
    case scroll_window_down_function:
        screen.scroll_window_down(top, left, bottom, right, lines, fill);
        break;
    case palette_function:
        if (lines == border_subfunction) {  // the overscan register
            screen.set_border(high_byte(regs.bx));
        }
        break;
    default:
        break;
    }
}

void dos_service(Host& host, RegisterBlock& regs) {
    if (high_byte(regs.ax) != dos_version_function) {
        return;
    }
    const OsVersion version = host.os_version();
    // Major 6, minor 22 gives 0x1606. word_of keeps only the low eight bits, so without the clamp
    // 256 would come back as 0.
    regs.ax = word_of(std::clamp(version.minor, 0, 255), std::clamp(version.major, 0, 255));
    regs.bx = 0;
    regs.cx = 0;
}

}  // namespace

void call_service(Console& console, int& number, const RegisterBlock& input,
                  RegisterBlock& output) {
    if (number < 0 || number > 255) {
        number = -1;
        return;
    }
    RegisterBlock regs = input;
    regs.flags &= loadable_flags;
    if (number == video_services) {
        video_service(console.screen(), regs);
    } else if (number == dos_services) {
        dos_service(console.host(), regs);
    }
    output = regs;
}

void set_border_colour(Console& console, RegisterBlock& block, int colour) {
    block.ax = word_of(palette_function, border_subfunction);
    // Puts the colour in BH and 0 in BL: colour 1 gives 0x0100.
    block.bx = static_cast<std::uint16_t>(colour * 256);
    int number = video_services;
    call_service(console, number, block, block);
}

float query_dos_version(Console& console, RegisterBlock& block) {
    block.ax = word_of(dos_version_function, 0);
    int number = dos_services;
    call_service(console, number, block, block);
    const int major = low_byte(block.ax);
    const int minor = high_byte(block.ax);
    // For 6 and 22 this is 622 / 100, rounded once to the single nearest 6.22.
    return nearest_single(major * 100 + minor, 100);
}

}  // namespace cpushow
