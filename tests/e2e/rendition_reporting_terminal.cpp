/*
 * Plays the terminal's side of a query: reads the program's output byte by byte, tracks the SGR
 * parameters set so far and builds replies for the caller to type back. The parser's state, the
 * sequence under way and the rendition live in the object, so a sequence split between two reads
 * still parses. Completed CSI sequences update the rendition or ask for device attributes; a
 * completed status request is answered from the rendition as it stands at that byte.
 */
#include "e2e/rendition_reporting_terminal.hpp"

#include <vector>

namespace cpushow::testing {

namespace {

constexpr char esc = '\x1b';
constexpr std::string_view attributes_answer = "\x1b[?64;22c";

// Splits at semicolons and keeps empty fields: "" gives one empty field, so a bare CSI m reaches
// csi_done as a reset, and "1;" gives "1" and "".
std::vector<std::string> fields_of(std::string_view parameters) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= parameters.size()) {
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        fields.emplace_back(parameters.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

}  // namespace

std::string RenditionReportingTerminal::answer(std::string_view output) {
    std::string answers;
    for (const char byte : output) {
        switch (state_) {
        case State::Ground:
            if (byte == esc) {
                state_ = State::Escape;
            }
            break;
        case State::Escape:
            sequence_.clear();
            state_ = byte == '[' ? State::Csi : byte == 'P' ? State::Dcs : State::Ground;
            break;
        case State::Csi:
            sequence_ += byte;
            // The final byte is already in sequence_, so csi_done can call back() on it without
            // finding it empty.
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::Ground;
                csi_done(answers);
            } else if (byte < 0x20) {
                state_ = State::Ground;
            }
            break;
        case State::Dcs:
            if (byte == esc) {
                state_ = State::DcsEscape;
            } else {
                sequence_ += byte;
            }
            break;
        case State::DcsEscape:
            state_ = State::Ground;
            if (byte == '\\' && sequence_ == "$qm") {
                // Counted even when the mode sends no reply, so a test can still see that the
                // program asked.
                ++requests_;
                if (answers_ != Answers::Nothing) {
                    answers += "\x1bP1$r" + rendition() + "m\x1b\\";
                }
            }
            break;
        }
    }
    return answers;
}

void RenditionReportingTerminal::csi_done(std::string& answers) {
    if (sequence_ == "c" || sequence_ == "0c") {
        answers += attributes_answer;
        return;
    }
    if (sequence_.back() != 'm') {
        return;
    }
    const std::vector<std::string> fields = fields_of(sequence_.substr(0, sequence_.size() - 1));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool extended = fields[i] == "38" || fields[i] == "48";
        // A colour's fields are taken as one group, so a zero component is not read as a reset:
        // 48;2;0;0;0 appends five fields, then i moves on by 4 and the loop adds the last step.
        const std::size_t count = !extended || i + 1 >= fields.size() ? 1
                                  : fields[i + 1] == "2"              ? 5
                                  : fields[i + 1] == "5"              ? 3
                                                                      : 1;
        if (fields[i].empty() || fields[i] == "0") {
            rendition_.clear();
            continue;
        }
        for (std::size_t k = 0; k < count && i + k < fields.size(); ++k) {
            // Appended without replacing earlier values: 31 and then 32 leaves both, in order,
            // until a reset.
            rendition_.push_back(fields[i + k]);
        }
        i += count - 1;
    }
}

std::string RenditionReportingTerminal::rendition() const {
    const std::vector<std::string>& fields = rendition_;
    std::string said = answers_ == Answers::LikeXterm ? "0" : "";
    const auto add = [&said](const std::string& text) { said += (said.empty() ? "" : ";") + text; };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) {
            // An empty field in the reply would read as 0, a reset.
            continue;
        }
        const bool extended = fields[i] == "38" || fields[i] == "48";
        if (extended && i + 4 < fields.size() && fields[i + 1] == "2") {
            if (answers_ == Answers::LikeXterm) {
                // For example, 1;38;2;10;20;30 is reported as 0;1;38:2::10:20:30.
                add(fields[i] + ":2::" + fields[i + 2] + ":" + fields[i + 3] + ":" + fields[i + 4]);
            } else if (fields[i] == "38") {
                add("38;5;16");
            } else {
                add("4;5");  // mlterm's reading of 48;2;4;5;6
            }
            i += 4;
        } else if (extended && i + 2 < fields.size() && fields[i + 1] == "5") {
            add(fields[i] + ";5;" + fields[i + 2]);
            i += 2;
        } else {
            add(fields[i]);
        }
    }
    return said;
}

}  // namespace cpushow::testing
