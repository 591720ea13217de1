// What reading one first picture for several pairs saves: the sum of squared
// RGB differences over 4000 x 3000 four-byte bitmaps (12-megapixel photos as
// decoded), one first picture against k second pictures, as k calls of the
// single-pair sum and as one batched call, for k = 1, 2, 4, 8 and 16.
//
// It runs on every core at once, as the scan does, and then on one thread.
// Each thread owns its first picture and 16 second pictures (816 MB), never
// shared, so the pictures of a run are far larger than any cache and every
// pair streams from memory; a run sums 16 pairs on each thread, rotating
// through all 16 seconds whatever k is, so that no pass finds the last
// pass's seconds in the last-level cache.
//
// Per-pair time is the wall time of a run over the pairs one thread sums:
// what a pair costs while every other core streams pairs of its own. The
// figure is the median of --repeats runs (default 5) after one unmeasured
// run of each way; single-pair and batched runs alternate, so that load
// from elsewhere weighs on both alike. "on cpu" is the share of the wall
// time the threads were running: well below 100 % means other processes
// took the cores and the figures mean little. The batched sums are checked
// against the single-pair ones.
//
// Usage: rgb_difference_bench [--threads N] [--repeats N]
//   --threads N   threads of the all-core run (default: every core)
#include <algorithm>
#include <barrier>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "imaging/RgbDifference.h"
#include "platform/uikit/BitmapBufferPool.h"

namespace {

constexpr size_t kWidth = 4000;
constexpr size_t kHeight = 3000;
constexpr size_t kBytesPerRow = kWidth * 4;
constexpr size_t kBitmapBytes = kBytesPerRow * kHeight;
constexpr size_t kSecondsPerThread = 16;
constexpr size_t kPairsPerRun = 16;
constexpr size_t kBatchSizes[] = {1, 2, 4, 8, 16};

enum class Way { SinglePairs, Batched };

// One thread's pictures, filled by that thread so that its pages are its own
// from the first touch.
class Pictures {
 public:
  explicit Pictures(uint64_t seed) {
    first_ = noise(seed);
    for (size_t i = 0; i < kSecondsPerThread; ++i) seconds_.push_back(noise(seed * 131 + i + 1));
  }

  // Sums `kPairsPerRun` pairs in passes of `k` seconds each; returns the
  // total of every sum, so that nothing is optimised away.
  uint64_t run(size_t k, Way way) const {
    uint64_t total = 0;
    std::vector<RgbRows> batch(k);
    std::vector<uint64_t> sums(k);
    for (size_t pass = 0; pass < kPairsPerRun / k; ++pass) {
      for (size_t j = 0; j < k; ++j) batch[j] = rows(seconds_[(pass * k + j) % kSecondsPerThread]);
      if (way == Way::Batched) {
        sumsOfSquaredRgbDifferences(rows(first_), batch, kWidth, kHeight, sums);
      } else {
        for (size_t j = 0; j < k; ++j) {
          sums[j] = sumOfSquaredRgbDifferences(rows(first_), batch[j], kWidth, kHeight);
        }
      }
      for (const uint64_t sum : sums) total += sum;
    }
    return total;
  }

 private:
  // In the memory decoded photos live in, huge pages included.
  static BitmapBuffer noise(uint64_t seed) {
    BitmapBuffer bitmap = BitmapBufferPool::shared().take(kBitmapBytes);
    uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
    for (size_t i = 0; i < kBitmapBytes; i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::copy_n(reinterpret_cast<const uint8_t*>(&state), 8, bitmap.data() + i);
    }
    return bitmap;
  }

  static RgbRows rows(const BitmapBuffer& bitmap) { return RgbRows{bitmap.data(), kBytesPerRow, 4}; }

  BitmapBuffer first_;
  std::vector<BitmapBuffer> seconds_;
};

// Threads that each own their pictures and run together, started and
// stopped by one barrier with the timing thread.
class Crew {
 public:
  explicit Crew(size_t threads)
      : pictures_(threads), totals_(threads), cpuSeconds_(threads), gate_(static_cast<std::ptrdiff_t>(threads) + 1) {
    for (size_t t = 0; t < threads; ++t) {
      workers_.emplace_back([this, t] {
        pictures_[t] = std::make_unique<Pictures>(t + 1);
        work(t);
      });
    }
    gate_.arrive_and_wait();  // every picture filled
  }

