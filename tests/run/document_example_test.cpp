// The examples of README.md, the manual and the Windows user's page, run from
// the documents' own text as a user would run them: every shell transcript
// (a block marked `console`) command by command in a fresh folder, with
// `vorn` on the PATH; under Wine, every cmd.exe transcript (a block marked
// `cmd`) in Wine's own cmd.exe, in a folder that holds vorn.exe; and every
// example of inputs. A document that drifts from the program fails here.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "manual_text.h"
#include "runner.h"

namespace vorn::end_to_end {
namespace {

using testing::source_file;

// The page that each Windows zip holds as README.txt.
constexpr char windows_page[] = "packaging/windows/README.txt";

struct Step {
    std::string command;
    std::string output;  // as the document shows it: each line ended by LF
};

using Transcript = std::vector<Step>;

// A block's lines: the prompt begins a command, and the lines up to the next
// one are what it prints.
Transcript transcript_of(const std::string& block, const std::string& prompt) {
    Transcript steps;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prompt, 0) == 0) {
            steps.push_back({line.substr(prompt.size()), ""});
        } else if (!steps.empty()) {
            steps.back().output += line + "\n";
        }
    }
    return steps;
}

std::vector<Transcript> transcripts_of(const std::string& document) {
    std::vector<Transcript> transcripts;
    for (const std::string& block : testing::fenced_blocks(document, "console")) {
        transcripts.push_back(transcript_of(block, "$ "));
    }
    return transcripts;
}

// A word as the shell reads it back: quoted, with every quote of its own kept.
std::string quoted(const std::string& word) {
    std::string text = "'";
    for (const char c : word) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

// A folder whose `vorn` starts the program under test as the runner does,
// through its launcher where it has one.
class ProgramOnPath {
public:
    ProgramOnPath() : folder_("vorn-path") {
        std::string script = "#!/bin/sh\nexec";
        for (const std::string& word : runner().program_command) {
            script += ' ';
            script += quoted(word);
        }
        script += " \"$@\"\n";
        write_file(folder_ / "vorn", script);
        chmod((folder_ / "vorn").c_str(), 0755);
    }
    std::string path() const {
        const char* inherited = std::getenv("PATH");
        return folder_.path().string() + ":" + (inherited != nullptr ? inherited : "/usr/bin:/bin");
    }

private:
    testing::ScratchFolder folder_;
};

// Runs the command with sh in the folder and gives what it prints, both
// outputs together, each CR LF read as the line end a terminal shows.
std::string shell_output(const RunFolder& folder, const ProgramOnPath& program,
                         const std::string& command) {
    int ends[2];
    make_pipe(ends);
    const std::string path = program.path();
    const Running running{start_in(folder.path(), {"/bin/sh", "-c", command}, -1, ends[1], ends[1],
                                   [&path] { setenv("PATH", path.c_str(), 1); }),
                          ends[0], -1};
    close(ends[1]);
    std::string text = finish(running).standard_output;
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
        text.erase(at, 1);
    }
    return text;
}

void run_transcripts(const std::vector<Transcript>& transcripts, const char* document) {
    ASSERT_FALSE(transcripts.empty()) << document << " shows no example";
    const ProgramOnPath program;
    for (const Transcript& transcript : transcripts) {
        ASSERT_FALSE(transcript.empty()) << document << ": a block with no command";
        const RunFolder folder;
        for (const Step& step : transcript) {
            EXPECT_EQ(shell_output(folder, program, step.command), step.output)
                << document << ": $ " << step.command;
        }
    }
}

TEST(DocumentExamples, TheReadmeTranscriptsRun) {
    run_transcripts(transcripts_of(source_file("README.md")), "README.md");
}

TEST(DocumentExamples, TheManualTranscriptsRun) {
    run_transcripts(transcripts_of(testing::manual_source()), "man/vorn.1.md");
}

// A cell's bytes, written with the escapes the table's header names: \r, \n,
// \t, \\ and up to three octal digits.
std::string unescaped(const std::string& cell) {
    std::string bytes;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\' || i + 1 == cell.size()) {
            bytes += cell[i];
            continue;
        }
        const char next = cell[++i];
        if (next >= '0' && next <= '7') {
            int value = 0;
            for (int digits = 0; digits < 3 && i < cell.size() && cell[i] >= '0' && cell[i] <= '7';
                 ++digits, ++i) {
                value = value * 8 + (cell[i] - '0');
            }
            --i;
            bytes += static_cast<char>(value);
        } else {
            bytes += next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
        }
    }
    return bytes;
}

