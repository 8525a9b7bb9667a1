// Whole runs of the real program at several thread counts: every file and
// standard output (times aside) must be the same whatever QUARROW_THREADS
// says. The samples are large enough for the loops over pixels and map
// elements to be split into parts.

#include "cli/CliRun.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using cli_test::CRun;
using cli_test::CTempDir;
using cli_test::RunQuarrow;

/// Sets QUARROW_THREADS for the runs started while it lives.
class CScopedThreads {
 public:
  explicit CScopedThreads(int threads) { setenv("QUARROW_THREADS", std::to_string(threads).c_str(), 1); }
  ~CScopedThreads() { unsetenv("QUARROW_THREADS"); }
};

/// Standard output with the seconds of the progress lines and the total masked.
std::string WithoutTimes(const std::string& out) {
  static const std::regex seconds(R"([0-9][0-9.e+-]*s\b)");
  std::istringstream in(out);
  std::string line, result;
  while (std::getline(in, line)) {
    if (line.rfind(" Level ", 0) == 0 || line.rfind(" Total time:", 0) == 0) {
      line = std::regex_replace(line, seconds, "<t>s");
    }
    result += line + "\n";
  }
  return result;
}

/// Everything a run leaves: its status, its standard output without the
/// times, its standard error and the bytes of every file it wrote.
struct CRunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
};

CRunResult RunAt(const std::string& sample, const std::vector<std::string>& extra, int threads) {
  CTempDir dir;
  const std::string extension = sample.substr(sample.rfind('.'));
  std::vector<std::string> args = {std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/" + sample,
                                   "out_%02d" + extension};
  args.insert(args.end(), extra.begin(), extra.end());
  CScopedThreads scoped(threads);
  const CRun run = RunQuarrow(dir, args);
  CRunResult result;
  result.status = run.status;
  result.out = WithoutTimes(run.out);
  result.err = run.err;
  for (const std::string& name : dir.Names()) result.files[name] = testsupport::ReadFile(dir.File(name));
  return result;
}

TEST(ThreadCountTest, EveryThreadCountWritesTheSameFilesAndLines) {
  const std::vector<std::string> samples = {"rocket_211x141.ppm", "camera_160x160.pgm"};
  const std::vector<std::vector<std::string>> argumentSets = {
      {}, {"-m"}, {"-d"}, {"120", "-m", "-s", "r0.3bcr0.5"}};
  for (const std::string& sample : samples) {
    for (const std::vector<std::string>& extra : argumentSets) {
      std::string label = sample;
      for (const std::string& a : extra) label += " " + a;
      SCOPED_TRACE(label);
      const CRunResult one = RunAt(sample, extra, 1);
      ASSERT_EQ(one.status, 0) << one.err;
      EXPECT_GT(one.files.size(), 3u);
      for (int threads : {2, 5}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const CRunResult many = RunAt(sample, extra, threads);
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        ASSERT_EQ(many.files.size(), one.files.size());
        for (const auto& file : one.files) {
          const auto other = many.files.find(file.first);
          ASSERT_NE(other, many.files.end()) << file.first;
          EXPECT_TRUE(other->second == file.second) << file.first << " differs";
        }
      }
    }
  }
}

TEST(ThreadCountTest, AVariableThatIsNoThreadCountIsReportedAndTheDefaultUsed) {
  const std::string sample = "camera_48x48.pgm";
  const CRunResult one = RunAt(sample, {}, 1);
  // The rule of --threads: decimal digits only, from 1 to 4096.
  for (const char* bad : {"0", "-3", "many", "2x", " 3", "+3", "0x4", "4097", "2147483648"}) {
    SCOPED_TRACE(bad);
    CTempDir dir;
    setenv("QUARROW_THREADS", bad, 1);
    const CRun run = RunQuarrow(dir, {std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/" + sample, "out_%02d.pgm"});
    unsetenv("QUARROW_THREADS");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(WithoutTimes(run.out), one.out);
    EXPECT_TRUE(std::regex_match(run.err, std::regex("QUARROW_THREADS='" + std::regex_replace(bad, std::regex("[+]"), "\\+") +
                                                     "' is not a thread count \\(a whole number from 1 to "
                                                     "4096\\); using [0-9]+ threads\n")))
        << run.err;
  }
}

/// Runs `run` on a thread whose affinity mask holds only the first
/// `processors` processors of the process's own mask, so that the programs
/// it starts may use no more; false when the mask has fewer.
template <class RUN>
bool OnFewerProcessors(int processors, const RUN& run) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0 || CPU_COUNT(&mask) < processors) return false;
  cpu_set_t fewer;
  CPU_ZERO(&fewer);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu)
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &fewer);
      ++taken;
    }
  bool restricted = false;
  std::thread thread([&] {
    restricted = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    if (restricted) run();
  });
  thread.join();
  return restricted;
}

// A process that may run on fewer processors than it asks threads for runs
// on as many as it may: nothing on standard error from the thread library,
// and the same files and lines as one thread, whether the count is the
// default, the variable or the option.
TEST(ThreadCountTest, MoreThreadsThanTheProcessorsAllowedRunQuietlyOnThose) {
  const std::string sample = "camera_160x160.pgm";
  const CRunResult one = RunAt(sample, {}, 1);
  ASSERT_EQ(one.status, 0) << one.err;
  for (const std::vector<std::string>& leading :
       std::vector<std::vector<std::string>>{{}, {"--threads=4096"}, {"--threads=3", "--sigma=1"}}) {
    SCOPED_TRACE(testing::PrintToString(leading));
    for (const char* variable : {"", "64"}) {
      SCOPED_TRACE(variable);
      CTempDir dir;
      CRun run;
      std::vector<std::string> args = leading;
      args.push_back(std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/" + sample);
      args.push_back("out_%02d.pgm");
      ASSERT_TRUE(OnFewerProcessors(2, [&] {
        if (*variable != '\0') setenv("QUARROW_THREADS", variable, 1);
        run = RunQuarrow(dir, args);
        unsetenv("QUARROW_THREADS");
      })) << "needs two processors";
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      if (leading.size() < 2) {
        EXPECT_EQ(WithoutTimes(run.out), one.out);
        for (const auto& file : one.files) EXPECT_TRUE(testsupport::ReadFile(dir.File(file.first)) == file.second);
      }
    }
  }
}

}  // namespace
