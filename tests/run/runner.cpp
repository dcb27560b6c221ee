#include "runner.h"

#include <gtest/gtest.h>

namespace vorn::end_to_end {

std::vector<std::string> Runner::launcher() const {
    return {program_command.begin(), program_command.end() - 1};
}

std::vector<std::string> Runner::launched(std::initializer_list<std::string> words) const {
    std::vector<std::string> command = launcher();
    command.insert(command.end(), words);
    return command;
}

Runner& runner() {
    static Runner settings;
    return settings;
}

Running RunFolder::start(const ChildSetUp& set_up, const Streams& streams,
                         const std::vector<std::string>& command) const {
    return testing::start_program(path(), command, set_up, streams);
}

RunResult RunFolder::run(const ChildSetUp& set_up, const Streams& streams) const {
    return finish(start(set_up, streams));
}

std::string lines(std::initializer_list<long long> values) {
    std::string text;
    for (const long long value : values) {
        text += std::to_string(value) + "\r\n";
    }
    return text;
}

void expect_stop(const RunResult& result, int code, std::uint32_t location, const char* what) {
    // Linux keeps the low 8 bits of an exit status, here those of a Windows
    // error number that Wine gives.
    EXPECT_EQ(result.status, code % 256) << what;
    EXPECT_EQ(result.standard_output, documented::stop_report(code, location)) << what;
    EXPECT_EQ(result.standard_error, "") << what;
}

}  // namespace vorn::end_to_end