// A document's examples of inputs: the bytes of "vorn.in", and the seven
// lines of "vorn.out" or the stop.
void run_input_examples(const std::string& document, const char* name) {
    const std::regex counts(R"(^`((-?[0-9]+ ){6}-?[0-9]+)`$)");
    const std::regex stop(R"(^stops with ([0-9]+) at (0x[0-9A-F]{8})$)");
    const std::vector<testing::InputExample> examples = testing::input_examples(document);
    EXPECT_FALSE(examples.empty()) << name << " has no examples of inputs";
    for (const testing::InputExample& example : examples) {
        const std::string& line = example.line;
        RunFolder folder;
        write_file(folder / "vorn.in", unescaped(example.written_bytes));
        const RunResult run = folder.run();
        std::smatch parts;
        if (std::regex_search(example.result, parts, counts)) {
            std::string expected;
            std::istringstream values(parts[1].str());
            for (std::string value; values >> value;) {
                expected += value + "\r\n";
            }
            EXPECT_EQ(run.status, 0) << line;
            EXPECT_EQ(run.standard_output, "") << line;
            EXPECT_EQ(file_bytes(folder / "vorn.out"), expected) << line;
        } else if (std::regex_search(example.result, parts, stop)) {
            expect_stop(run, std::stoi(parts[1]),
                        static_cast<std::uint32_t>(std::stoul(parts[2], nullptr, 16)),
                        line.c_str());
            EXPECT_FALSE(fs::exists(folder / "vorn.out")) << line;
        } else {
            ADD_FAILURE() << name
                          << ": a result that reads as neither seven counts nor a stop: " << line;
        }
    }
}

TEST(DocumentExamples, TheManualInputExamplesRun) {
    run_input_examples(testing::manual_source(), "man/vorn.1.md");
}

// The Windows user's page names what each way of writing "vorn.in" gives.
TEST(DocumentExamples, TheWindowsPageInputExamplesRun) {
    run_input_examples(source_file(windows_page), windows_page);
}

// Runs the commands as a batch file in Wine's cmd.exe, in the folder, which
// holds the program as vorn.exe, as the unpacked zip does; gives what they
// print, each CR LF read as LF. A batch file's commands run one by one as
// typed ones do: each %ERRORLEVEL% is that of the command before it.
RunResult cmd_run(const RunFolder& folder, const std::vector<std::string>& commands) {
    fs::copy_file(runner().program_command.back(), folder / "vorn.exe");
    std::string batch = "@echo off\r\n";
    for (const std::string& command : commands) {
        batch += command + "\r\n";
    }
    write_file(folder / "page.bat", batch);
    // A cmd.exe that Wine did not start is started again (RunFolder::run).
    RunResult result = folder.run({}, {}, runner().launched({"cmd.exe", "/c", "page.bat"}));
    for (std::size_t at; (at = result.standard_output.find("\r\n")) != std::string::npos;) {
        result.standard_output.erase(at, 1);
    }
    return result;
}

// Each transcript of the page, as cmd.exe shows it: a command after the
// prompt, what it prints, and the blank line cmd.exe prints before its next
// prompt; the last prompt has no command.
TEST(DocumentExamples, TheWindowsPageRunsInCmd) {
    if (!runner().under_wine()) {
        GTEST_SKIP() << "cmd.exe runs only under Wine, against a Windows image";
    }
    const std::string page = source_file(windows_page);
    const std::vector<std::string> blocks = testing::fenced_blocks(page, "cmd");
    ASSERT_FALSE(blocks.empty()) << windows_page << " shows no cmd.exe transcript";
    for (const std::string& block : blocks) {
        Transcript steps = transcript_of(block, "C:\\vorn>");
        ASSERT_TRUE(!steps.empty() && steps.back().command.empty() && steps.back().output.empty())
            << "a cmd.exe transcript that does not end with a bare prompt:\n"
            << block;
        steps.pop_back();
        std::vector<std::string> commands;
        std::string expected;
        for (const Step& step : steps) {
            ASSERT_TRUE(!step.output.empty() && step.output.back() == '\n' &&
                        (step.output.size() == 1 || step.output.ends_with("\n\n")))
                << "C:\\vorn>" << step.command << ": no blank line before the next prompt";
            commands.push_back(step.command);
            expected += step.output.substr(0, step.output.size() - 1);
        }
        const RunFolder folder;
        const RunResult result = cmd_run(folder, commands);
        EXPECT_EQ(result.standard_output, expected) << block;
        EXPECT_EQ(result.standard_error, "") << block;
    }
}

// An example of inputs that says which cmd.exe command writes its bytes:
// that command, run in cmd.exe, writes them.
TEST(DocumentExamples, TheWindowsPageCmdCommandsWriteTheirBytes) {
    if (!runner().under_wine()) {
        GTEST_SKIP() << "cmd.exe runs only under Wine, against a Windows image";
    }
    const std::regex written_by("cmd\\.exe's `([^`]+)` writes");
    int checked = 0;
    for (const testing::InputExample& example :
         testing::input_examples(source_file(windows_page))) {
        std::smatch parts;
        if (!std::regex_search(example.line, parts, written_by)) {
            continue;
        }
        const RunFolder folder;
        const RunResult result = cmd_run(folder, {parts[1].str()});
        EXPECT_EQ(result.status, 0) << example.line;
        EXPECT_EQ(file_bytes(folder / "vorn.in"), unescaped(example.written_bytes)) << example.line;
        ++checked;
    }
    EXPECT_GT(checked, 0) << windows_page << " names no cmd.exe command that writes vorn.in";
}

}  // namespace
}  // namespace vorn::end_to_end
