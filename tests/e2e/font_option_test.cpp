// --font in a terminal: the font of the pixels and of a Linux console, read
// wherever it is given, so that a name that cannot be read is said at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/pty_session.hpp"

namespace cpushow::testing {
namespace {

using ::testing::HasSubstr;

TEST(FontOption, AFontThatCannotBeReadEndsTheProgramInAnyTerminal) {
    PtySession session({.arguments = {"--font", "/nonexistent.psf"}});
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
    EXPECT_THAT(session.output(), HasSubstr("/nonexistent.psf: No such file or directory"));
}

}  // namespace
}  // namespace cpushow::testing
