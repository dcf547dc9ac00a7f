#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/captured_run.hpp"
#include "e2e/show_screens.hpp"

namespace cpushow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A copy of the program in a folder of its own, with the window's module
// wherever a case puts it (or nowhere), removed with the folder.
class ProgramCopy {
public:
    ProgramCopy() {
        std::string name = (fs::temp_directory_path() / "cpushow-module.XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = name;
        fs::create_directories(folder_ / "bin");
        fs::copy_file(program_binary(), program());
    }
    ~ProgramCopy() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    std::string program() const { return (folder_ / "bin" / "cpushow").string(); }
    // Where the program looks: next to itself, and where an install puts it.
    fs::path next_to_program() const { return folder_ / "bin" / CPUSHOW_WINDOW_MODULE; }
    fs::path installed_place() const {
        return (folder_ / "bin" / CPUSHOW_WINDOW_MODULE_FROM_PROGRAM / CPUSHOW_WINDOW_MODULE)
            .lexically_normal();
    }
    static void put(const fs::path& from, const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to);
    }

private:
    fs::path folder_;
};

// The terminal show needs no window: with no module anywhere it runs through
// its four prompts and ends with 0.
TEST(WindowModule, TheTerminalShowRunsWithoutTheModule) {
    const ProgramCopy copy;
    PtySession session({.binary = copy.program()});
    for (int prompt = 0; prompt < 4; ++prompt) {
        ASSERT_TRUE(wait_for_next_prompt(session, truecolour)) << "prompt " << prompt;
        session.send("k");
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
}

// The window's module as each case leaves it: a module that is missing or
// cannot be loaded is one line that says why, and exit 1; one found at
// either place is loaded, and the window then fails only for the display
// that is not there.
TEST(WindowModule, AMissingOrBrokenModuleSaysWhyAndAFoundOneIsLoaded) {
    struct Case {
        const char* name;
        std::function<void(const ProgramCopy&)> arrange;
        std::vector<const char*> says;
    };
    const std::vector<Case> cases = {
        // Installed from the packages without the window's own: the one to install.
        {"no module",
         [](const ProgramCopy&) {},
         {"cpushow: the window is not installed (no ", CPUSHOW_WINDOW_MODULE,
          "); install the cpushow-window package"}},
        {"a module that is not a library",
         [](const ProgramCopy& copy) {
             std::ofstream(copy.next_to_program()) << "not a library, only its name\n";
         },
         {"cpushow: cannot load the window (", CPUSHOW_WINDOW_MODULE}},
        {"a library without the entry point",
         [](const ProgramCopy& copy) {
             ProgramCopy::put(CPUSHOW_OTHER_LIBRARY, copy.installed_place());
         },
         {"cpushow: cannot load the window (", "cpushow_open_window"}},
        {"the module next to the program",
         [](const ProgramCopy& copy) {
             ProgramCopy::put(CPUSHOW_WINDOW_MODULE_PATH, copy.next_to_program());
         },
         {"the display :65000 cannot be reached"}},
        {"the module where an install puts it",
         [](const ProgramCopy& copy) {
             ProgramCopy::put(CPUSHOW_WINDOW_MODULE_PATH, copy.installed_place());
         },
         {"the display :65000 cannot be reached"}},
    };
    for (const Case& test : cases) {
        const ProgramCopy copy;
        test.arrange(copy);
        TerminalEnvironment environment;
        environment.others = {"DISPLAY=:65000", "XDG_RUNTIME_DIR=" + ::testing::TempDir()};
        const CapturedRun run = run_captured({"--window"}, {}, environment, copy.program());
        EXPECT_EQ(run.status, ExitStatus::exited(1)) << test.name;
        EXPECT_THAT(run.err, StartsWith("cpushow: ")) << test.name;
        for (const char* part : test.says) {
            EXPECT_THAT(run.err, HasSubstr(part)) << test.name;
        }
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << test.name << ": " << run.err;
    }
}

}  // namespace
}  // namespace cpushow::testing
