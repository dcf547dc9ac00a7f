/*
 * Calls the emulated interrupt services through register blocks and checks what they do to the
 * screen and which registers come back. The number selects the interrupt, and the AX register
 * selects the function: border colour, window scroll up or down, and the DOS version are carried
 * out. Other combinations leave the screen alone and hand back the input with its flags masked,
 * and a number outside a byte is turned into -1 without touching the output. Many tests pass one
 * block as both input and output, which the services have to allow.
 */
#include "console/services.hpp"

#include <gtest/gtest.h>

#include "console/text.hpp"
#include "screen_support.hpp"
#include "simulated/simulated_host.hpp"

namespace cpushow {
namespace {

using testing::lettered_screen;

// All eight values differ, so a register that was swapped or lost shows in a comparison.
constexpr RegisterBlock sample_block{0x1234, 0x5678, 0x9ABC, 0xDEF0,
                                     0x1111, 0x2222, 0x3333, 0xFFFF};

RegisterBlock with_flags_masked(RegisterBlock block) {
    // The mask clears bits 1, 3, 5 and 12-15: 0xFFFF becomes 0x0FD5, and 0xF02A becomes 0.
    block.flags &= 0x0FD5;
    return block;
}

struct ServicesOnLetteredScreen : ::testing::Test {
    SimulatedHost host;
    Console console{host, lettered_screen({12, 40, false})};
    TextScreen before;

    void SetUp() override {
        console_set_colours(console, 14, 1);
        console.screen().set_border(5);
        // Taken after the colours and the border are set, so a test can compare these too and not
        // just the cells.
        before = console.screen();
    }
};

TEST_F(ServicesOnLetteredScreen, ANumberOutsideAByteBecomesMinusOneAndCallsNothing) {
    for (const int outside : {256, -1, 1000, 32767, -32768}) {
        int number = outside;
        RegisterBlock input = sample_block;
        input.ax = 0x1001;  // would set the border on INT 10h
        // Recognisable values, so even a write of zeros into the output would be noticed.
        RegisterBlock output{1, 2, 3, 4, 5, 6, 7, 8};
        call_service(console, number, input, output);
        EXPECT_EQ(number, -1) << outside;
        EXPECT_EQ(output, (RegisterBlock{1, 2, 3, 4, 5, 6, 7, 8})) << outside;

        RegisterBlock shared = input;
        // The call before has overwritten the number with -1, so it has to be set again.
        number = outside;
        call_service(console, number, shared, shared);
        EXPECT_EQ(shared, input) << "the shared block is unchanged for " << outside;
    }
    EXPECT_EQ(console.screen().cells(), before.cells());
    EXPECT_EQ(console.screen().border(), 5);
}

TEST_F(ServicesOnLetteredScreen, UnknownServicesChangeNothingAndHandBackTheMaskedRegisters) {
    struct Case {
        int number;
        std::uint16_t ax;
    };
    // Some pairs carry the AX value of a real service on the wrong interrupt, such as 0x1001 on
    // 0x11 and 0x3000 on 0x16; both parts have to match. The numbers 0 and 255 still fit a byte,
    // so they come back as they are.
    const Case cases[] = {
        {0x10, 0x0000},  // set video mode: not carried out
        {0x10, 0x1000},  // palette register, not the overscan
        {0x10, 0x1002}, {0x10, 0x0200}, {0x10, 0x0800},
        {0x10, 0x0900}, {0x21, 0x2C00},  // time of day
        {0x21, 0x4C00},                  // exit: must not end anything
        {0x21, 0x0601}, {0x16, 0x3000}, {0x13, 0x0601},
        {0x11, 0x1001}, {0, 0x0601},    {255, 0x3000},
    };
    for (const auto& c : cases) {
        int number = c.number;
        RegisterBlock input = sample_block;
        input.ax = c.ax;
        RegisterBlock output{};
        call_service(console, number, input, output);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(output, with_flags_masked(input)) << std::hex << c.number << " " << c.ax;
    }
    EXPECT_EQ(console.screen().cells(), before.cells());
    EXPECT_EQ(console.screen().cursor(), before.cursor());
    EXPECT_EQ(console.screen().colours(), before.colours());
    EXPECT_EQ(console.screen().border(), 5);
}

TEST_F(ServicesOnLetteredScreen, FlagsComeBackAsTheServiceSawThemMasked) {
    for (const std::uint16_t ax :
         {std::uint16_t{0x1001}, std::uint16_t{0x0601}, std::uint16_t{0x0701},
          std::uint16_t{0x3000}, std::uint16_t{0x4C00}}) {
        for (const int number : {0x10, 0x21}) {
            for (const std::uint16_t flags : {std::uint16_t{0xFFFF}, std::uint16_t{0xF02A},
                                              std::uint16_t{0x0FD5}, std::uint16_t{0x0002}}) {
                RegisterBlock block = sample_block;
                block.ax = ax;
                // For the scrolls, CX and DX are the window corners, with the row in the high byte
                // and the column in the low one. Equal corners limit the scroll to a single cell.
                block.cx = 0x0101;
                block.dx = 0x0101;
                block.flags = flags;
                // The call takes the number by reference and may change it, so it gets a copy of
                // the loop's constant.
                int n = number;
                call_service(console, n, block, block);
                EXPECT_EQ(block.flags, flags & 0x0FD5) << std::hex << number << " " << ax;
            }
        }
    }
}

TEST_F(ServicesOnLetteredScreen, BorderColourComesFromBhAndKeepsEveryRegister) {
    for (const int colour : {4, 3, 2, 14, 0, 63, 255}) {
        RegisterBlock block = sample_block;
        set_border_colour(console, block, colour);
        EXPECT_EQ(console.screen().border(), colour);
        RegisterBlock expected = with_flags_masked(sample_block);
        expected.ax = 0x1001;
        // The colour goes into the high byte, BH, and clears BL: 14 gives 0x0E00.
        expected.bx = static_cast<std::uint16_t>(colour * 256);
        EXPECT_EQ(block, expected) << colour;
    }
    RegisterBlock direct{0x1001, 0x0E7F, 0, 0, 0, 0, 0, 0};  // BL is not the colour
    int number = 0x10;
    call_service(console, number, direct, direct);
    EXPECT_EQ(console.screen().border(), 14);
    EXPECT_EQ(direct.bx, 0x0E7F);
    EXPECT_EQ(console.screen().cells(), before.cells());
    EXPECT_EQ(console.screen().colours(), before.colours());
}

TEST_F(ServicesOnLetteredScreen, OneLineScrollOfAOneRowWindowBlanksExactlyItsCells) {
    // AX asks for function 6 with one line, and BH holds the attribute 0x4E for the blanks. The
    // corners 0x0500 and 0x0527 are row 5, columns 0 to 39, counted from 0, which is row 6,
    // columns 1 to 40 on the console. The flags 0x0ED5 lie within the mask, so the whole block can
    // be compared unchanged.
    RegisterBlock block{0x0601, 0x4E12, 0x0500, 0x0527, 0x1111, 0x2222, 0x3333, 0x0ED5};
    const RegisterBlock sent = block;
    int number = 0x10;
    call_service(console, number, block, block);

    EXPECT_EQ(block, sent) << "every register comes back, bx included";
    const TextScreen& screen = console.screen();
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const bool blanked = row == 6 && column <= 40;
            const Cell expected = blanked ? Cell{32, 0x4E} : before.at(row, column);
            ASSERT_EQ(screen.at(row, column), expected) << row << "," << column;
        }
    }
    EXPECT_EQ(screen.cursor(), before.cursor());
    EXPECT_EQ(screen.colours(), before.colours());
    EXPECT_EQ(screen.attribute(), before.attribute());
}

