// The Windows platform's own decisions, through the real platform_win32.cpp,
// run under Wine: which GetLastError number becomes which code, and what a
// short or failing WriteFile and a missing standard output do. Any call can be
// made to fail with a chosen error number, or a write to take one byte; every
// other call goes to kernel32 on real files in the working folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "documented.h"
#include "report/interrupt_win32.h"
#include "report/platform.h"
#include "report/text_file.h"
#include "report/win32_calls.h"

namespace platform = vorn::platform;
namespace code = vorn::documented::code;

namespace {

using platform::kernel32_calls;

// The error number the next failed call leaves for GetLastError.
DWORD planned_error = 0;
// Writes that still take a single byte, and then whether writes fail.
int one_byte_writes = 0;
bool writes_fail = false;
int std_handle_asked = 0;
std::string standard_output;

HANDLE failing_create(LPCSTR, DWORD, DWORD, DWORD) {
    SetLastError(planned_error);
    return INVALID_HANDLE_VALUE;
}

BOOL failing_read(HANDLE, void*, DWORD, DWORD* transferred) {
    *transferred = 0;
    SetLastError(planned_error);
    return FALSE;
}

BOOL scripted_write(HANDLE file, const void* data, DWORD size, DWORD* transferred) {
    if (writes_fail && one_byte_writes == 0) {
        *transferred = 0;
        SetLastError(planned_error);
        return FALSE;
    }
    if (one_byte_writes > 0) {
        --one_byte_writes;
        size = 1;
    }
    return kernel32_calls.write_file(file, data, size, transferred);
}

class Win32Platform : public ::testing::Test {
protected:
    void SetUp() override {
        platform::win32_calls = kernel32_calls;
        planned_error = 0;
        one_byte_writes = 0;
        writes_fail = false;
        std_handle_asked = 0;
        standard_output.clear();
        DeleteFileA(output);
        const HANDLE file = CreateFileA(input, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, "1 100\r\n", 7, &written, nullptr);
        CloseHandle(file);
    }
    void TearDown() override {
        platform::win32_calls = kernel32_calls;
        vorn::io_status = 0;
        DeleteFileA(input);
        DeleteFileA(output);
    }

