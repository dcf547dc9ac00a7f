/*
 * Runs the whole show on a simulated machine and checks what it puts on the screen, at which tick,
 * and how it ends. Most tests fill a ShowSettings, pass it to run_show and read the ShowResult:
 * the screens and ticks of the prompts that had to wait, the frames presented in order, and the
 * final state. Timing tests turn a frame into a tick with first_tick and a predicate that
 * recognises a scene by one of its cells. ReportScreenOrder builds host, console and processor
 * itself, because it has to look at the screen in the middle of a scene.
 */
#include "run/run_program.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "run/report_findings.hpp"
#include "support/golden_screen.hpp"
#include "support/show_driver.hpp"

namespace cpushow::testing {
namespace {

// Set CPUSHOW_WRITE_GOLDEN=1 to write missing golden screens; each new one is
// read and checked by hand before it is committed.
void expect_golden(const std::string& name, const TextScreen& screen) {
    const std::string actual = golden_text(screen);
    std::string expected = read_golden(name);
    // read_golden gives an empty string for a file that is not there, so an existing golden screen
    // with text in it is never overwritten here. A newly written one is then compared with itself
    // and passes.
    if (expected.empty() && std::getenv("CPUSHOW_WRITE_GOLDEN") != nullptr) {
        write_golden(name, actual);
        expected = actual;
    }
    // A fatal failure returns from this helper only; the calling test goes on to its next screen.
    ASSERT_FALSE(expected.empty()) << "no golden screen " << name;
    EXPECT_EQ(expected, actual) << golden_difference(expected, actual);
}

TEST(WholeShow, EachKeyPromptShowsItsGoldenScreen) {
    const ShowResult run = run_show({});
    EXPECT_EQ(run.exit_code, 0);
    // This has to be fatal, since the lines below index up to prompts[3].
    ASSERT_EQ(run.prompts.size(), 4U);
    expect_golden("title_prompt", run.prompts[0].screen);
    expect_golden("pattern_prompt", run.prompts[1].screen);
    expect_golden("report_prompt", run.prompts[2].screen);
    expect_golden("contact_prompt", run.prompts[3].screen);
}

TEST(WholeShow, TheBorderFollowsTheScenesAndEndsBlack) {
    const ShowResult run = run_show({});
    ASSERT_EQ(run.prompts.size(), 4U);
    const int borders[] = {4, 3, 2, 14};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.prompts[i].screen.border(), borders[i]) << "prompt " << i + 1;
    }
    EXPECT_EQ(run.final_screen.border(), 0);
    // final_screen is the state at the end; this makes sure the black border also reached a
    // presented frame.
    EXPECT_EQ(run.presentations.back().screen.border(), 0) << "the last frame is shown";
}

TEST(WholeShow, TheBorderIsRedForTheWholeTitleSceneAndCyanUntilTheReport) {
    const ShowResult run = run_show({});
    for (const auto& shown : run.presentations) {
        const TextScreen& screen = shown.screen;
        const bool pattern_on_screen = screen.at(1, 1).code == 244 && screen.at(2, 1).code == 245;
        const bool banner_or_blank = screen.at(1, 1) == Cell{32, 0x07};
        // Black borders are passed over because the close-down also leaves a blank corner, with
        // border 0.
        if (banner_or_blank && !pattern_on_screen && screen.border() != 0) {
            EXPECT_EQ(screen.border(), 4);
        }
    }
    const auto* pattern = first_presentation(
        run, [](const TextScreen& screen) { return screen.at(1, 1).code == 244; });
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->screen.border(), 3);
}

