/*
 * Keeps a script in a uniquely named temporary file for the life of one object: the constructor
 * creates, fills and closes it, readers open it by its path, and the destructor removes it.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/fd_io.hpp"

namespace cpushow::bench {

// The floor's script in a file of its own for as long as it is needed.
class ScriptFile {
public:
    explicit ScriptFile(std::string_view script) {
        char name[] = "/tmp/terminal_floor_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            throw std::runtime_error("cannot make a file for the floor's script");
        }
        path_ = name;
        const bool written = write_all(fd, script);
        close(fd);
        if (!written) {
            // No destructor runs for an object whose constructor throws, so the file is removed
            // here.
            unlink(path_.c_str());
            throw std::runtime_error("cannot write the floor's script");
        }
    }
    ~ScriptFile() { unlink(path_.c_str()); }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace cpushow::bench
