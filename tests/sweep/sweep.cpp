// vorn-sweep: checks the counter at every bound of a range, for the seven
// digit sets of a run (or every set), against an oracle that shares nothing
// with it.
//
// Within a block of consecutive bounds the oracle carries, one bound at a time,
// the count of the integers up to n that contain a digit of the set and the
// largest integer up to n that avoids it. Whether n contains a digit comes
// from its notation kept as a decimal odometer. Each block starts from the
// textbook digit-by-digit count, and the running values at its last bound must
// agree with the textbook count there too, so that the two oracles check each
// other.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "digits/digit_count.h"
#include "documented.h"
#include "parse_number.h"
#include "textbook_count.h"

namespace {

using vorn::DigitSet;

constexpr std::int32_t int32_max = 2147483647;
using vorn::documented::run_sets;
// A block's work, bounds times sets: small enough for a steady progress bar
// and for every thread to have blocks, large enough that the textbook start of
// a block costs nothing.
constexpr std::int64_t checks_per_block = 1 << 19;
constexpr std::size_t mismatches_shown = 10;

// The decimal notation of a bound, kept up to date as the bound steps by one,
// with the set of digits it holds.
class Notation {
public:
    explicit Notation(std::int32_t n) {
        for (auto rest = static_cast<std::uint32_t>(n); rest > 0; rest /= 10) {
            add(static_cast<std::uint8_t>(rest % 10));
        }
    }

    void increment() {
        std::uint32_t i = 0;
        while (i < length_ && digits_[i] == 9) {
            change(i, 0);
            ++i;
        }
        if (i == length_) {
            add(1);
        } else {
            change(i, static_cast<std::uint8_t>(digits_[i] + 1));
        }
    }

    bool contains_any(DigitSet set) const { return (present_ & set) != 0; }

private:
    void add(std::uint8_t digit) {
        digits_[length_++] = digit;
        ++occurrences_[digit];
        present_ |= 1u << digit;
    }
    void change(std::uint32_t position, std::uint8_t digit) {
        const std::uint8_t old = digits_[position];
        if (--occurrences_[old] == 0) {
            present_ &= ~(1u << old);
        }
        digits_[position] = digit;
        ++occurrences_[digit];
        present_ |= 1u << digit;
    }

    std::uint8_t digits_[10] = {};  // least significant first
    std::uint32_t length_ = 0;
    std::uint8_t occurrences_[10] = {};
    DigitSet present_ = 0;
};

struct Mismatch {
    std::int32_t n;
    DigitSet set;  // for lower_past_digit, the one digit's bit
    const char* function;
    std::int64_t expected;
    std::int64_t actual;
};

// What one block found: every mismatch counted, the first few kept.
struct BlockMismatches {
    std::uint64_t count = 0;
    std::vector<Mismatch> first;

    void expect(std::int32_t n, DigitSet set, const char* function, std::int64_t expected,
                std::int64_t actual) {
        if (expected == actual) {
            return;
        }
        ++count;
        if (first.size() < mismatches_shown) {
            first.push_back({n, set, function, expected, actual});
        }
    }
};

struct Range {
    std::int32_t first;
    std::int32_t last;  // inclusive
};

struct Options {
    std::int32_t from = 0;
    std::int32_t to = int32_max;
    std::uint32_t sample_blocks = 0;  // 0: the whole range
    std::uint32_t sample_size = 0;
    bool all_sets = false;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
};

class Sweep {
public:
    Sweep(std::vector<DigitSet> sets, const std::vector<Range>& ranges) : sets_(std::move(sets)) {
        DigitSet digits = 0;
        for (const DigitSet set : sets_) {
            digits |= set;
        }
        for (std::uint32_t digit = 0; digit <= 9; ++digit) {
            if (((digits >> digit) & 1u) != 0) {
                digits_.push_back(digit);
            }
        }
        const std::int64_t block_size =
            std::max<std::int64_t>(256, checks_per_block / static_cast<std::int64_t>(sets_.size()));
        for (const Range& range : ranges) {
            for (std::int64_t first = range.first; first <= range.last; first += block_size) {
                const std::int64_t last =
                    std::min<std::int64_t>(first + block_size - 1, range.last);
                blocks_.push_back(
                    {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)});
                total_bounds_ += static_cast<std::uint64_t>(last - first + 1);
            }
        }
    }

    std::uint64_t total_bounds() const { return total_bounds_; }
    std::uint64_t bounds_done() const { return bounds_done_.load(); }
    std::uint64_t mismatch_count() const { return mismatch_count_; }
    const std::vector<Mismatch>& first_mismatches() const { return first_mismatches_; }

