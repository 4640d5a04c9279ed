// A random order per round, from one seeded generator.
#include "round_order.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace {

std::mt19937_64 Generator;

}  // namespace

void SeedRoundOrder(uint64_t seed) {
  Generator.seed(seed);
}

std::vector<size_t> RoundOrder(size_t n) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  std::shuffle(order.begin(), order.end(), Generator);
  return order;
}