TEST(WholeShow, CloseDownClearsTheScreenInTheColoursItWasFoundIn) {
    struct Case {
        Attribute found;
        ColourPair restored;
    };
    // The attribute's low four bits are the foreground, the next three the background, and the top
    // bit adds 16 to the foreground. So 0x9E is foreground 14 + 16 = 30 on background 1, and 0xF0
    // is 0 + 16 = 16 on 7.
    const Case cases[] = {{0x1F, {15, 1}}, {0x07, {7, 0}}, {0x9E, {30, 1}}, {0xF0, {16, 7}}};
    for (const auto& c : cases) {
        ShowSettings settings;
        settings.start_screen.set_colours(c.restored.foreground, c.restored.background);
        settings.start_screen.clear();
        // Unlike the colours, the border is not put back as found: it starts at 5 here and has to
        // end at 0.
        settings.start_screen.set_border(5);
        // Checks the table itself first, so that a wrong pair is not mistaken for a fault of the
        // close-down.
        ASSERT_EQ(settings.start_screen.at(1, 1).attribute, c.found);
        const ShowResult run = run_show(settings);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.final_screen.colours(), c.restored);
        for (const Cell& cell : run.final_screen.cells()) {
            ASSERT_EQ(cell, (Cell{32, c.found}));
        }
        EXPECT_EQ(run.final_screen.border(), 0);
        EXPECT_EQ(run.final_screen.cursor(), (Cursor{1, 1, false}));
    }
}

// Found with its cursor on row 25, the screen's rows 1-24 scroll up before
// the show starts: the colours it keeps for the close-down are those of the
// cell that scrolled into (1, 1), the old row 2's, not row 1's.
TEST(WholeShow, AStartOnRow25KeepsTheColoursOfTheCellThatScrolledIntoTheCorner) {
    ShowSettings settings;
    settings.start_screen.set_colours(15, 1);
    settings.start_screen.clear();
    settings.start_screen.set_cursor(2, 1);
    // Row 1 stays 15 on 1, which is 0x1F, while the text in row 2 gets 14 on 4, which is 0x4E. The
    // two differ so that the final colours tell which row's cell was in the corner.
    settings.start_screen.set_colours(14, 4);
    settings.start_screen.print("$ cpushow");
    settings.start_screen.set_cursor(25, 1);
    const ShowResult run = run_show(settings);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.final_screen.colours(), (ColourPair{14, 4}));
    for (const Cell& cell : run.final_screen.cells()) {
        ASSERT_EQ(cell, (Cell{32, 0x4E}));
    }
}

TEST(WholeShow, TheFirstFrameIsTheBannerNotTheScreenAsFound) {
    ShowSettings settings;
    settings.start_screen.set_colours(15, 1);
    settings.start_screen.clear();
    const ShowResult run = run_show(settings);
    ASSERT_FALSE(run.presentations.empty());
    const TextScreen& first = run.presentations.front().screen;
    // The screen as found is 0x1F all over, so a corner in 0x07 shows that it was not what the
    // first frame presented.
    EXPECT_EQ(first.at(1, 1), (Cell{32, 0x07}));
    EXPECT_EQ(first.at(4, 3), (Cell{15, 0x1F}));
    EXPECT_EQ(first.border(), 4);
}

TEST(WholeShow, TakesExactlyTheTicksItsWaitsAddUpTo) {
    const ShowResult run = run_show({});
    // 18 + 50 waits, then 36 each for the other three scenes, and a 6-tick
    // answer at each of the four prompts.
    EXPECT_EQ(run.ticks, 18 + 50 + 6 + 36 + 6 + 36 + 6 + 36 + 6);
}

// The tick at which a frame first showed what `test` looks for, or -1.
std::int64_t first_tick(const ShowResult& run, const std::function<bool(const TextScreen&)>& test) {
    const auto* shown = first_presentation(run, test);
    // The division drops the part of a tick, so a frame presented anywhere within a tick counts
    // for that tick. No frame has tick -1, so a scene that never shows fails the caller's
    // comparison instead of dereferencing null.
    return shown == nullptr ? -1 : shown->cycle / cycles_per_tick;
}

// Each scene is recognised by one cell, code and attribute together. first_tick takes the first
// match, so the cell chosen must not look like this in any earlier frame.
bool banner_shown(const TextScreen& s) { return s.at(4, 3) == Cell{15, 0x1F}; }
bool pattern_shown(const TextScreen& s) { return s.at(1, 1) == Cell{244, 0x1F}; }
bool report_shown(const TextScreen& s) { return s.at(2, 28) == Cell{219, 0x4F}; }
bool contact_shown(const TextScreen& s) { return s.at(17, 20) == Cell{218, 0x4D}; }

