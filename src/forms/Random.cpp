// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Random.h"

#include <utility>

namespace forms {

namespace {

quint64 mix(quint64 z) { // splitmix64's finaliser
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

Random::Random(quint64 seed, TimeSource time) : state_(seed), time_(std::move(time)) {}

quint64 Random::step() {
    // The step is odd, so the sum wraps through all 2^64 states before one repeats.
    state_ += 0x9E3779B97F4A7C15ull;
    return mix(state_);
}

void Random::randomize() {
    const quint64 previous = step();
    // Without a time source 0 goes in, and mix(0) is 0.
    state_ = mix(previous ^ mix(time_ ? time_() : 0));
}

double Random::next() {
    // The top 53 bits fit a double exactly; the largest, 2^53 - 1, still scales to below 1.
    return double(step() >> 11) * 0x1.0p-53;
}

} // namespace forms
