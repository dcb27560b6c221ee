// Drives whole runs on the in-memory platform with a fault injected into each
// file call in turn, and checks the code, the check that stops the run, the
// report, and what "vorn.out" holds afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "documented.h"
#include "memory_platform.h"
#include "report/range_report.h"
#include "report/text_file.h"

namespace vorn {
namespace {

using memory_platform::Call;
using memory_platform::CallRecord;
using memory_platform::Fault;
namespace location = documented::location;
using documented::earlier_output;
using documented::output_for_1_100;

struct Scenario {
    std::string input;
    std::uint32_t read_chunk;
    bool character_device;
};

struct InjectedFault {
    std::size_t call_number;
    Fault fault;
    platform::ErrorCode code;
};

struct Outcome {
    std::optional<std::uint32_t> status;  // empty when the run ended normally
    std::string standard_output;
    std::optional<std::string> output;
    std::vector<CallRecord> calls;
};

Outcome run(const Scenario& scenario, const std::vector<InjectedFault>& faults = {}) {
    memory_platform::reset();
    memory_platform::set_read_chunk(scenario.read_chunk);
    memory_platform::set_character_device(scenario.character_device);
    memory_platform::put_file("vorn.in", scenario.input);
    memory_platform::put_file("vorn.out", earlier_output);
    for (const InjectedFault& injected : faults) {
        memory_platform::inject(injected.call_number, injected.fault, injected.code);
    }
    io_status = 0;
    Outcome outcome;
    try {
        run_range_report();
    } catch (const memory_platform::ProcessEnded& ended) {
        outcome.status = ended.status;
    }
    outcome.standard_output = memory_platform::standard_output();
    outcome.output = memory_platform::file("vorn.out");
    outcome.calls = memory_platform::calls();
    return outcome;
}

std::string report(std::uint32_t code, std::uint32_t location) {
    return documented::stop_report(static_cast<int>(code), location);
}

struct Expected {
    std::optional<std::uint32_t> status;
    std::string standard_output;
    std::string output;
};

void expect_outcome(const Outcome& got, const Expected& expected, const std::string& what) {
    EXPECT_EQ(got.status, expected.status) << what;
    EXPECT_EQ(got.standard_output, expected.standard_output) << what;
    EXPECT_EQ(got.output, expected.output) << what;
}

Expected stop(std::uint32_t code, std::uint32_t location, const std::string& output) {
    return {code, report(code, location), output};
}

bool creates_output(const Outcome& outcome) {
    for (const CallRecord& record : outcome.calls) {
        if (record.call == Call::create_output) {
            return true;
        }
    }
    return false;
}

// The input that a read failing at this call leaves: the bytes given before it.
std::string input_before(const Outcome& clean, std::size_t call_index, const std::string& input) {
    std::size_t delivered = 0;
    for (std::size_t i = 0; i < call_index; ++i) {
        if (clean.calls[i].call == Call::read) {
            delivered += clean.calls[i].transferred;
        }
    }
    return input.substr(0, delivered);
}

// The code a failed read leaves: the read ends the input, so the run goes on
// as it would on a file of just the bytes delivered before it. Where that
// file stops the run with 106, so does the failed read; where it is read
// without a stop, the read's own code stands.
std::uint32_t code_after_failed_read(const std::string& delivered, platform::ErrorCode read_code) {
    const Outcome cut_short = run({delivered, 4096, false});
    const std::uint32_t malformed = documented::code::malformed_number;
    return cut_short.status == malformed ? malformed : read_code;
}

// Where a write's failure is caught: a device is written, and checked, line by
// line; a disk file only at the close.
std::uint32_t write_check(const Scenario& scenario, std::size_t write_number) {
    return scenario.character_device
               ? location::first_line + static_cast<std::uint32_t>(write_number - 1)
               : location::close_output;
}

constexpr platform::ErrorCode open_error = documented::code::path_not_found;
constexpr platform::ErrorCode read_error = documented::code::read_fault;
constexpr platform::ErrorCode create_error = documented::code::read_only;

void check_every_fault(const Scenario& scenario, const std::string& clean_output) {
    const Outcome clean = run(scenario);
    expect_outcome(clean, {std::nullopt, "", clean_output}, "no fault");

    std::size_t writes = 0;
    std::string written;  // what the clean run had written before this call
    bool output_created = false;
    for (std::size_t index = 0; index < clean.calls.size(); ++index) {
        const std::size_t number = index + 1;
        const std::string what = "fault at call " + std::to_string(number) + " of input '" +
                                 scenario.input + "', reads of " +
                                 std::to_string(scenario.read_chunk) +
                                 (scenario.character_device ? ", device" : ", disk file");
        switch (clean.calls[index].call) {
            case Call::open_input: {
                const Outcome got = run(scenario, {{number, Fault::fail, open_error}});
                expect_outcome(got, stop(open_error, location::open_input, earlier_output), what);
                EXPECT_FALSE(creates_output(got)) << what;
                break;
            }
            case Call::read: {
                const std::uint32_t code =
                    code_after_failed_read(input_before(clean, index, scenario.input), read_error);
                const Outcome got = run(scenario, {{number, Fault::fail, read_error}});
                expect_outcome(got, stop(code, location::read_bounds, earlier_output), what);
                EXPECT_FALSE(creates_output(got)) << what;
                break;
            }
            case Call::create_output: {
                const Outcome got = run(scenario, {{number, Fault::fail, create_error}});
                expect_outcome(got, stop(create_error, location::create_output, earlier_output),
                               what);
                output_created = true;
                break;
            }
            case Call::write: {
                ++writes;
                const std::uint32_t check = write_check(scenario, writes);
                expect_outcome(run(scenario, {{number, Fault::fail, 0}}),
                               stop(documented::code::short_write, check, written),
                               what + ", nothing written");
                // A partial write that makes progress is retried to the end.
                expect_outcome(run(scenario, {{number, Fault::write_one_byte, 0}}),
                               {std::nullopt, "", clean_output}, what + ", one byte written");
                expect_outcome(run(scenario, {{number, Fault::write_one_byte, 0},
                                              {number + 1, Fault::fail, 0}}),
                               stop(documented::code::short_write, check,
                                    written + clean_output.substr(written.size(), 1)),
                               what + ", one byte then nothing");
                written += clean_output.substr(written.size(), clean.calls[index].transferred);
                break;
            }
            case Call::close: {
                // The output's close may be where a deferred write fails; the
                // input's has nothing to lose.
                expect_outcome(run(scenario, {{number, Fault::fail, 0}}),
                               output_created ? stop(documented::code::short_write,
                                                     location::close_output, clean_output)
                                              : Expected{std::nullopt, "", clean_output},
                               what);
                break;
            }
        }
    }
    EXPECT_EQ(writes, scenario.character_device ? 7u : 1u);
}

TEST(FaultInjection, EveryCallOfARunOnADiskFile) {
    for (const std::uint32_t chunk : {1u, 3u, 256u}) {
        check_every_fault({"1 100\r\n", chunk, false}, output_for_1_100);
        check_every_fault({"  1\t\r\n 100 junk\r\nmore", chunk, false}, output_for_1_100);
        check_every_fault({"1\n\n\n\n100 $", chunk, false}, output_for_1_100);
        check_every_fault({"\t\t\t1 %1100100\r", chunk, false}, output_for_1_100);
    }
}

TEST(FaultInjection, EveryCallOfARunOnACharacterDevice) {
    for (const std::uint32_t chunk : {1u, 256u}) {
        check_every_fault({"1 100\r\n", chunk, true}, output_for_1_100);
    }
}

// The run's read statement ends with its own line skip: it reads the whole
// first line, however long, through TAB and NUL bytes, and not a byte after.
// Here the read after the first buffer fails, so a run that reads on into the
// next buffer stops with that read's code, and one that stops short does not.
TEST(RunReading, TheRunReadsItsWholeFirstLine) {
    // "1 100", then a TAB, a NUL and filler, with the LF at index `line_end`.
    const auto input_with_line_end_at = [](std::size_t line_end) {
        std::string line = std::string("1 100 \t") + '\0' + " junk";
        line.resize(line_end, 'x');
        return line + "\nthe next line\n";
    };
    struct Case {
        const char* what;
        std::string input;
        Expected expected;
    };
    const Case cases[] = {
        {"the line ends with the first buffer's last byte",
         input_with_line_end_at(255),
         {std::nullopt, "", output_for_1_100}},
        {"the line ends with the next buffer's first byte", input_with_line_end_at(256),
         stop(read_error, location::read_bounds, earlier_output)},
    };
    for (const Case& c : cases) {
        // The calls: the input's open, its first read, and then its second
        // read, or its close when the line ended within the first buffer.
        expect_outcome(run({c.input, 4096, false}, {{3, Fault::fail, read_error}}), c.expected,
                       c.what);
    }
}

// From a pipe, the run waits for the end of its first line, however long the
// writer takes to write it, and asks for nothing more once it has it.
TEST(RunReading, FromAPipeTheRunWaitsForTheLineEnd) {
    struct Case {
        const char* what;
        std::string input;
        std::size_t written;
        std::size_t reads_past;  // reads that would wait for more
    };
    const Case cases[] = {
        {"the line end not written yet", "1 100 junk\nthe next line\n", 10, 1},
        {"the line end written", "1 100 junk\nthe next line\n", 11, 0},
        // A CR ends the line: the LF that may follow it is not waited for.
        {"a CR written, its LF not yet", "1 100\r\nthe next line\n", 6, 0},
    };
    for (const Case& c : cases) {
        memory_platform::reset();
        memory_platform::set_pipe_input(c.written, false);
        memory_platform::put_file("vorn.in", c.input);
        io_status = 0;
        run_range_report();
        EXPECT_EQ(memory_platform::file("vorn.out"), output_for_1_100) << c.what;
        EXPECT_EQ(memory_platform::reads_past_input(), c.reads_past) << c.what;
        std::size_t delivered = 0;
        for (const CallRecord& record : memory_platform::calls()) {
            delivered += record.call == Call::read ? record.transferred : 0;
        }
        EXPECT_EQ(delivered, c.written) << c.what;
    }
}

TEST(FaultInjection, OutputIsCreatedOnlyAfterTheInputIsClosed) {
    const Outcome clean = run({"1 100\r\n", 2, false});
    std::vector<Call> order;
    for (const CallRecord& record : clean.calls) {
        if (record.call != Call::read && record.call != Call::write) {
            order.push_back(record.call);
        }
    }
    const std::vector<Call> expected = {Call::open_input, Call::close, Call::create_output,
                                        Call::close};
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace vorn