TEST(ShowTiming, EachScenePausesItsTicksBeforeItsPrompt) {
    const ShowResult run = run_show({});
    ASSERT_EQ(run.prompts.size(), 4U);
    const std::int64_t banner = first_tick(run, banner_shown);
    EXPECT_EQ(banner, 0);
    // One second (18 ticks), then the wipe's 50 one-tick waits.
    EXPECT_EQ(run.prompts[0].tick - banner, 18 + 50);
    const std::int64_t pattern = first_tick(run, pattern_shown);
    // The 6 is the delay after which run_show answers a prompt when the settings leave it alone:
    // prompt at 68, pattern at 74.
    EXPECT_EQ(pattern, run.prompts[0].tick + 6) << "the answer starts the next scene";
    EXPECT_EQ(run.prompts[1].tick - pattern, 36);
    const std::int64_t report = first_tick(run, report_shown);
    EXPECT_EQ(report, run.prompts[1].tick + 6);
    EXPECT_EQ(run.prompts[2].tick - report, 36);
    const std::int64_t contact = first_tick(run, contact_shown);
    EXPECT_EQ(contact, run.prompts[2].tick + 6);
    EXPECT_EQ(run.prompts[3].tick - contact, 36);
}

TEST(ShowTiming, TheWipeBeginsOneSecondAfterTheBannerAndTakesFiftyTicks) {
    const ShowResult run = run_show({});
    // Row 4's left half goes in the wipe's fourth step, after its seventh wait.
    const std::int64_t row4_left_gone = first_tick(run, [](const TextScreen& s) {
        return s.at(4, 2) == Cell{32, 0x07};
    });
    // Row 4's left half belongs to step i = 3, and 18 + 2 * 3 = 24.
    EXPECT_EQ(row4_left_gone, 18 + 6);
    const std::int64_t all_gone = first_tick(run, [](const TextScreen& s) {
        // One cell stands for each of the two halves that go last among those watched. Both must
        // still differ from a blank in 0x07 when the banner shows, or the match would come before
        // the wipe.
        return s.at(4, 79) == Cell{32, 0x07} && s.at(23, 2) == Cell{32, 0x07};
    });
    // Step i blanks the left half of row i + 1 at tick 18 + 2i and the right
    // half of row 25 - i one tick later: row 4's right half goes at 61, row
    // 23's left half at 62.
    EXPECT_EQ(all_gone, 62);
}

struct KeyInAPause {
    const char* scene;
    std::int64_t tick;        // when the key comes, counted from the start
    std::int64_t next_scene;  // when the following scene shows
    // Takes one of the scene predicates above and is handed on to first_tick.
    bool (*next_shown)(const TextScreen&);
};

void PrintTo(const KeyInAPause& c, std::ostream* out) { *out << c.scene; }

class AKeyDuringAPause : public ::testing::TestWithParam<KeyInAPause> {};

// The pause ends at the key but does not use it up; the prompt that follows takes it. In the title
// case the key at 5 cuts the 18-tick pause short, the 50-tick wipe still runs in full, and the
// prompt due at 55 is answered at once, so the pattern shows at 55.
TEST_P(AKeyDuringAPause, EndsItAndAnswersThePromptThatFollows) {
    ShowSettings settings;
    settings.typed = {{GetParam().tick, space_key}};
    const ShowResult run = run_show(settings);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(first_tick(run, GetParam().next_shown), GetParam().next_scene);
    // run.prompts holds the prompts that had to wait, so one answered by a key already there is
    // missing from it and the later ones move down by one index.
    EXPECT_EQ(run.prompts.size(), 3U) << "the answered prompt never waits";
}

