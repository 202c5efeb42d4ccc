// How the time of some work grows with the size of its input, for the tests that keep work linear in what
// a file holds. Each size runs a few times and keeps its best time, so that a busy machine does not make
// linear work look quadratic; the sizes lie far apart, so that linear and quadratic growth lie far apart.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

namespace testing_support {

// The best of a few runs of the work on an input of that size, in seconds; prepare makes the input and is
// not timed.
template <class Input>
double bestSeconds(const std::function<Input(int)>& prepare, const std::function<void(Input&)>& work,
                   int size, int runs = 3) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        Input input = prepare(size);
        auto start = std::chrono::steady_clock::now();
        work(input);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The time of the work on sixteen times the input over its time on the small input: about 16 when the work
// is linear, about 256 when quadratic. A millisecond is added to both, so that a small run too short to
// time does not make the ratio large.
template <class Input>
double growthOverSixteenfold(const std::function<Input(int)>& prepare,
                             const std::function<void(Input&)>& work, int small) {
    double a = bestSeconds(prepare, work, small), b = bestSeconds(prepare, work, small * 16);
    return (b + 0.001) / (a + 0.001);
}

// The bound the tests hold the growth to: far above linear, far below quadratic.
inline constexpr double LinearGrowthBound = 64.0;

} // namespace testing_support