  ~Crew() {
    stopping_ = true;
    gate_.arrive_and_wait();
  }

  struct Timing {
    double wallSeconds;
    double cpuShare;  // of the wall time, averaged over the threads
  };

  // One run of every thread at once; `totals` gets each thread's total.
  Timing run(size_t k, Way way, std::vector<uint64_t>& totals) {
    k_ = k;
    way_ = way;
    gate_.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    gate_.arrive_and_wait();
    const auto end = std::chrono::steady_clock::now();
    totals = totals_;
    const double wall = std::chrono::duration<double>(end - start).count();
    double cpu = 0;
    for (const double seconds : cpuSeconds_) cpu += seconds;
    return {wall, cpu / static_cast<double>(cpuSeconds_.size()) / wall};
  }

 private:
  static double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }

  void work(size_t t) {
    gate_.arrive_and_wait();
    for (;;) {
      gate_.arrive_and_wait();
      if (stopping_) return;
      const double cpuStart = threadCpuSeconds();
      totals_[t] = pictures_[t]->run(k_, way_);
      cpuSeconds_[t] = threadCpuSeconds() - cpuStart;
      gate_.arrive_and_wait();
    }
  }

  std::vector<std::unique_ptr<Pictures>> pictures_;
  std::vector<uint64_t> totals_;
  std::vector<double> cpuSeconds_;
  std::barrier<> gate_;
  std::vector<std::jthread> workers_;
  size_t k_ = 1;
  Way way_ = Way::SinglePairs;
  bool stopping_ = false;
};

Crew::Timing median(std::vector<Crew::Timing> runs) {
  const auto middle = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
  std::nth_element(runs.begin(), middle, runs.end(),
                   [](const Crew::Timing& a, const Crew::Timing& b) { return a.wallSeconds < b.wallSeconds; });
  return *middle;
}

bool measure(size_t threads, int repeats) {
  std::printf("%zu thread%s, %zu x %zu four-byte pixels, median of %d runs\n", threads,
              threads == 1 ? "" : "s", kWidth, kHeight, repeats);
  std::printf("%4s  %14s %7s  %15s %7s  %8s\n", "k", "single ms/pair", "on cpu", "batched ms/pair",
              "on cpu", "speed-up");
  Crew crew(threads);
  for (const size_t k : kBatchSizes) {
    std::vector<uint64_t> singleTotals, batchedTotals;
    crew.run(k, Way::SinglePairs, singleTotals);
    crew.run(k, Way::Batched, batchedTotals);
    std::vector<Crew::Timing> singleRuns, batchedRuns;
    for (int i = 0; i < repeats; ++i) {
      singleRuns.push_back(crew.run(k, Way::SinglePairs, singleTotals));
      batchedRuns.push_back(crew.run(k, Way::Batched, batchedTotals));
    }
    const Crew::Timing single = median(singleRuns);
    const Crew::Timing batched = median(batchedRuns);
    if (singleTotals != batchedTotals) {
      std::fprintf(stderr, "k = %zu: the batched sums differ from the single-pair ones\n", k);
      return false;
    }
    std::printf("%4zu  %14.2f %6.0f%%  %15.2f %6.0f%%  %7.2fx\n", k,
                single.wallSeconds * 1e3 / kPairsPerRun, single.cpuShare * 100,
                batched.wallSeconds * 1e3 / kPairsPerRun, batched.cpuShare * 100,
                single.wallSeconds / batched.wallSeconds);
    std::fflush(stdout);
  }
  return true;
}

bool parsePositive(std::string_view text, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int repeats = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    int* target = option == "--threads" ? &threads : option == "--repeats" ? &repeats : nullptr;
    if (!target || i + 1 >= argc || !parsePositive(argv[++i], *target)) {
      std::fprintf(stderr, "usage: %s [--threads N] [--repeats N]\n", argv[0]);
      return 2;
    }
  }
  if (!measure(static_cast<size_t>(threads), repeats)) return 1;
  std::printf("\n");
  return measure(1, repeats) ? 0 : 1;
}
