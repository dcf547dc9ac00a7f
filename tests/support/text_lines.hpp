#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace cpushow::testing {

// A text cut at its line feeds; a last line feed starts no empty line.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace cpushow::testing
