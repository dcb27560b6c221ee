// The counter against the usual ways of answering the same question (first
// the textbook digit-by-digit count, the one most people would write), the
// fourteen counts of a run, and the reader, each measured in this one run; the
// ratios to the baselines are printed at the end.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "digits/digit_count.h"
#include "documented.h"
#include "inputs.h"
#include "memory_platform.h"
#include "report/decimal_text.h"
#include "report/range_report.h"
#include "report/text_file.h"
#include "textbook_count.h"

namespace {

using vorn::DigitSet;

using vorn::documented::run_sets;

using vorn::bench::spread_bounds;

// Built before main, so no benchmark's time includes it. The limit is the int32 maximum, and 0 can
// occur among the bounds.
const std::vector<std::int32_t> full_range_bounds = spread_bounds(2147483647u, 1024);
// Bounds in [0, 10000] are few and low enough for enumeration to be timed on them too.
const std::vector<std::int32_t> small_bounds = spread_bounds(10000u, 64);

// What most people write instead: the textbook digit-by-digit count.
std::int32_t textbook(std::int32_t n, DigitSet set) {
    return vorn::textbook::containing_up_to(n, set);
}

// Another classic alternative: a memoized digit DP over (position, tight, started,
// seen a digit of the set); "started" keeps leading zeros out of the set.
std::int64_t digit_dp(std::int32_t n, DigitSet set) {
    if (n <= 0) {
        return 0;
    }
    std::array<int, 10> digits{};
    int length = 0;
    std::array<int, 10> reversed{};
    // Division gives the last digit first, so 120 is stored as 0, 2, 1 and then turned round to 1,
    // 2, 0, because the recursion reads from the most significant digit.
    for (std::int32_t rest = n; rest > 0; rest /= 10) {
        reversed[static_cast<std::size_t>(length++)] = rest % 10;
    }
    for (int i = 0; i < length; ++i) {
        digits[static_cast<std::size_t>(i)] = reversed[static_cast<std::size_t>(length - 1 - i)];
    }
    // An int32 has at most ten digits, and the end of the number returns before any lookup, so
    // positions 0 to 9 are the ones used. The mark for an entry not yet computed is -1, since 0 is
    // a valid count.
    std::int64_t memo[11][2][2];
    for (auto& by_started : memo) {
        for (auto& by_seen : by_started) {
            by_seen[0] = by_seen[1] = -1;
        }
    }
    // Gives how many ways of filling the digits from position on make a number that counts. A
    // lambda cannot name itself, so it is handed itself as self. For n = 12 and the set {1}, first
    // digit 0 leaves one number (1) and first digit 1 leaves three (10, 11, 12), 4 in all.
    const auto count = [&](const auto& self, int position, bool tight, bool started,
                           bool seen) -> std::int64_t {
        // All zeros stands for the integer 0, which never started and so is not counted.
        if (position == length) {
            return started && seen ? 1 : 0;
        }
        // The key leaves out tight, so an entry holds for free suffixes only; a tight call neither
        // reads it nor, below, stores one.
        std::int64_t& cached = memo[position][started][seen];
        if (!tight && cached >= 0) {
            return cached;
        }
        // While the prefix equals that of n, a digit above n's own would pass the bound.
        const int limit = tight ? digits[static_cast<std::size_t>(position)] : 9;
        std::int64_t total = 0;
        for (int digit = 0; digit <= limit; ++digit) {
            const bool now_started = started || digit != 0;
            const bool now_seen =
                seen ||
                (now_started && vorn::contains_digit(set, static_cast<std::uint32_t>(digit)));
            // The next position stays tight only if this digit too equals n's; a smaller one frees
            // all the digits after it.
            total += self(self, position + 1, tight && digit == limit, now_started, now_seen);
        }
        // A tight total covers just the suffixes up to n's own, so storing it would give later
        // free calls too small a count.
        if (!tight) {
            cached = total;
        }
        return total;
    };
    return count(count, 0, true, false, false);
}

// Tests every integer up to n, so its time grows with n; it is registered for the small bounds
// only. The break counts an integer once however many of its digits are in the set.
std::int64_t enumeration(std::int32_t n, DigitSet set) {
    std::int64_t total = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t rest = i; rest > 0; rest /= 10) {
            if (vorn::contains_digit(set, static_cast<std::uint32_t>(rest % 10))) {
                ++total;
                break;
            }
        }
    }
    return total;
}