TEST(WindowScroll, APendingWrapSurvivesTheScroll) {
    SimulatedHost host;
    Console console{host, lettered_screen()};
    console_set_cursor(console, 3, 71);
    // Ten characters from column 71 end exactly at 80, which leaves the wrap pending.
    console_print(console, "0123456789");
    const Cursor pending = console.screen().cursor();
    ASSERT_TRUE(pending.wrap_pending);
    for (const std::uint16_t ax : {std::uint16_t{0x0601}, std::uint16_t{0x0701}}) {
        // The corners 0x0000 and 0x184F are rows 0-24 and columns 0-79, the whole screen. Even
        // then the cursor does not move with the text.
        RegisterBlock block{ax, 0x1F00, 0x0000, 0x184F, 0, 0, 0, 0};
        int number = 0x10;
        call_service(console, number, block, block);
        EXPECT_EQ(console.screen().cursor(), pending);
    }
}

// A 5-row, 10-column window (0-based rows 2-6, columns 10-19). For each window
// row from the top: the window row its cells come from, or -1 for a blank.
struct ScrollCase {
    const char* name;
    std::uint8_t function;
    std::uint8_t lines;
    std::array<int, 5> source;
};

class MultiLineScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(MultiLineScroll, MovesTheWindowAndBlanksTheFreedRowsInBh) {
    const ScrollCase& c = GetParam();
    SimulatedHost host;
    Console console{host, lettered_screen({20, 5, false})};
    const TextScreen before = console.screen();
    // The function goes into AH and the line count into AL, so up2 is 0x0602. The corners 0x020A
    // and 0x0613 are rows 2-6 and columns 10-19 counted from 0, and BH asks for blanks in 0x2A.
    RegisterBlock block{
        static_cast<std::uint16_t>(c.function << 8 | c.lines), 0x2A00, 0x020A, 0x0613, 0, 0, 0, 0};
    const RegisterBlock sent = block;
    int number = 0x10;
    call_service(console, number, block, block);
    EXPECT_EQ(block, sent);