// Without keys of its own the show takes 0-68 title, 74-110 pattern,
// 116-152 report and 158-194 contact (a 6-tick answer each time).
INSTANTIATE_TEST_SUITE_P(Scenes, AKeyDuringAPause,
                         ::testing::Values(KeyInAPause{"title", 5, 5 + 50, pattern_shown},
                                           KeyInAPause{"pattern", 80, 80, report_shown},
                                           KeyInAPause{"report", 120, 120, contact_shown}),
                         [](const auto& info) { return std::string(info.param.scene); });

TEST(ShowKeys, AKeyInTheTitlePauseStartsTheWipeAtOnce) {
    ShowSettings settings;
    settings.typed = {{5, space_key}};
    const ShowResult run = run_show(settings);
    const std::int64_t row4_left_gone = first_tick(run, [](const TextScreen& s) {
        return s.at(4, 2) == Cell{32, 0x07};
    });
    // The wipe now starts at tick 5 instead of 18, and row 4's left half still goes 6 ticks into
    // it.
    EXPECT_EQ(row4_left_gone, 5 + 6);
}

TEST(ShowKeys, AKeyInTheContactPauseEndsTheShow) {
    ShowSettings settings;
    settings.typed = {{160, space_key}};
    const ShowResult run = run_show(settings);
    EXPECT_EQ(run.exit_code, 0);
    // The contact scene starts at 158. The key at 160 ends its pause and answers its prompt in the
    // same tick, so neither the rest of the 36 ticks nor the 6-tick answer is added.
    EXPECT_EQ(run.ticks, 160);
    EXPECT_EQ(run.prompts.size(), 3U);
}

TEST(ShowKeys, KeysTypedAheadAreDrainedByThePromptAndDoNotReachTheNextScene) {
    ShowSettings settings;
    // Three keys during the wipe, which is no pause: they wait for the prompt.
    settings.typed = {{30, space_key}, {31, KeyPress{0, 0x48}}, {32, space_key}};
    const ShowResult run = run_show(settings);
    ASSERT_EQ(run.prompts.size(), 3U) << "the title prompt is answered at once";
    const std::int64_t pattern = first_tick(run, pattern_shown);
    EXPECT_EQ(pattern, 68);
    // With the title prompt answered at once, prompts[0] is the pattern's prompt. A key left over
    // from the wipe would have cut this pause short and answered that prompt too.
    EXPECT_EQ(run.prompts[0].tick - pattern, 36) << "no key is left over for the pattern pause";
}

TEST(ShowKeys, AFloodOfKeysNeverEndsMoreThanOnePrompt) {
    ShowSettings settings;
    // Without automatic answers the show moves on by the typed keys alone, so each scene change
    // can be traced to one of them.
    settings.answer_after = std::nullopt;
    // All 200 keys arrive at tick 20, within the wipe that runs from 18 to 68, and the title
    // prompt has to take the lot. If one were left, the pattern would end before the key at 200.
    for (int i = 0; i < 200; ++i) {
        settings.typed.emplace_back(20, space_key);
    }
    for (const std::int64_t tick : {200, 300, 400}) {
        settings.typed.emplace_back(tick, space_key);
    }
    const ShowResult run = run_show(settings);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(first_tick(run, pattern_shown), 68);
    EXPECT_EQ(first_tick(run, report_shown), 200);
    EXPECT_EQ(first_tick(run, contact_shown), 300);
    EXPECT_EQ(run.ticks, 400);
}