// One iteration is a full pass over every bound and set, so times per iteration compare only
// between counts given the same bounds. Items are single calls, which makes the reported rate
// calls per second.
template <typename Count>
void count_every_bound(benchmark::State& state, const std::vector<std::int32_t>& bounds,
                       Count count) {
    for (auto _ : state) {
        for (const std::int32_t n : bounds) {
            for (const DigitSet set : run_sets) {
                // Without a use of the result the compiler could drop the call being timed.
                benchmark::DoNotOptimize(count(n, set));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(bounds.size() * run_sets.size()));
}

void counter_full_range(benchmark::State& state) {
    count_every_bound(state, full_range_bounds, vorn::count_containing);
}
void textbook_full_range(benchmark::State& state) {
    count_every_bound(state, full_range_bounds, textbook);
}
void digit_dp_full_range(benchmark::State& state) {
    count_every_bound(state, full_range_bounds, digit_dp);
}
void counter_small(benchmark::State& state) {
    count_every_bound(state, small_bounds, vorn::count_containing);
}
void textbook_small(benchmark::State& state) {
    count_every_bound(state, small_bounds, textbook);
}
void digit_dp_small(benchmark::State& state) {
    count_every_bound(state, small_bounds, digit_dp);
}
void enumeration_small(benchmark::State& state) {
    count_every_bound(state, small_bounds, enumeration);
}

// What a run computes between reading and writing, for A = 1, B = 2147483647.
void fourteen_counts(benchmark::State& state) {
    // This is A - 1, since the count over [A, B] is the count up to B less the count up to A - 1.
    std::int32_t lower = 0;
    std::int32_t upper = 2147483647;
    for (auto _ : state) {
        // Makes the compiler assume that the bounds may have changed; count_containing is
        // constexpr, and with known arguments its results could be computed ahead of the loop.
        benchmark::DoNotOptimize(lower);
        benchmark::DoNotOptimize(upper);
        for (const DigitSet set : run_sets) {
            benchmark::DoNotOptimize(vorn::count_containing(upper, set) -
                                     vorn::count_containing(lower, set));
        }
    }
}

void reader_typical_line(benchmark::State& state) {
    vorn::memory_platform::reset();
    // The input is put in place once, outside the timed loop; each iteration pays for the open,
    // both numbers, the rest of the line and the close.
    vorn::memory_platform::put_file("vorn.in", "1 2147483647\r\n");
    for (auto _ : state) {
        vorn::open_input("vorn.in");
        benchmark::DoNotOptimize(vorn::read_integer());
        benchmark::DoNotOptimize(vorn::read_integer());
        vorn::skip_line();
        vorn::close_file();
    }
}

// A whole run with the files in memory: everything the program does but the
// operating system's part.
void whole_run_in_memory(benchmark::State& state) {
    for (auto _ : state) {
        // Reset and input are set up inside the loop, so their cost is part of the figure.
        vorn::memory_platform::reset();
        vorn::memory_platform::put_file("vorn.in", "1 2147483647\r\n");
        vorn::run_range_report();
    }
}

// The decimal text of the values a run writes, and of values spread over the
// whole int32 range, by the program's own formatter and by std::to_chars.
std::vector<std::int32_t> formatted_values() {
    std::vector<std::int32_t> values = {1311833135, 1306452585, 1306452585, 764007576,
                                        764007649,  761023610,  422067326,  19,
                                        10,         2,          0,          -12};
    for (const std::int32_t bound : spread_bounds(2147483647u, 244)) {
        // Odd bounds are negated to time the sign as well. No bound exceeds 2147483647, so the
        // negation cannot overflow.
        values.push_back(bound % 2 == 0 ? bound : -bound);
    }
    return values;
}
const std::vector<std::int32_t> values_to_format = formatted_values();

template <typename Format>
void format_every_value(benchmark::State& state, Format format) {
    // Room for the longest text and no more: neither formatter writes a terminating zero.
    char text[vorn::longest_decimal_text];
    for (auto _ : state) {
        for (const std::int32_t value : values_to_format) {
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(format(value, text));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(values_to_format.size()));
}
void format_decimal(benchmark::State& state) {
    format_every_value(state, vorn::format_decimal);
}
void std_to_chars(benchmark::State& state) {
    // Gives std::to_chars the shape of format_decimal, returning the length. The error code needs
    // no check, since every int32 fits in the buffer.
    format_every_value(state, [](std::int32_t value, char* text) {
        return std::to_chars(text, text + vorn::longest_decimal_text, value).ptr - text;
    });
}

// The function's name becomes the benchmark's name, which main passes to print_ratio as a string:
// rename both together, or the ratio is silently left out.
BENCHMARK(counter_full_range);
BENCHMARK(textbook_full_range);
BENCHMARK(digit_dp_full_range);
BENCHMARK(counter_small);
BENCHMARK(textbook_small);
BENCHMARK(digit_dp_small);
BENCHMARK(enumeration_small);
BENCHMARK(fourteen_counts);
BENCHMARK(reader_typical_line);
BENCHMARK(whole_run_in_memory);
BENCHMARK(format_decimal);
BENCHMARK(std_to_chars);

// Keeps each benchmark's time per iteration, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The library calls this with finished runs; the base class still prints them as usual. A name
    // reported again overwrites its earlier time.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }

    // Prints nothing when either benchmark did not run, as under a filter, or when the divisor is
    // not positive. Times of 300 and 100 print 3.0.
    void print_ratio(const char* slower, const char* faster) const {
        const auto slow = times_.find(slower);
        const auto fast = times_.find(faster);
        if (slow != times_.end() && fast != times_.end() && fast->second > 0) {
            std::printf("%-20s / %-20s = %8.1f\n", slower, faster, slow->second / fast->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of the arguments, and so comes before the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Fills the reporter's times, so the ratios can only be printed after it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nHow many times slower than the counter, same bounds and sets:\n");
    // Each pair shares its bounds, full range with full range and small with small.
    reporter.print_ratio("textbook_full_range", "counter_full_range");
    reporter.print_ratio("textbook_small", "counter_small");
    reporter.print_ratio("digit_dp_full_range", "counter_full_range");
    reporter.print_ratio("digit_dp_small", "counter_small");
    reporter.print_ratio("enumeration_small", "counter_small");
    std::printf("\nstd::to_chars against the program's own decimal formatter:\n");
    reporter.print_ratio("std_to_chars", "format_decimal");
    benchmark::Shutdown();
    return 0;
}