    // Negative bounds count nothing and are left as they are by both lowering steps.
    void check_negative_bounds() {
        BlockMismatches found;
        std::vector<std::int32_t> bounds = {-1,  -2,   -9,          -10,
                                            -11, -100, -2147483647, -2147483647 - 1};
        std::uint32_t state = 12345;
        while (bounds.size() < 64) {
            state = state * 1103515245u + 12345u;
            bounds.push_back(static_cast<std::int32_t>(state | 0x80000000u));
        }
        for (const std::int32_t n : bounds) {
            for (const DigitSet set : sets_) {
                found.expect(n, set, "count_containing", 0, vorn::count_containing(n, set));
                found.expect(n, set, "largest_avoiding", n, vorn::largest_avoiding(n, set));
            }
            for (const std::uint32_t digit : digits_) {
                found.expect(n, 1u << digit, "lower_past_digit", n,
                             vorn::lower_past_digit(n, digit));
            }
        }
        merge(found);
        bounds_done_ += bounds.size();
        total_bounds_ += bounds.size();
    }

    // Workers take blocks in order until none is left.
    void run(unsigned threads) {
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([this] {
                for (std::size_t block = next_block_++; block < blocks_.size();
                     block = next_block_++) {
                    check_block(blocks_[block]);
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    }

    bool finished() const { return bounds_done_.load() == total_bounds_; }

private:
    // The largest m <= n that avoids the set, by the textbook method.
    static std::int32_t textbook_largest(std::int32_t n, DigitSet set) {
        return vorn::textbook::avoiding_at(vorn::textbook::avoiding_up_to(n, set), set);
    }

    void check_block(Range block) {
        BlockMismatches found;
        const std::size_t set_count = sets_.size();
        std::vector<std::int32_t> containing(set_count);
        std::vector<std::int32_t> largest(set_count);
        for (std::size_t i = 0; i < set_count; ++i) {
            containing[i] = vorn::textbook::containing_up_to(block.first, sets_[i]);
            largest[i] = textbook_largest(block.first, sets_[i]);
        }
        std::int32_t lowered[10] = {};
        for (const std::uint32_t digit : digits_) {
            lowered[digit] = textbook_largest(block.first, 1u << digit);
        }

        Notation notation(block.first);
        for (std::int32_t n = block.first;; ++n) {
            for (std::size_t i = 0; i < set_count; ++i) {
                const DigitSet set = sets_[i];
                if (n != block.first) {
                    if (notation.contains_any(set)) {
                        ++containing[i];
                    } else {
                        largest[i] = n;
                    }
                }
                found.expect(n, set, "count_containing", containing[i],
                             vorn::count_containing(n, set));
                found.expect(n, set, "largest_avoiding", largest[i],
                             vorn::largest_avoiding(n, set));
            }
            for (const std::uint32_t digit : digits_) {
                if (n != block.first && !notation.contains_any(1u << digit)) {
                    lowered[digit] = n;
                }
                found.expect(n, 1u << digit, "lower_past_digit", lowered[digit],
                             vorn::lower_past_digit(n, digit));
            }
            if (n == block.last) {
                break;
            }
            notation.increment();
        }

        // The running oracle and the textbook one must meet at the block's end.
        for (std::size_t i = 0; i < set_count; ++i) {
            found.expect(block.last, sets_[i], "running count (oracle)",
                         vorn::textbook::containing_up_to(block.last, sets_[i]), containing[i]);
            found.expect(block.last, sets_[i], "running largest (oracle)",
                         textbook_largest(block.last, sets_[i]), largest[i]);
        }
        merge(found);
        bounds_done_ +=
            static_cast<std::uint64_t>(block.last) - static_cast<std::uint64_t>(block.first) + 1;
    }

    // The mismatches of the lowest bounds are kept, so that the report does
    // not depend on how the threads were scheduled.
    void merge(const BlockMismatches& found) {
        if (found.count == 0) {
            return;
        }
        const std::lock_guard<std::mutex> lock(mismatch_mutex_);
        mismatch_count_ += found.count;
        first_mismatches_.insert(first_mismatches_.end(), found.first.begin(), found.first.end());
        std::stable_sort(first_mismatches_.begin(), first_mismatches_.end(),
                         [](const Mismatch& a, const Mismatch& b) { return a.n < b.n; });
        if (first_mismatches_.size() > mismatches_shown) {
            first_mismatches_.resize(mismatches_shown);
        }
    }

    std::vector<DigitSet> sets_;
    std::vector<std::uint32_t> digits_;  // every digit of any set
    std::vector<Range> blocks_;
    std::uint64_t total_bounds_ = 0;
    std::atomic<std::size_t> next_block_{0};
    std::atomic<std::uint64_t> bounds_done_{0};
    std::uint64_t mismatch_count_ = 0;  // under the mutex
    std::mutex mismatch_mutex_;
    std::vector<Mismatch> first_mismatches_;
};

void print_usage() {
    std::fprintf(
        stderr,
        "usage: vorn-sweep [--from N] [--to N] [--sample K:SIZE] [--all-sets] [--threads K]\n"
        "  checks every bound in [N, N] (default 0 to 2147483647); --sample checks K\n"
        "  blocks of SIZE bounds spread evenly over the range instead\n");
}

bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool has_value = i + 1 < argc;
        if (option == "--all-sets") {
            options.all_sets = true;
        } else if (option == "--from" && has_value) {
            if (!parse_number(argv[++i], options.from)) {
                return false;
            }
        } else if (option == "--to" && has_value) {
            if (!parse_number(argv[++i], options.to)) {
                return false;
            }
        } else if (option == "--threads" && has_value) {
            if (!parse_number(argv[++i], options.threads) || options.threads == 0) {
                return false;
            }
        } else if (option == "--sample" && has_value) {
            std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos) {
                return false;
            }
            value[colon] = '\0';
            if (!parse_number(value.c_str(), options.sample_blocks) ||
                !parse_number(value.c_str() + colon + 1, options.sample_size) ||
                options.sample_blocks == 0 || options.sample_size == 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return options.from >= 0 && options.from <= options.to;
}

// The whole range, or the sampled blocks spread evenly over it: block i
// starts i/K of the way in.
std::vector<Range> ranges_to_check(const Options& options) {
    const std::int64_t span = std::int64_t{options.to} - options.from + 1;
    if (options.sample_blocks == 0 ||
        std::int64_t{options.sample_blocks} * options.sample_size >= span) {
        return {{options.from, options.to}};
    }
    std::vector<Range> ranges;
    for (std::uint32_t i = 0; i < options.sample_blocks; ++i) {
        const std::int64_t first = options.from + span * i / options.sample_blocks;
        ranges.push_back({static_cast<std::int32_t>(first),
                          static_cast<std::int32_t>(first + options.sample_size - 1)});
    }
    return ranges;
}

void draw_progress(const Sweep& sweep, double seconds) {
    const double done = static_cast<double>(sweep.bounds_done());
    const double total = static_cast<double>(sweep.total_bounds());
    const double rate = seconds > 0 ? done / seconds : 0;
    const double left = rate > 0 ? (total - done) / rate : 0;
    constexpr int width = 30;
    const int filled = static_cast<int>(width * done / total);
    std::fprintf(stderr, "\r[%.*s%*s] %5.1f%%  %7.1f M bounds/s  %6.0f s left ", filled,
                 "##############################", width - filled, "", 100 * done / total,
                 rate / 1e6, left);
    std::fflush(stderr);
}

std::string set_text(DigitSet set) {
    std::string text = "{";
    for (std::uint32_t digit = 0; digit <= 9; ++digit) {
        if (((set >> digit) & 1u) != 0) {
            text += text.size() > 1 ? ", " : "";
            text += static_cast<char>('0' + digit);
        }
    }
    return text + "}";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        print_usage();
        return 2;
    }
    std::vector<DigitSet> sets(run_sets.begin(), run_sets.end());
    if (options.all_sets) {
        sets.clear();
        for (DigitSet set = 0; set < vorn::textbook::every_digit; ++set) {
            sets.push_back(set);
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const auto seconds_since_start = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    Sweep sweep(sets, ranges_to_check(options));
    sweep.check_negative_bounds();
    std::thread workers([&] { sweep.run(options.threads); });
    if (isatty(STDERR_FILENO) != 0) {
        while (!sweep.finished()) {
            draw_progress(sweep, seconds_since_start());
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        draw_progress(sweep, seconds_since_start());
        std::fputc('\n', stderr);
    }
    workers.join();
    const double seconds = seconds_since_start();

    for (const Mismatch& m : sweep.first_mismatches()) {
        std::printf("mismatch: n=%d S=%s %s: expected %lld, got %lld\n", m.n,
                    set_text(m.set).c_str(), m.function, static_cast<long long>(m.expected),
                    static_cast<long long>(m.actual));
    }
    std::printf("%llu bounds x %zu sets checked in %.1f s: %llu mismatches\n",
                static_cast<unsigned long long>(sweep.total_bounds()), sets.size(), seconds,
                static_cast<unsigned long long>(sweep.mismatch_count()));
    return sweep.mismatch_count() == 0 ? 0 : 1;
}
