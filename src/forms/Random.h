// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The random source: uniform draws in [0, 1), reseeded from the clock.

#include <QtGlobal>

#include <functional>

namespace forms {

class Random {
  public:
    using TimeSource = std::function<quint64()>;

    Random(quint64 seed, TimeSource time);

    // Mixes the time into the current state, so two reseeds at the same
    // instant still lead to different draws.
    void randomize();
    double next(); // [0, 1)

  private:
    quint64 step();

    quint64 state_;
    TimeSource time_;
};

} // namespace forms
