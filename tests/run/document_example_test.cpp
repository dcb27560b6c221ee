// The examples of README.md and the manual, run from the documents' own text
// as a user would run them: every shell transcript (a block marked
// `console`) command by command in a fresh folder, with `vorn` on the PATH,
// and every one of the manual's examples of inputs. A document that drifts
// from the program fails here.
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

std::string source_file(const char* name) {
    return file_bytes(fs::path(VORN_SOURCE_DIR) / name).value_or("");
}

struct Step {
    std::string command;
    std::string output;  // as the document shows it: each line ended by LF
};

using Transcript = std::vector<Step>;

// A block's lines: "$ " begins a command, and the lines up to the next one
// are what it prints.
Transcript transcript_of(const std::string& block) {
    Transcript steps;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("$ ", 0) == 0) {
            steps.push_back({line.substr(2), ""});
        } else if (!steps.empty()) {
            steps.back().output += line + "\n";
        }
    }
    return steps;
}

std::vector<Transcript> transcripts_of(const std::string& document) {
    std::vector<Transcript> transcripts;
    for (const std::string& block : testing::fenced_blocks(document, "console")) {
        transcripts.push_back(transcript_of(block));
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

// The manual's examples of inputs: the bytes of "vorn.in", and the seven
// lines of "vorn.out" or the stop.
TEST(DocumentExamples, TheManualInputExamplesRun) {
    const std::regex counts(R"(^`((-?[0-9]+ ){6}-?[0-9]+)`$)");
    const std::regex stop(R"(^stops with ([0-9]+) at (0x[0-9A-F]{8})$)");
    const std::vector<testing::InputExample> examples =
        testing::input_examples(testing::manual_source());
    EXPECT_FALSE(examples.empty()) << "the manual has no examples of inputs";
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
            ADD_FAILURE() << "a result that reads as neither seven counts nor a stop: " << line;
        }
    }
}

}  // namespace
}  // namespace vorn::end_to_end