// The fixed texts of the report and contact screens, each at its place and
// in its colours, cell by cell (the golden screens were written by the code).
TEST(ReportAndContact, EachFixedTextStandsAtItsPlaceInItsColours) {
    struct Placed {
        const char* name;
        std::size_t prompt;  // 2: the report's, 3: the contact screen's
        int row;
        int column;
        std::string text;
        Attribute attribute;
    };
    // The entries made of blanks check the box's own colours beside the text. The contact line has
    // 37 characters from column 23 and so ends in column 59; the blanks from column 60 follow it
    // directly, in 0x4D where the text is in 0x4F.
    const Placed texts[] = {
        {"heading", 2, 4, 31, "A test for your CPU!", 0x4F},
        {"heading box left of the text", 2, 4, 29, "  ", 0x4F},
        {"processor box caption", 2, 11, 40, "CPU", 0x7E},
        {"version caption", 2, 21, 6, "DOS Version", 0x7E},
        {"contact line", 3, 18, 23, "Problems with cpushow? See its README", 0x4F},
        {"contact box left of the line", 3, 18, 21, "  ", 0x4D},
        {"contact box right of the line", 3, 18, 60, "  ", 0x4D},
        {"the report under the contact box", 3, 21, 6, "DOS Version", 0x7E},
    };
    const ShowResult run = run_show(ShowSettings{});
    ASSERT_EQ(run.prompts.size(), 4U);
    for (const Placed& placed : texts) {
        SCOPED_TRACE(placed.name);
        const TextScreen& screen = run.prompts[placed.prompt].screen;
        for (std::size_t i = 0; i < placed.text.size(); ++i) {
            const int column = placed.column + static_cast<int>(i);
            EXPECT_EQ(screen.at(placed.row, column),
                      (Cell{static_cast<std::uint8_t>(placed.text[i]), placed.attribute}))
                << "row " << placed.row << " column " << column;
        }
    }
}

struct ReportCase {
    const char* name;
    simulation::ProcessorModel processor;
    OsVersion os;
    std::string label;
    // First column of the label in row 12. The label is centred in the nine columns 37-45 with an
    // odd blank going to the right: four or five characters start at 39, six at 38.
    int label_column;
    // The text expected for os, which reads as the major number plus the minor in hundredths,
    // without trailing zeros: {3, 30} gives 3.3, {5, 0} gives 5, and {255, 255} gives 255 + 2.55 =
    // 257.55.
    std::string version;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class ReportScreen : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportScreen, PlacesTheLabelAndTheVersionInTheirBoxes) {
    const ReportCase& c = GetParam();
    ShowSettings settings;
    settings.processor = c.processor;
    settings.os = c.os;
    const ShowResult run = run_show(settings);
    ASSERT_EQ(run.prompts.size(), 4U);
    const TextScreen& screen = run.prompts[2].screen;
    // Row 12, the processor box's bottom row: columns 37-45 in 14 on 7.
    for (int column = 37; column <= 45; ++column) {
        // Negative to the left of the label and at least its size to the right, where a blank is
        // expected. With 80386 at column 39, column 37 has offset -2 and is blank, 43 has offset 4
        // and holds the 6, and 44 is blank again. Checking the full width also catches stray
        // characters.
        const int offset = column - c.label_column;
        const char expected = offset >= 0 && offset < static_cast<int>(c.label.size())
                                  ? c.label[static_cast<std::size_t>(offset)]
                                  : ' ';
        EXPECT_EQ(screen.at(12, column), (Cell{static_cast<std::uint8_t>(expected), 0x7E}))
            << "row 12 column " << column;
    }
    // Row 22, the version box's bottom row: columns 5-17, the text from column 10.
    for (int column = 5; column <= 17; ++column) {
        // The version is not centred: whatever its length it starts in column 10, so 257.55 fills
        // columns 10-15.
        const int offset = column - 10;
        const char expected = offset >= 0 && offset < static_cast<int>(c.version.size())
                                  ? c.version[static_cast<std::size_t>(offset)]
                                  : ' ';
        EXPECT_EQ(screen.at(22, column), (Cell{static_cast<std::uint8_t>(expected), 0x7E}))
            << "row 22 column " << column;
    }
}

// The report without a show finds what the report screen shows, by the same
// probe of the same processor and the same version service.
TEST_P(ReportScreen, IsWhatTheReportWithoutAShowFinds) {
    const ReportCase& c = GetParam();
    // A fresh processor of the same model, so nothing a show did to its flags can affect this
    // probe.
    simulation::SimulatedProcessor processor(c.processor, simulation::interrupt_flag);
    const ReportFindings findings = find_report_without_show(processor, c.os);
    EXPECT_EQ(findings, (ReportFindings{c.label, c.version}));
    EXPECT_EQ(report_lines(findings), "CPU: " + c.label + "\nDOS Version: " + c.version + "\n");
}

