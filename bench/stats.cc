/*
 * Sorts its own copy of the samples and reads the median and the tail by position, so the caller's
 * order is kept.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>

Summary Summarize(std::vector<double> samples) {
  Summary summary;
  summary.count = int(samples.size());
  if (samples.empty()) return summary;
  std::sort(samples.begin(), samples.end());
  size_t n = samples.size();
  summary.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  // Ten samples give ceil(9.9) = 10, hence index 9, the largest.
  size_t rank = size_t(std::ceil(0.99 * double(n)));
  summary.p99 = samples[std::min(n, std::max<size_t>(rank, 1)) - 1];
  return summary;
}
