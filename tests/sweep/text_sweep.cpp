// vorn-text-sweep: every 32-bit value through the program's own number text.
//
// For each value v, the line write_integer_line writes must be exactly v's
// decimal text and CR LF, and read_integer must read it back as v; so must the
// texts of v's 32-bit pattern in hexadecimal (upper and lower case), binary
// and octal, and the negation of -v's pattern. Decimal texts just past the
// int32 range must be refused. The reader and writer are the program's, over
// the in-memory platform; the texts the sweep expects are formatted here, apart
// from the program's formatter.
//
// The program's text file is one value per process, so the values are shared
// out among forked worker processes, each reporting back through a pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "documented.h"
#include "memory_platform.h"
#include "parse_number.h"
#include "report/text_file.h"

namespace {

namespace memory = vorn::memory_platform;

// Values are handled in chunks of 65536, which bounds the texts held in memory at once and is the
// unit shared out among the workers.
constexpr std::uint64_t chunk_size = 1 << 16;
constexpr std::size_t mismatches_shown = 10;

// Bounds are unsigned bit patterns, both inclusive, so the negative values are the patterns from
// 2147483648 up.
struct Options {
    std::uint32_t from = 0;
    std::uint32_t to = 0xFFFFFFFFu;
    std::uint32_t every = 1;
    // sysconf returns -1 when the processor count is unknown; the max turns that into one process.
    unsigned processes = static_cast<unsigned>(std::max(1l, sysconf(_SC_NPROCESSORS_ONLN)));
};

// Digits come out least significant first and are then appended in reverse. The buffer's 32 places
// are what a 32-bit value needs in base 2, the smallest base used here. The do loop runs once even
// for 0, which gives "0" rather than an empty text.
void append_digits(std::string& text, std::uint32_t value, std::uint32_t base, const char* digits) {
    char reversed[32];
    int length = 0;
    do {
        reversed[length++] = digits[value % base];
        value /= base;
    } while (value > 0);
    while (length > 0) {
        text += reversed[--length];
    }
}

constexpr const char* upper_digits = "0123456789ABCDEF";
constexpr const char* lower_digits = "0123456789abcdef";

std::string decimal_line(std::int32_t value) {
    std::string text = value < 0 ? "-" : "";
    const auto pattern = static_cast<std::uint32_t>(value);
    // The magnitude is taken in unsigned arithmetic because -2147483648 has no positive int32
    // counterpart: its pattern 0x80000000 gives 0u - pattern = 2147483648, the digits wanted after
    // the sign.
    append_digits(text, value < 0 ? 0u - pattern : pattern, 10, upper_digits);
    return text + "\r\n";
}

// The texts of one value's pattern that are read back, with the separators
// between them varied.
void append_prefixed_texts(std::string& text, std::uint32_t pattern) {
    // For the pattern 10 this appends $A, CR LF, $a, space, %1010, tab, +&12, LF, -$FFFFFFF6, CR.
    // The last text negates the pattern of -10, so it too must read as 10. The closing CR
    // separates it from the next value's first text.
    text += '$';
    append_digits(text, pattern, 16, upper_digits);
    text += "\r\n$";
    append_digits(text, pattern, 16, lower_digits);
    text += " %";
    append_digits(text, pattern, 2, upper_digits);
    text += "\t+&";
    append_digits(text, pattern, 8, upper_digits);
    text += "\n-$";
    append_digits(text, 0u - pattern, 16, upper_digits);
    text += "\r";
}
// Must equal the number of texts append_prefixed_texts adds per value; otherwise read_back falls
// out of step and compares texts with the wrong values.
constexpr int prefixed_texts_per_value = 5;

// Each worker process has one Checker. Its checks go through the program's single text file and
// the global io_status, so they run one after another.
class Checker {
public:
    // Every mismatch is counted, but its line is kept only while fewer than ten are held. The
    // pattern is shown as the signed value.
    void mismatch(std::uint32_t pattern, const std::string& what) {
        ++count_;
        if (shown_.size() < mismatches_shown) {
            shown_.push_back("mismatch: v=" + std::to_string(static_cast<std::int32_t>(pattern)) +
                             " " + what);
        }
    }

