#include "report/range_report.h"

#include <stdint.h>

#include "digits/digit_count.h"
#include "report/check_locations.h"
#include "report/text_file.h"

namespace vorn {

namespace {

// The run's values. Arithmetic on them wraps in 32 bits, as it would in the
// machine's registers, so every sum and difference goes through unsigned.
int32_t range_a;  // A as read, then A - 1 once the input is closed
int32_t range_b;
int32_t with_3;
int32_t with_9;
int32_t with_0;
int32_t with_3_and_9;
int32_t with_0_and_3;
int32_t with_0_and_9;
int32_t with_0_3_and_9;

constexpr DigitSet digit_0 = 1u << 0;
constexpr DigitSet digit_3 = 1u << 3;
constexpr DigitSet digit_9 = 1u << 9;

int32_t wrapping_add(int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
}

int32_t wrapping_sub(int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y));
}

// How many integers in [A, B] contain a digit of the set.
int32_t any_of(DigitSet set) {
    const int32_t up_to_b = count_containing(range_b, set);
    return wrapping_sub(up_to_b, count_containing(range_a, set));
}

void count_the_range() {
    with_3 = any_of(digit_3);
    with_9 = any_of(digit_9);
    with_0 = any_of(digit_0);
    const int32_t any_3_9 = any_of(digit_3 | digit_9);
    const int32_t any_0_3 = any_of(digit_0 | digit_3);
    const int32_t any_0_9 = any_of(digit_0 | digit_9);
    const int32_t any_0_3_9 = any_of(digit_0 | digit_3 | digit_9);

    // Inclusion and exclusion: |X and Y| = |X| + |Y| - |X or Y|, and
    // |X and Y and Z| = |X or Y or Z| + the pairs - the singles.
    with_3_and_9 = wrapping_sub(wrapping_add(with_3, with_9), any_3_9);
    with_0_and_3 = wrapping_sub(wrapping_add(with_3, with_0), any_0_3);
    with_0_and_9 = wrapping_sub(wrapping_add(with_0, with_9), any_0_9);
    const int32_t pairs = wrapping_add(wrapping_add(with_3_and_9, with_0_and_3), with_0_and_9);
    const int32_t singles = wrapping_add(wrapping_add(with_3, with_9), with_0);
    with_0_3_and_9 = wrapping_sub(wrapping_add(any_0_3_9, pairs), singles);
}

}  // namespace

void run_range_report() {
    open_input("vorn.in");
    check_io(check_location::open_input);
    range_a = read_integer();
    range_b = read_integer();
    skip_line();
    check_io(check_location::read_bounds);
    close_file();
    check_io(check_location::close_input);

    range_a = wrapping_sub(range_a, 1);
    count_the_range();

    create_output("vorn.out");
    check_io(check_location::create_output);
    const int32_t results[] = {with_3,       with_9,       with_0,        with_3_and_9,
                               with_0_and_3, with_0_and_9, with_0_3_and_9};
    uint32_t location = check_location::first_line;
    for (const int32_t result : results) {
        write_integer_line(result);
        check_io(location++);
    }
    close_file();
    check_io(check_location::close_output);
}

}  // namespace vorn