// The processor as the show sees it, with the screen as it was at the probe's
// first question.
class WatchedProcessor final : public ProcessorPort {
public:
    // Both arguments are kept by reference and must outlive this object.
    WatchedProcessor(ProcessorPort& inner, const Console& console)
        : inner_(inner), console_(console) {}
    // Empty until the first watched call, then a copy that later drawing does not change.
    std::optional<TextScreen> at_probe;

    std::uint16_t read_flags() override {
        seen();
        return inner_.read_flags();
    }
    void write_flags(std::uint16_t flags) override {
        seen();
        inner_.write_flags(flags);
    }
    // The calls that forward without seen() take no picture. The test therefore relies on the
    // probe opening with read_flags, write_flags or disable_interrupts.
    std::uint32_t read_eflags() override { return inner_.read_eflags(); }
    void write_eflags(std::uint32_t eflags) override { inner_.write_eflags(eflags); }
    void disable_interrupts() override {
        seen();
        inner_.disable_interrupts();
    }
    void enable_interrupts() override { inner_.enable_interrupts(); }
    std::uint32_t cpuid_leaf1_eax() override { return inner_.cpuid_leaf1_eax(); }

private:
    void seen() {
        // Keeps the first picture only; the screen at later questions would say nothing about when
        // the probe began.
        if (!at_probe) {
            at_probe = console_.screen();
        }
    }
    ProcessorPort& inner_;
    const Console& console_;
};

// The simulated host, with the screen as it was when the version was asked.
class WatchedHost final : public Host {
public:
    explicit WatchedHost(SimulatedHost& inner) : inner_(inner) {}
    // Set after construction, because the Console needs its host first. It must be set before
    // os_version is called, which dereferences it.
    const Console* console = nullptr;
    std::optional<TextScreen> at_version;

    void present(const TextScreen& screen) override { inner_.present(screen); }
    std::optional<KeyPress> take_key() override { return inner_.take_key(); }
    std::uint32_t clock_ticks() override { return inner_.clock_ticks(); }
    void wait(WaitFor reason) override { inner_.wait(reason); }
    void ring_bell() override { inner_.ring_bell(); }
    OsVersion os_version() override {
        // Taken before the inner host answers, so nothing drawn from the answer can be in it. A
        // second question would replace the picture.
        at_version = console->screen();
        return inner_.os_version();
    }

private:
    SimulatedHost& inner_;
};

// Compares code and attribute of each cell, so a row with the right text in other colours counts
// as different.
bool same_row(const TextScreen& a, const TextScreen& b, int row) {
    for (int column = 1; column <= screen_columns; ++column) {
        if (a.at(row, column) != b.at(row, column)) {
            return false;
        }
    }
    return true;
}

