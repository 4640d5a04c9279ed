// Medians and tails of measured samples.
#pragma once

#include <vector>

struct Summary {
  double median = 0;
  double p99 = 0;
  int count = 0;
};

// The median and the 99th percentile (nearest rank); zeros for no samples.
Summary Summarize(std::vector<double> samples);