    // Reads `per_value` numbers for each value of the chunk from the file.
    void read_back(const char* name, std::uint32_t first, std::uint64_t values, std::uint32_t every,
                   int per_value, const char* what) {
        // The file must hold the texts in the order check_chunk produced them, since only the
        // position of a read tells which value it should give.
        vorn::open_input(name);
        for (std::uint64_t i = 0; i < values; ++i) {
            const auto pattern = static_cast<std::uint32_t>(first + i * every);
            for (int text = 0; text < per_value; ++text) {
                const std::int32_t read = vorn::read_integer();
                if (vorn::io_status != 0 || read != static_cast<std::int32_t>(pattern)) {
                    mismatch(pattern, std::string(what) + " text " + std::to_string(text) +
                                          ": read " + std::to_string(read) + " with code " +
                                          std::to_string(vorn::io_status));
                    // Cleared so that the code of one failed read isn't held against the next
                    // text.
                    vorn::io_status = 0;
                }
            }
        }
        vorn::close_file();
    }

    void check_chunk(std::uint32_t first, std::uint64_t values, std::uint32_t every) {
        memory::reset();
        vorn::io_status = 0;
        std::string expected_decimal;
        std::string prefixed;
        vorn::create_output("decimal");
        // The program's line and the expected one are produced in the same pass, so line k of both
        // belongs to value first + k * every.
        for (std::uint64_t i = 0; i < values; ++i) {
            const auto pattern = static_cast<std::uint32_t>(first + i * every);
            vorn::write_integer_line(static_cast<std::int32_t>(pattern));
            expected_decimal += decimal_line(static_cast<std::int32_t>(pattern));
            append_prefixed_texts(prefixed, pattern);
        }
        vorn::close_file();
        // A missing file counts as empty text, which differs from the expected text because a
        // chunk has at least one value.
        const std::string written = memory::file("decimal").value_or("");
        if (vorn::io_status != 0 || written != expected_decimal) {
            const auto at = std::mismatch(written.begin(), written.end(), expected_decimal.begin(),
                                          expected_decimal.end());
            // The line feeds before the first difference give the index of the value at fault.
            // With first 5 and every 1, a difference at offset 3 of "5\r\n6\r\n" has one line feed
            // before it, so 6 is named. This comparison reports at most one mismatch per chunk.
            const auto line = std::count(expected_decimal.begin(), at.second, '\n');
            mismatch(static_cast<std::uint32_t>(first + static_cast<std::uint64_t>(line) * every),
                     "the written line differs from the decimal text and CR LF (code " +
                         std::to_string(vorn::io_status) + ")");
            vorn::io_status = 0;
        }
        // Reads back the lines the program itself wrote, so this is a full round trip; the
        // prefixed texts below come only from this sweep.
        read_back("decimal", first, values, every, 1, "decimal");
        memory::put_file("prefixed", prefixed);
        read_back("prefixed", first, values, every, prefixed_texts_per_value, "prefixed");
    }

    // Decimal texts outside the int32 range, and prefixed ones beyond 32 bits.
    void check_out_of_range() {
        // Decimal texts are held to the int32 range, so 4294967295 must be refused although
        // $FFFFFFFF is read as -1. $100000000 and &40000000000 both equal 4294967296, the first
        // value that needs 33 bits.
        const char* const texts[] = {
            "2147483648",  "2147483649",  "4294967295",
            "4294967296",  "-2147483649", "-4294967295",
            "99999999999", "$100000000",  "%100000000000000000000000000000000",
            "&40000000000"};
        for (const char* text : texts) {
            memory::reset();
            vorn::io_status = 0;
            memory::put_file("range", text);
            vorn::open_input("range");
            const std::int32_t read = vorn::read_integer();
            if (vorn::io_status != vorn::documented::code::malformed_number || read != 0) {
                // Recorded directly because mismatch() labels its lines with a value's pattern,
                // and these texts have none.
                ++count_;
                shown_.push_back(std::string("mismatch: ") + text +
                                 ": expected code 106 and 0, got code " +
                                 std::to_string(vorn::io_status) + " and " + std::to_string(read));
            }
            vorn::io_status = 0;
            vorn::close_file();
        }
    }