// The report screen probes the processor right after drawing the processor
// box, before the label's row, and asks the version right after drawing the
// version box, before its caption: rows 11 and 12 hold the processor box's
// caption and label, row 20 the version box's top, row 21 its caption.
TEST(ReportScreenOrder, EachFindingIsMadeRightAfterItsBoxIsDrawn) {
    SimulatedHost simulated(400000);
    simulated.set_os_version({6, 22});
    std::vector<TextScreen> prompts;
    // A prompt stays up over several waits. Remembering whether the previous wait already saw it
    // lets the callback record each prompt once and type one answer for it, instead of a key at
    // every wait.
    bool prompt_showing = false;
    simulated.on_wait = [&](SimulatedHost& waiting) {
        // Null as long as no frame has been presented.
        const TextScreen* shown = waiting.last_presented();
        const bool showing = shown != nullptr && shows_prompt(*shown);
        if (showing && !prompt_showing) {
            prompts.push_back(*shown);
            waiting.type_at_tick(waiting.elapsed_ticks() + 6, space_key);
        }
        // Updated at every wait, also when no prompt shows, so that the next prompt counts as new.
        prompt_showing = showing;
    };
    WatchedHost host(simulated);
    Console console(host);
    host.console = &console;
    simulation::SimulatedProcessor machine(
        simulation::model_with_cpuid("80486 with CPUID", 0x0000'0480), simulation::interrupt_flag);
    WatchedProcessor processor(machine, console);

    ASSERT_EQ(run_program(console, processor), 0);
    ASSERT_EQ(prompts.size(), 4U);
    ASSERT_TRUE(processor.at_probe.has_value());
    ASSERT_TRUE(host.at_version.has_value());
    // The finished report is the measure for both pictures: a row that equals it was already
    // drawn, one that differs was still to come. Row 12 differs at the probe and matches at the
    // version question, so the label is printed between the two.
    const TextScreen& report = prompts[2];

    EXPECT_TRUE(same_row(*processor.at_probe, report, 11)) << "the processor box is drawn";
    EXPECT_FALSE(same_row(*processor.at_probe, report, 12)) << "the label is not yet printed";
    EXPECT_FALSE(same_row(*processor.at_probe, report, 20)) << "the version box is not yet drawn";

    EXPECT_TRUE(same_row(*host.at_version, report, 12)) << "the label is printed";
    EXPECT_TRUE(same_row(*host.at_version, report, 20)) << "the version box is drawn";
    EXPECT_FALSE(same_row(*host.at_version, report, 21)) << "its caption is not yet printed";
}

// Both ReportScreen tests run for each machine. The CPUID values carry the family in bits 8-11:
// 0x633 is family 6 and gives 80686, 0xF29 is family 15 and gives 801586, the one six-character
// label here.
INSTANTIATE_TEST_SUITE_P(
    Machines, ReportScreen,
    ::testing::Values(ReportCase{"i8088_dos622",
                                 simulation::sixteen_bit_model("8088", 0xF000),
                                 {6, 22},
                                 "8088",
                                 39,
                                 "6.22"},
                      ReportCase{"i80386_dos500",
                                 simulation::model_without_cpuid("80386", false),
                                 {5, 0},
                                 "80386",
                                 39,
                                 "5"},
                      ReportCase{"family15_dos330",
                                 simulation::model_with_cpuid("family 15", 0xF29),
                                 {3, 30},
                                 "801586",
                                 38,
                                 "3.3"},
                      ReportCase{"family6_dos1000",
                                 simulation::model_with_cpuid("family 6", 0x633),
                                 {10, 0},
                                 "80686",
                                 39,
                                 "10"},
                      ReportCase{"pentium_kernel618",
                                 simulation::model_with_cpuid("Pentium", 0x543),
                                 {6, 18},
                                 "80586",
                                 39,
                                 "6.18"},
                      ReportCase{"i80286_dos231",
                                 simulation::sixteen_bit_model("80286", 0x0000),
                                 {255, 255},
                                 "80286",
                                 39,
                                 "257.55"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowAtMidnight, AWipeThatCrossesMidnightFinishesNormally) {
    // Puts midnight 1 to 50 ticks into the 50-tick wipe, at both ends and between. With 20, the
    // show starts 38 ticks before the day ends: 18 for the pause and 20 of the wipe.
    for (const std::uint32_t before_midnight : {1U, 20U, 25U, 49U, 50U}) {
        ShowSettings settings;
        // The wipe starts 18 ticks after the start.
        settings.start_tick = ticks_per_day - 18 - before_midnight;
        const ShowResult run = run_show(settings);
        EXPECT_EQ(run.exit_code, 0);
        ASSERT_EQ(run.prompts.size(), 4U);
        // Prompt ticks count from the start of the show, so the expected 68 is the same for every
        // start time.
        EXPECT_EQ(run.prompts[0].tick, 18 + 50) << before_midnight << " ticks before midnight";
        for (const Cell& cell : run.prompts[0].screen.cells()) {
            // Cells in 0x0B are let through, as the prompt is on the screen by now; all others
            // must be wiped.
            if (cell.attribute != 0x0B) {
                ASSERT_EQ(cell, (Cell{32, 0x07}));
            }
        }
    }
}

}  // namespace
}  // namespace cpushow::testing
