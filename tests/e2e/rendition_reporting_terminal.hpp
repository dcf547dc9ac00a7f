#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cpushow::testing {

// A terminal's answers to status requests for its rendition (DECRQSS,
// DCS $ q m ST), which libvterm's are not the test's to choose: it reads what
// the program writes, keeps the SGR parameters in force since the last
// reset, and answers DCS 1 $ r <them> m ST; it answers the primary device
// attributes request (CSI c) too. Hooked to a session by
// PtySession::answer_output.
class RenditionReportingTerminal {
public:
    enum class Answers {
        LikeXterm,   // what was set, 24 bits in colons with the colour space (38:2::r:g:b)
        Nearest256,  // 24 bits kept as the nearest of 256 (38;5;16), the rest as set
        Nothing,     // no status requests: the device attributes alone
    };

    explicit RenditionReportingTerminal(Answers answers) : answers_(answers) {}

    // Takes bytes the program wrote; returns the terminal's answers to them.
    std::string answer(std::string_view output);

    // How many status requests the program sent.
    int requests() const { return requests_; }

private:
    void csi_done(std::string& answers);
    std::string rendition() const;

    enum class State { Ground, Escape, Csi, Dcs, DcsEscape };
    Answers answers_;
    State state_ = State::Ground;
    std::string sequence_;                // the CSI or DCS under way
    std::vector<std::string> rendition_;  // the SGR parameters in force
    int requests_ = 0;
};

}  // namespace cpushow::testing
