#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The lines a reference script under tests/draft/data prints, run with the build's python3.
// Empty when it cannot be run; the caller fails on that.
inline std::vector<std::string> reference_lines(const std::string& script) {
    const std::string command =
        std::string(VORLAMEN_PYTHON) + " " + VORLAMEN_DRAFT_DATA_DIR + "/" + script;
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return lines;
    }
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (pclose(pipe) != 0) {
        lines.clear();
    }
    return lines;
}