    static std::string output_bytes() {
        const HANDLE file = CreateFileA(output, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        char bytes[64];
        DWORD got = 0;
        ReadFile(file, bytes, sizeof bytes, &got, nullptr);
        CloseHandle(file);
        return std::string(bytes, got);
    }

    static constexpr const char* input = "platform-test.in";
    static constexpr const char* output = "platform-test.out";
};

struct MappedError {
    DWORD error;
    platform::ErrorCode code;
};

TEST_F(Win32Platform, MapsTheErrorNumberOfAFailedOpenCreateOrRead) {
    std::vector<MappedError> cases = {
        {ERROR_FILE_NOT_FOUND, code::file_not_found},
        {ERROR_PATH_NOT_FOUND, code::path_not_found},
        {ERROR_ACCESS_DENIED, code::access_denied},
        {ERROR_SHARING_VIOLATION, code::access_denied},
        {ERROR_CANT_RESOLVE_FILENAME, 1921},
        // Only the low 16 bits count, and the rules apply to them.
        {0x00010002u, code::file_not_found},
        {0xABCD0020u, code::access_denied},
        {0x00070013u, code::read_only},
        {0x20000000u | 1921u, 1921},
        // A failure must never read as success.
        {0, code::general_failure},
        {0x00010000u, code::general_failure},
    };
    for (DWORD error = ERROR_WRITE_PROTECT; error <= ERROR_GEN_FAILURE; ++error) {
        cases.push_back({error, static_cast<platform::ErrorCode>(error + 131)});
    }
    for (const MappedError& m : cases) {
        planned_error = m.error;
        platform::FileHandle file = 0;
        platform::win32_calls.create_file = failing_create;
        EXPECT_EQ(platform::open_input(input, file), m.code) << "open, error " << m.error;
        bool is_device = false;
        EXPECT_EQ(platform::create_output(output, file, is_device), m.code)
            << "create, error " << m.error;

        platform::win32_calls = kernel32_calls;
        ASSERT_EQ(platform::open_input(input, file), 0);
        platform::win32_calls.read_file = failing_read;
        unsigned char buffer[16];
        std::uint32_t transferred = 99;
        EXPECT_EQ(platform::read_some(file, buffer, sizeof buffer, transferred), m.code)
            << "read, error " << m.error;
        EXPECT_EQ(transferred, 0u);
        platform::win32_calls = kernel32_calls;
        platform::close_file(file);
    }
}

// The manual's own words on the Windows codes, read from its source through
// Wine's drive Z:, where the source tree lies at its own path, its lines
// joined into one.
std::string manual_words() {
    std::ifstream source("Z:" VORN_SOURCE_DIR "/man/vorn.1.md", std::ios::binary);
    std::ostringstream text;
    text << source.rdbuf();
    return std::regex_replace(text.str(), std::regex(R"(\s+)"), " ");
}

// The code an open gives for the error number.
platform::ErrorCode code_of_error(DWORD error) {
    planned_error = error;
    platform::win32_calls.create_file = failing_create;
    platform::FileHandle file = 0;
    const platform::ErrorCode code = platform::open_input("platform-test.in", file);
    platform::win32_calls = kernel32_calls;
    return code;
}

// Where the manual gives Windows' own numbers, and where it maps a run of
// them onto codes of the program's, each figure is held to the platform.
TEST_F(Win32Platform, MapsTheErrorNumbersAsTheManualSays) {
    const std::string manual = manual_words();
    ASSERT_FALSE(manual.empty()) << "the manual's source cannot be read under Wine";
    std::smatch own;
    ASSERT_TRUE(std::regex_search(
        manual, own,
        std::regex(
            R"(\(([0-9]+) file not found, ([0-9]+) path not found, ([0-9]+) too many open files, ([0-9]+) access denied, ([0-9]+) to ([0-9]+) the errors ([0-9]+) to ([0-9]+)\))")))
        << "the manual gives no Windows numbers of its codes";
    const DWORD named[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_TOO_MANY_OPEN_FILES,
                           ERROR_ACCESS_DENIED};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(code_of_error(named[i]), std::stoul(own[i + 1])) << own[0];
        EXPECT_EQ(named[i], std::stoul(own[i + 1])) << "Windows' own number, " << own[0];
    }
    const DWORD lowest = std::stoul(own[7]);
    ASSERT_EQ(std::stoul(own[6]) - std::stoul(own[5]), std::stoul(own[8]) - lowest) << own[0];
    for (DWORD error = lowest; error <= std::stoul(own[8]); ++error) {
        EXPECT_EQ(code_of_error(error), std::stoul(own[5]) + (error - lowest)) << own[0];
    }
    std::smatch mapped;
    ASSERT_TRUE(std::regex_search(
        manual, mapped,
        std::regex(
            R"(its low ([0-9]+) bits\), except that the errors ([0-9]+) to ([0-9]+) \(write protect to general failure\) become ([0-9]+) to ([0-9]+) and a sharing violation \(([0-9]+)\) becomes ([0-9]+))")))
        << "the manual does not say how the Windows section maps error numbers";
    const unsigned bits = std::stoul(mapped[1]);
    const DWORD first = std::stoul(mapped[2]);
    const DWORD last = std::stoul(mapped[3]);
    EXPECT_EQ(first, static_cast<DWORD>(ERROR_WRITE_PROTECT));
    EXPECT_EQ(last, static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(std::stoul(mapped[5]) - std::stoul(mapped[4]), last - first);
    for (DWORD error = first; error <= last; ++error) {
        EXPECT_EQ(code_of_error(error), std::stoul(mapped[4]) + (error - first)) << error;
    }
    EXPECT_EQ(std::stoul(mapped[6]), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(code_of_error(ERROR_SHARING_VIOLATION), std::stoul(mapped[7]));
    // Above the low bits, nothing counts; within them, every bit does.
    EXPECT_EQ(code_of_error((1u << bits) | ERROR_FILE_NOT_FOUND),
              code_of_error(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(code_of_error((1u << (bits - 1)) | ERROR_FILE_NOT_FOUND),
              (1u << (bits - 1)) | ERROR_FILE_NOT_FOUND);
}

// Above the platform, a failed open whose error number is 0 still leaves a
// code for the check to stop on.
TEST_F(Win32Platform, AFailureWithoutAnErrorNumberStillStopsTheRun) {
    planned_error = 0;
    platform::win32_calls.create_file = failing_create;
    vorn::open_input(input);
    EXPECT_EQ(vorn::io_status, code::general_failure);
}

TEST_F(Win32Platform, AShortWriteFileIsCompletedAndAFailingOneIsAShortfall) {
    const auto write_report = [] {
        vorn::create_output(output);
        platform::win32_calls.write_file = scripted_write;
        vorn::write_integer_line(19);
        vorn::write_integer_line(-5);
        vorn::close_file();
        platform::win32_calls = kernel32_calls;
        const std::uint16_t status = vorn::io_status;
        vorn::io_status = 0;
        return status;
    };
    one_byte_writes = 2;
    EXPECT_EQ(write_report(), 0);
    EXPECT_EQ(output_bytes(), "19\r\n-5\r\n");

    one_byte_writes = 1;
    writes_fail = true;
    planned_error = ERROR_DISK_FULL;
    EXPECT_EQ(write_report(), code::short_write);
    EXPECT_EQ(output_bytes(), "1");
}

// A WriteFile that succeeds but takes nothing is a shortfall, not asked again.
TEST_F(Win32Platform, AWriteFileThatTakesNothingIsAShortfall) {
    static int writes;
    writes = 0;
    vorn::create_output(output);
    platform::win32_calls.write_file = [](HANDLE, const void*, DWORD, DWORD* transferred) -> BOOL {
        ++writes;
        *transferred = 0;
        return TRUE;
    };
    vorn::write_integer_line(19);
    vorn::close_file();
    platform::win32_calls = kernel32_calls;
    EXPECT_EQ(vorn::io_status, code::short_write);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(output_bytes(), "");
    vorn::io_status = 0;
}

// CloseHandle is where a deferred write may fail: for the output that is a
// shortfall, for the input nothing.
TEST_F(Win32Platform, AFailingCloseHandleOfTheOutputIsAShortfall) {
    const auto failing_close = [](HANDLE file) -> BOOL {
        kernel32_calls.close_handle(file);
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    };
    vorn::open_input(input);
    platform::win32_calls.close_handle = failing_close;
    vorn::close_file();
    EXPECT_EQ(vorn::io_status, 0);

    platform::win32_calls = kernel32_calls;
    vorn::create_output(output);
    vorn::write_integer_line(19);
    platform::win32_calls.close_handle = failing_close;
    vorn::close_file();
    EXPECT_EQ(vorn::io_status, code::short_write);
    EXPECT_EQ(output_bytes(), "19\r\n");
}

TEST_F(Win32Platform, AShortWriteOfTheReportIsRetried) {
    static HANDLE report_file;
    report_file = CreateFileA(output, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    platform::win32_calls.get_std_handle = [](DWORD) { return report_file; };
    platform::win32_calls.write_file = scripted_write;
    one_byte_writes = 2;
    platform::write_standard_output("Runtime error\r\n", 15);
    // Then the writes fail: the rest is given up on.
    one_byte_writes = 1;
    writes_fail = true;
    platform::write_standard_output("  0x00401010\r\n", 14);
    platform::win32_calls = kernel32_calls;
    CloseHandle(report_file);
    EXPECT_EQ(output_bytes(), "Runtime error\r\n ");
}

// A report line reaches standard output to its last byte, and a WriteFile
// that succeeds but takes nothing is given up on at once rather than asked
// again.
TEST_F(Win32Platform, AReportLineIsWrittenToItsLastByteOrGivenUp) {
    static HANDLE report_file;
    static int writes;
    static bool take_all_but_last;
    report_file = CreateFileA(output, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    platform::win32_calls.get_std_handle = [](DWORD) { return report_file; };
    platform::win32_calls.write_file = [](HANDLE file, const void* data, DWORD size,
                                          DWORD* transferred) -> BOOL {
        // A loop that asks again for ever is cut short here, and fails the test.
        if (++writes > 100) {
            *transferred = 0;
            return FALSE;
        }
        if (take_all_but_last) {
            take_all_but_last = false;
            return kernel32_calls.write_file(file, data, size - 1, transferred);
        }
        if (writes > 2) {
            *transferred = 0;
            return TRUE;
        }
        return kernel32_calls.write_file(file, data, size, transferred);
    };
    writes = 0;
    take_all_but_last = true;
    platform::write_standard_output("Runtime error\r\n", 15);
    EXPECT_EQ(writes, 2);
    platform::write_standard_output("  0x00401010\r\n", 14);
    EXPECT_EQ(writes, 3) << "a write that takes nothing ends the line";
    platform::win32_calls = kernel32_calls;
    CloseHandle(report_file);
    EXPECT_EQ(output_bytes(), "Runtime error\r\n");
}

// Only a character device, such as a console, is written line by line: a
// pipe, a disk file or a handle of unknown type is written at the close.
TEST_F(Win32Platform, OnlyACharacterDeviceIsWrittenLineByLine) {
    struct FileType {
        DWORD type;
        bool is_device;
    };
    static DWORD answer;
    for (const FileType& t : {FileType{FILE_TYPE_CHAR, true}, FileType{FILE_TYPE_PIPE, false},
                              FileType{FILE_TYPE_DISK, false}, FileType{FILE_TYPE_REMOTE, false},
                              FileType{FILE_TYPE_UNKNOWN, false}}) {
        answer = t.type;
        platform::win32_calls.get_file_type = [](HANDLE) { return answer; };
        platform::FileHandle file = 0;
        bool is_device = !t.is_device;
        ASSERT_EQ(platform::create_output(output, file, is_device), 0);
        EXPECT_EQ(is_device, t.is_device) << "file type " << t.type;
        platform::close_file(file);
        platform::win32_calls = kernel32_calls;
    }
}

TEST_F(Win32Platform, WritesNothingWithoutAStandardOutput) {
    for (const HANDLE missing : {INVALID_HANDLE_VALUE, HANDLE{nullptr}}) {
        static HANDLE answer;
        answer = missing;
        platform::win32_calls.get_std_handle = [](DWORD which) {
            ++std_handle_asked;
            EXPECT_EQ(which, STD_OUTPUT_HANDLE);
            return answer;
        };
        platform::win32_calls.write_file = [](HANDLE, const void*, DWORD, DWORD*) -> BOOL {
            ADD_FAILURE() << "nothing may be written without a standard output";
            return FALSE;
        };
        std_handle_asked = 0;
        platform::write_standard_output("Runtime error\r\n", 15);
        EXPECT_EQ(std_handle_asked, 1);
        platform::win32_calls = kernel32_calls;
    }
}

// The console control handler ends the process on Ctrl-C and Ctrl-Break
// alone, which no test here can survive; every other event is left to the
// default handler, as Windows' own handling of it is the contract.
TEST(Win32Interrupt, LeavesEveryEventButCtrlCAndCtrlBreakToTheDefault) {
    for (const DWORD event :
         {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
        EXPECT_EQ(vorn::platform::end_interrupted_run(event), FALSE) << "event " << event;
    }
}

}  // namespace