    std::uint64_t count() const { return count_; }
    const std::vector<std::string>& shown() const { return shown_; }

private:
    std::uint64_t count_ = 0;
    std::vector<std::string> shown_;
};

// A worker checks every chunk whose number is its own modulo the worker count
// and reports its mismatch count, then the lines of those it shows.
void work(const Options& options, unsigned worker, int report) {
    Checker checker;
    // One worker is enough for the fixed texts; running them in each would count the same mismatch
    // several times.
    if (worker == 0) {
        checker.check_out_of_range();
    }
    // Needs 64 bits: the full range has 4294967296 values. From 0 to 10 with every 3 gives 10 / 3
    // + 1 = 4 values: 0, 3, 6 and 9.
    const std::uint64_t values = (std::uint64_t{options.to} - options.from) / options.every + 1;
    // Rounded up, so 65537 values make two chunks, the second holding a single value. A worker
    // whose number is past the last chunk skips the loop and still reports its count.
    const std::uint64_t chunks = (values + chunk_size - 1) / chunk_size;
    for (std::uint64_t chunk = worker; chunk < chunks; chunk += options.processes) {
        const std::uint64_t first_index = chunk * chunk_size;
        checker.check_chunk(static_cast<std::uint32_t>(options.from + first_index * options.every),
                            std::min(chunk_size, values - first_index), options.every);
    }
    // The count line is sent even when it is 0, so an empty message tells the parent that the
    // worker failed.
    std::string message = std::to_string(checker.count()) + "\n";
    for (const std::string& line : checker.shown()) {
        message += line + "\n";
    }
    // write may accept only part of the message, so the rest is sent in further calls. A failure
    // ends the worker with status 3, which the parent treats as no report.
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t result = write(report, message.data() + sent, message.size() - sent);
        if (result <= 0) {
            _exit(3);
        }
        sent += static_cast<std::size_t>(result);
    }
    // _exit keeps the child from returning into main's fork loop and from flushing stdio buffers
    // copied from the parent.
    _exit(0);
}

bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        // Stays false for an unknown option, which is thereby refused like a bad value.
        bool good = false;
        if (option == "--from") {
            good = parse_number(value, options.from);
        } else if (option == "--to") {
            good = parse_number(value, options.to);
        } else if (option == "--every") {
            good = parse_number(value, options.every) && options.every > 0;
        } else if (option == "--processes") {
            good = parse_number(value, options.processes) && options.processes > 0;
        }
        if (!good) {
            return false;
        }
    }
    // Options come in pairs after the program name, so argc is odd; a last option without its
    // value makes it even and is refused.
    return argc % 2 == 1 && options.from <= options.to;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: vorn-text-sweep [--from P] [--to P] [--every N] [--processes K]\n"
                     "  checks the 32-bit patterns P to P (default 0 to 4294967295), every Nth\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> reports;
    std::vector<pid_t> workers;
    for (unsigned worker = 0; worker < options.processes; ++worker) {
        int ends[2];
        if (pipe(ends) != 0) {
            std::perror("pipe");
            return 1;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            work(options, worker, ends[1]);
        }
        // The parent must drop its copy of the write end, or the read loop below would never see
        // the end of the worker's message. Closing it before the next fork also keeps later
        // workers from inheriting it.
        close(ends[1]);
        reports.push_back(ends[0]);
        workers.push_back(child);
    }

    std::uint64_t mismatches = 0;
    std::vector<std::string> shown;
    bool every_worker_reported = true;
    for (std::size_t worker = 0; worker < workers.size(); ++worker) {
        std::string message;
        char chunk[4096];
        ssize_t got = 0;
        // The pipe is drained before waitpid: a worker blocked on a full pipe could not exit, and
        // both sides would wait forever. Later workers may block until their turn comes, which
        // only delays them.
        while ((got = read(reports[worker], chunk, sizeof chunk)) > 0) {
            message.append(chunk, static_cast<std::size_t>(got));
        }
        close(reports[worker]);
        int status = 0;
        waitpid(workers[worker], &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) {
            every_worker_reported = false;
            continue;
        }
        const std::size_t line_end = message.find('\n');
        // The total comes from the count line, not from the number of lines that follow, since a
        // worker keeps only some of them.
        mismatches += std::stoull(message.substr(0, line_end));
        for (std::size_t at = line_end + 1; at < message.size();) {
            const std::size_t end = message.find('\n', at);
            shown.push_back(message.substr(at, end - at));
            at = end + 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Sorted as text, so the order doesn't depend on which worker found what, but it isn't
    // numeric: v=10 comes before v=9.
    std::sort(shown.begin(), shown.end());
    for (std::size_t i = 0; i < std::min(shown.size(), mismatches_shown); ++i) {
        std::printf("%s\n", shown[i].c_str());
    }
    if (!every_worker_reported) {
        std::printf("a worker ended without reporting\n");
    }
    const std::uint64_t values = (std::uint64_t{options.to} - options.from) / options.every + 1;
    std::printf("%llu values checked in %.1f s: %llu mismatches\n",
                static_cast<unsigned long long>(values), seconds,
                static_cast<unsigned long long>(mismatches));
    // Exit status 0 needs both no mismatches and a report from every worker, since a lost worker's
    // chunks may not have been checked.
    return mismatches == 0 && every_worker_reported ? 0 : 1;
}