    const TextScreen& screen = console.screen();
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            Cell expected = before.at(row, column);
            const int window_row = row - 3;  // console row 3 is service row 2
            if (window_row >= 0 && window_row < 5 && column >= 11 && column <= 20) {
                const int from = c.source[static_cast<std::size_t>(window_row)];
                // The source is read from the screen before the scroll. For up2, window row 0
                // comes from window row 2, so console row 3 must show what was on row 5.
                expected = from < 0 ? Cell{32, 0x2A} : before.at(from + 3, column);
            }
            ASSERT_EQ(screen.at(row, column), expected) << c.name << " " << row << "," << column;
        }
    }
    EXPECT_EQ(screen.cursor(), before.cursor());
}

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

// A count of 0 blanks the whole window, as does a count equal to its height of 5 or larger. In
// between, the kept rows move by the count and the freed ones turn blank.
INSTANTIATE_TEST_SUITE_P(UpAndDown, MultiLineScroll,
                         ::testing::Values(ScrollCase{"up1", 0x06, 1, {1, 2, 3, 4, -1}},
                                           ScrollCase{"up2", 0x06, 2, {2, 3, 4, -1, -1}},
                                           ScrollCase{"up4", 0x06, 4, {4, -1, -1, -1, -1}},
                                           ScrollCase{"up_height", 0x06, 5, {-1, -1, -1, -1, -1}},
                                           ScrollCase{"up_more", 0x06, 200, {-1, -1, -1, -1, -1}},
                                           ScrollCase{"up_zero", 0x06, 0, {-1, -1, -1, -1, -1}},
                                           ScrollCase{"down1", 0x07, 1, {-1, 0, 1, 2, 3}},
                                           ScrollCase{"down3", 0x07, 3, {-1, -1, -1, 0, 1}},
                                           ScrollCase{"down_height", 0x07, 5, {-1, -1, -1, -1, -1}},
                                           ScrollCase{"down_zero", 0x07, 0, {-1, -1, -1, -1, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
    OsVersion os;
    std::uint16_t ax;
    float version;
    const char* text;
};

TEST(DosVersion, IsTheHostVersionInAlAndAhClampedToBytes) {
    // Major and minor are each limited to 0-255, so {300, -4} gives AL 255 and AH 0. The version
    // is the major plus a hundredth of the minor: 5 and 10 give 5.1, while 6 and 1 give 6.01. A
    // large minor carries over, so 255 and 255 give 255 + 2.55 = 257.55.
    const VersionCase cases[] = {
        {{6, 18}, 0x1206, 6.18f, " 6.18"},   {{6, 22}, 0x1606, 6.22f, " 6.22"},
        {{5, 10}, 0x0A05, 5.1f, " 5.1"},     {{6, 1}, 0x0106, 6.01f, " 6.01"},
        {{7, 10}, 0x0A07, 7.1f, " 7.1"},     {{5, 0}, 0x0005, 5.0f, " 5"},
        {{2, 11}, 0x0B02, 2.11f, " 2.11"},   {{300, -4}, 0x00FF, 255.0f, " 255"},
        {{-1, 999}, 0xFF00, 2.55f, " 2.55"}, {{255, 255}, 0xFFFF, 257.55f, " 257.55"},
    };
    for (const auto& c : cases) {
        SimulatedHost host;
        host.set_os_version(c.os);
        Console console{host};
        // The registers start out non-zero, which shows that BX and CX are really cleared and that
        // the others are kept.
        RegisterBlock block{0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0x1111, 0x2222, 0x3333, 0x0001};
        const float version = query_dos_version(console, block);
        EXPECT_EQ(version, c.version) << c.os.major << "." << c.os.minor;
        EXPECT_EQ(single_to_text(version), c.text);
        EXPECT_EQ(block, (RegisterBlock{c.ax, 0, 0, 0xDDDD, 0x1111, 0x2222, 0x3333, 0x0001}))
            << "AL major, AH minor, BX and CX zero, the rest kept";
    }
}

TEST(DosVersion, AnswersWhateverAlAsks) {
    SimulatedHost host;
    Console console{host};
    // AL is 1 here and not 0; AH alone selects the service. The host's version was not set, and
    // its default, 6.18, comes back as 0x1206: 18 in AH and 6 in AL.
    RegisterBlock block{0x3001, 0, 0, 0, 0, 0, 0, 0};
    int number = 0x21;
    call_service(console, number, block, block);
    EXPECT_EQ(block.ax, 0x1206);
}

}  // namespace
}  // namespace cpushow
