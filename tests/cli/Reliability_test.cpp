// The real program against hostile input and failing output: images it must
// refuse (early, in one line, without a large allocation), outputs on a full
// device, in a missing or read-only folder, on a disk that fills up in the
// middle of a line, and two runs that share one list file at the same time.
//
// Every run is a child process started here, so that it can be given a
// file-size limit, run without root's rights (root ignores folder
// permissions), run beside another, and watched: its peak resident memory
// tells whether a refused image was allocated anyway.

#include "cli/CliRun.h"
#include "_programs/RunMemory.h"
#include "image/image.h"
#include "support/Files.h"
#include "support/PngParts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cli_test::Banner;
using testsupport::BigEndian32;
using testsupport::kPngSignature;
using testsupport::Lines;
using testsupport::PngChunk;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kSamples = std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/";

/// What a refused image may cost at most: a run of the sanitizer build that
/// allocates nothing large stays near 30 MB.
const long kRefusalPeakRssKb = 200 * 1024;

/// The user that runs stand in for when the tests run as root.
const uid_t kNobody = 65534;

/// Files by name, with their bytes.
typedef std::map<std::string, std::string> FILES;

/// A scratch folder that every user may enter and read, so that a run
/// without root's rights still reaches its input.
class CFolder : public testsupport::TempFolder {
 public:
  CFolder() : TempFolder("quarrow-reliability", kOpenToAll) {}

  /// The files below the folder (names relative to it, symlinks not followed)
  /// and their bytes; symbolic links as "-> target".
  FILES Contents() const {
    FILES contents;
    for (const auto& entry : fs::recursive_directory_iterator(Path())) {
      const std::string name = entry.path().lexically_relative(Path()).string();
      if (entry.is_symlink())
        contents[name] = "-> " + fs::read_symlink(entry.path()).string();
      else if (entry.is_regular_file())
        contents[name] = ReadFile(entry.path().string());
    }
    return contents;
  }
};

/// Compares two sets of files by name and bytes, and names what differs
/// rather than printing whole images.
::testing::AssertionResult SameFiles(const FILES& actual, const FILES& expected) {
  std::string differences;
  for (const auto& file : expected) {
    const auto found = actual.find(file.first);
    if (found == actual.end())
      differences += " missing " + file.first + ";";
    else if (found->second != file.second)
      differences += " " + file.first + " has " + std::to_string(found->second.size()) +
                     " bytes that differ from the " + std::to_string(file.second.size()) +
                     " expected;";
  }
  for (const auto& file : actual)
    if (!expected.count(file.first)) differences += " unexpected " + file.first + ";";
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "files differ:" << differences;
}

/// How to start one run of the program.
struct CLaunch {
  std::string folder;              // working folder of the run
  std::vector<std::string> args;   // the arguments after the program name
  bool withoutRootRights = false;  // when the tests run as root: run as nobody
  long long fileSizeLimit = -1;    // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1: none
  int memoryResource = -1;         // RLIMIT_AS or RLIMIT_DATA, set to memoryLimit; -1: none
  long long memoryLimit = -1;      // in bytes
};

struct CResult {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
  long peakRssKb = 0;  // only when watched, see CChild::Wait
};

/// One run started in its own process; Wait collects it.
class CChild {
 public:
  explicit CChild(const CLaunch& launch)
      : mCapture(launch.folder + "-capture-" + std::to_string(++sChildren)) {
    fs::create_directory(mCapture);
    const std::string outName = mCapture + "/stdout", errName = mCapture + "/stderr";
    std::vector<std::string> words = {QUARROW_BINARY};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    mPid = ::fork();
    if (mPid != 0) return;
    // The child: only system calls from here to exec.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(launch.folder.c_str()) != 0)
      ::_exit(120);
    if (launch.fileSizeLimit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {rlim_t(launch.fileSizeLimit), rlim_t(launch.fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(121);
    }
    if (launch.memoryResource >= 0) {
      const rlimit limit = {rlim_t(launch.memoryLimit), rlim_t(launch.memoryLimit)};
      if (::setrlimit(launch.memoryResource, &limit) != 0) ::_exit(124);
    }
    if (launch.withoutRootRights && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(122);
    }
    ::execv(argv[0], argv.data());
    ::_exit(123);
  }

  /// Waits for the run to end. With a memory cap, the run's resident memory
  /// is watched every millisecond from the moment it runs the program (what
  /// the kernel reports for a child also counts the test process it was
  /// forked from); a run that passes the cap is stopped there, so that a test
  /// of a refusal does not wait for a large load. peakRssKb is the most that
  /// was seen.
  CResult Wait(long rssCapKb = 0) {
    CResult result;
    int raw = 0;
    bool stopped = false;
    if (rssCapKb > 0) {
      std::error_code ignored;
      const fs::path program = fs::canonical(QUARROW_BINARY, ignored);
      const std::string exe = "/proc/" + std::to_string(mPid) + "/exe";
      siginfo_t info = {};
      while (mPid > 0 && ::waitid(P_PID, mPid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == 0) {
        if (fs::read_symlink(exe, ignored) == program) {
          result.peakRssKb = std::max(result.peakRssKb, PeakRssKb(mPid));
          if (result.peakRssKb > rssCapKb) {
            ::kill(mPid, SIGKILL);
            stopped = true;
            break;
          }
        }
        ::usleep(1000);
      }
    }
    if (mPid > 0 && ::waitpid(mPid, &raw, 0) == mPid && WIFEXITED(raw) && !stopped)
      result.status = WEXITSTATUS(raw);
    result.out = ReadFile(mCapture + "/stdout");
    result.err = ReadFile(mCapture + "/stderr");
    std::error_code ignored;
    fs::remove_all(mCapture, ignored);
    return result;
  }

 private:
  /// The peak resident memory of a running process, from /proc; 0 if unknown.
  static long PeakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
  }

  static int sChildren;
  std::string mCapture;  // beside the working folder, so that it never shows in it
  pid_t mPid = -1;
};

int CChild::sChildren = 0;

CResult RunToEnd(const CLaunch& launch) { return CChild(launch).Wait(); }

/// The lines of a run's output that report a failure.
std::multiset<std::string> FailureLines(const std::string& out) {
  std::multiset<std::string> failures;
  for (const std::string& line : Lines(out))
    if (line.rfind("Could not", 0) == 0) failures.insert(line);
  return failures;
}

/// The files that a fault-free run of `args` writes, by name, with their bytes.
FILES ReferenceFiles(const std::vector<std::string>& args) {
  CFolder folder;
  if (!folder.Ok()) return {};
  const CResult run = RunToEnd({folder.Path(), args});
  EXPECT_EQ(run.status, 0) << run.out;
  return folder.Contents();
}

/// The names listed in a fault-free run's list file, in order.
std::vector<std::string> ListedNames(const FILES& files,
                                     const std::string& listName) {
  const auto list = files.find(listName);
  return list == files.end() ? std::vector<std::string>() : Lines(list->second);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The run that every write-fault test disturbs: a bundled grey sample,
// written as colour level images, about twenty levels.
const std::string kFaultInput = kSamples + "camera_48x48.pgm";
const std::string kListName = "out_00.ppm.sil";
const std::string kEarlierList = "kept_01.ppm.bsi\nkept_02.ppm.bsi\n";

class WriteFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reference = ReferenceFiles({kFaultInput, "out_%02d.ppm"});
    listed = ListedNames(reference, kListName);
    ASSERT_GE(listed.size(), 3u) << "the run needs at least three levels";
    ASSERT_TRUE(folder.Ok());
  }

  FILES reference;
  std::vector<std::string> listed;  // out_01.ppm.bsi, out_02.ppm.bsi, ...
  CFolder folder;
};

TEST_F(WriteFaultsTest, OutputsOnAFullDeviceAreReportedOnceAndTheRestIsWrittenWhole) {
  // /dev/full takes the second level image and the third segment-index file.
  fs::create_symlink("/dev/full", folder.File("out_02.ppm"));
  fs::create_symlink("/dev/full", folder.File("out_03.ppm.bsi"));
  WriteFile(folder.File(kListName), kEarlierList);

  const CResult run = RunToEnd({folder.Path(), {kFaultInput, "out_%02d.ppm"}});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(FailureLines(run.out),
            (std::multiset<std::string>{"Could not write level image out_02.ppm!",
                                        "Could not write segment index file out_03.ppm.bsi!"}))
      << run.out;
  EXPECT_EQ(run.err, "");

  FILES expected = reference;
  expected["out_02.ppm"] = "-> /dev/full";  // the device is written to, never replaced
  expected["out_03.ppm.bsi"] = "-> /dev/full";
  // Appended, without the segment-index file that could not be written.
  std::vector<std::string> whole;
  for (const std::string& name : listed)
    if (name != "out_03.ppm.bsi") whole.push_back(name);
  expected[kListName] = kEarlierList + Joined(whole);
  EXPECT_TRUE(SameFiles(folder.Contents(), expected));
}

TEST_F(WriteFaultsTest, ListFileOnAFullDeviceFailsOncePerEntry) {
  fs::create_symlink("/dev/full", folder.File(kListName));

  const CResult run = RunToEnd({folder.Path(), {kFaultInput, "out_%02d.ppm"}});
  EXPECT_EQ(run.status, 1) << run.out;
  std::multiset<std::string> failures;
  for (const std::string& name : listed)
    failures.insert("Could not add " + name + " to the list file " + kListName + "!");
  EXPECT_EQ(FailureLines(run.out), failures) << run.out;

  FILES expected = reference;
  expected[kListName] = "-> /dev/full";
  EXPECT_TRUE(SameFiles(folder.Contents(), expected));
}

TEST_F(WriteFaultsTest, MissingFolderFailsEveryOutputOnce) {
  // A folder per level, none of them there: only the files can tell.
  const CResult run = RunToEnd({folder.Path(), {kFaultInput, "missing_%02d/out.ppm"}});
  EXPECT_EQ(run.status, 1) << run.out;
  // No list line is tried for a segment-index file that was not written.
  std::multiset<std::string> failures;
  for (const std::string& bsi : listed) {
    const std::string level = bsi.substr(4, 2);  // out_NN.ppm.bsi
    failures.insert("Could not write level image missing_" + level + "/out.ppm!");
    failures.insert("Could not write segment index file missing_" + level + "/out.ppm.bsi!");
  }
  EXPECT_EQ(FailureLines(run.out), failures) << run.out;
  EXPECT_TRUE(folder.Contents().empty());
}

TEST_F(WriteFaultsTest, MissingFolderIsReportedBeforeTheImageIsRead) {
  // The input does not exist either: the folder is checked first.
  for (const std::string& input : {kFaultInput, std::string("no-such-image.ppm")}) {
    SCOPED_TRACE(input);
    const CResult run = RunToEnd({folder.Path(), {input, "missing/out_%02d.ppm"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Banner() + "Could not write into the output folder 'missing': it does not exist!\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(folder.Contents().empty());
  }
  // In a quiet run the line goes to standard error.
  const CResult quiet = RunToEnd({folder.Path(), {"--quiet", kFaultInput, "missing/out_%02d.ppm"}});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "Could not write into the output folder 'missing': it does not exist!\n");
}

/// Whether a run without root's rights can start the program from here (the
/// build folder must be open to others); true when not running as root.
bool CanRunWithoutRootRights(const std::string& folder) {
  if (::geteuid() != 0) return true;
  const CResult run = RunToEnd({folder, {}, true});
  return run.status == exit_usage;
}

TEST_F(WriteFaultsTest, ReadOnlyFolderIsReportedBeforeTheImageIsReadAndKeepsWhatItHolds) {
  if (!CanRunWithoutRootRights(folder.Path()))
    GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  // The folder takes no new files; two files in it stay writable: the list,
  // and a level image left by an earlier run. The run must not go ahead and
  // write only those.
  const std::string ro = folder.File("ro");
  fs::create_directory(ro);
  WriteFile(ro + "/" + kListName, kEarlierList);
  WriteFile(ro + "/out_02.ppm", "stale");
  ::chmod((ro + "/" + kListName).c_str(), 0666);
  ::chmod((ro + "/out_02.ppm").c_str(), 0666);
  ::chmod(ro.c_str(), 0555);

  const CResult run = RunToEnd({folder.Path(), {kFaultInput, "ro/out_%02d.ppm"}, true});
  ::chmod(ro.c_str(), 0755);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out, Banner() + "Could not write into the output folder 'ro': it is not writable!\n");
  EXPECT_EQ(run.err, "");
  const FILES expected = {{"ro/" + kListName, kEarlierList}, {"ro/out_02.ppm", "stale"}};
  EXPECT_TRUE(SameFiles(folder.Contents(), expected));
}

TEST_F(WriteFaultsTest, ListFileNeverKeepsPartOfALine) {
  // A file-size limit stands in for a disk that fills up in the middle of a
  // list line: the list already ends 5 bytes short of it, every other file
  // of the run is smaller. On a real disk the same happens when the line
  // crosses into a block that cannot be had.
  const long long limit = 16384;
  std::string earlier;
  for (int i = 0; earlier.size() + 16 <= limit - 5; ++i) earlier += "kept_" + std::to_string(10000 + i) + ".bsi\n";
  earlier += std::string(limit - 5 - earlier.size() - 1, 'k') + "\n";
  ASSERT_EQ(earlier.size(), std::size_t(limit - 5));
  for (const auto& file : reference)
    ASSERT_LT(file.second.size(), std::size_t(limit)) << file.first;
  WriteFile(folder.File(kListName), earlier);

  const CResult run = RunToEnd({folder.Path(), {kFaultInput, "out_%02d.ppm"}, false, limit});
  EXPECT_EQ(run.status, 1) << run.out;

  // Whatever was appended is a run of whole entries in order; the others were reported.
  const std::string list = ReadFile(folder.File(kListName));
  ASSERT_EQ(list.compare(0, earlier.size(), earlier), 0) << "the earlier lines were changed";
  const std::string appended = list.substr(earlier.size());
  EXPECT_TRUE(appended.empty() || appended.back() == '\n')
      << "the list ends in part of a line: \"" << appended << "\"";
  const std::vector<std::string> added = Lines(appended);
  std::multiset<std::string> failures;
  std::size_t next = 0;
  for (const std::string& name : listed) {
    if (next < added.size() && added[next] == name)
      ++next;
    else
      failures.insert("Could not add " + name + " to the list file " + kListName + "!");
  }
  EXPECT_EQ(next, added.size()) << "lines that no run wrote: \"" << appended << "\"";
  EXPECT_EQ(FailureLines(run.out), failures) << run.out;

  FILES expected = reference;
  FILES contents = folder.Contents();
  expected.erase(kListName);
  contents.erase(kListName);
  EXPECT_TRUE(SameFiles(contents, expected));
}

TEST(ConcurrentRunsTest, ListFileHoldsEveryLineOfTwoRunsAtTheSameTime) {
  const std::vector<std::string> grey = {kSamples + "camera_48x48.pgm", "out_%02d.ppm"};
  const std::vector<std::string> colour = {kSamples + "chelsea_48x32.ppm", "out_%02d.ppm"};
  std::multiset<std::string> expected;
  for (const auto& args : {grey, colour})
    for (const std::string& name : ListedNames(ReferenceFiles(args), kListName)) expected.insert(name);
  ASSERT_GE(expected.size(), 6u);

  // Three rounds of two runs started together, all appending to one list.
  CFolder folder;
  ASSERT_TRUE(folder.Ok());
  const int rounds = 3;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    CChild first({folder.Path(), grey});
    CChild second({folder.Path(), colour});
    const CResult a = first.Wait(), b = second.Wait();
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(b.status, 0) << b.out;
  }

  const std::string list = ReadFile(folder.File(kListName));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back(), '\n');
  std::multiset<std::string> found;
  for (const std::string& line : Lines(list)) found.insert(line);
  std::multiset<std::string> all;
  for (int round = 0; round < rounds; ++round) all.insert(expected.begin(), expected.end());
  EXPECT_EQ(found, all);
}

// ------------------------------------------------------------- hostile images

/// A valid grey 8-bit PNG whose pixels are all 0: each row a filter byte and
/// width zeros, deflated into one IDAT chunk (a few MB for 500 million pixels).
std::string ZeroGreyPng(std::uint32_t width, std::uint32_t height) {
  z_stream z = {};
  if (deflateInit(&z, 1) != Z_OK) return "";
  const std::vector<unsigned char> row(width + std::size_t(1), 0);
  std::vector<unsigned char> out(1 << 16);
  std::string compressed;
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = const_cast<unsigned char*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int result;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0 || (last && result != Z_STREAM_END));
  }
  deflateEnd(&z);
  const std::string header = BigEndian32(width) + BigEndian32(height) + std::string("\x08\0\0\0\0", 5);
  return kPngSignature + PngChunk("IHDR", header) + PngChunk("IDAT", compressed) +
         PngChunk("IEND", "");
}

/// The bytes of a small colour image written by the program's own writer
/// under a name whose extension picks the format.
std::string SmallSavedImage(const CFolder& folder, const std::string& name) {
  image::TImage<unsigned char> picture;
  picture.Reset(8, 8, 3, 0);
  for (std::size_t i = 0; i < picture.mBuffer.size(); ++i) picture.mBuffer[i] = static_cast<unsigned char>(i * 7);
  const std::string path = folder.File(name);
  if (!image::SaveImage(path.c_str(), picture)) return "";
  const std::string bytes = ReadFile(path);
  fs::remove(path);
  return bytes;
}

/// A 1 by 1 colour PNG with alpha whose one pixel is fully transparent.
std::string TransparentPng() {
  const unsigned char row[] = {0, 10, 20, 30, 0};  // filter type 0, then R, G, B, alpha
  unsigned char packed[64];
  uLongf packedSize = sizeof packed;
  if (compress(packed, &packedSize, row, sizeof row) != Z_OK) return "";
  const std::string header = BigEndian32(1) + BigEndian32(1) + std::string("\x08\x06\0\0\0", 5);
  return kPngSignature + PngChunk("IHDR", header) +
         PngChunk("IDAT", std::string(reinterpret_cast<char*>(packed), packedSize)) + PngChunk("IEND", "");
}

/// A JPEG whose frame header claims width by height pixels; the data that
/// follows still holds 8 by 8.
std::string WithJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  for (std::size_t at = 2; at + 9 < jpeg.size();) {
    const unsigned marker = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length = std::size_t(static_cast<unsigned char>(jpeg[at + 2])) << 8 |
                               static_cast<unsigned char>(jpeg[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC3) {
      jpeg[at + 5] = char(height >> 8), jpeg[at + 6] = char(height);
      jpeg[at + 7] = char(width >> 8), jpeg[at + 8] = char(width);
      return jpeg;
    }
    at += 2 + length;
  }
  return "";
}

/// A PNG whose header chunk (CRC mended) claims width by height pixels; its
/// image data still holds 8 by 8.
std::string WithPngSize(const std::string& png, std::uint32_t width, std::uint32_t height) {
  if (png.size() < 33 || png.compare(12, 4, "IHDR") != 0) return "";
  const std::string header = BigEndian32(width) + BigEndian32(height) + png.substr(24, 5);
  return png.substr(0, 8) + PngChunk("IHDR", header) + png.substr(33);
}

struct CHostileImage {
  std::string name;
  std::string bytes;
};

/// Files the loader must refuse: one line, status 1, nothing written, and no
/// allocation for what a header merely claims.
TEST(HostileImageTest, RefusedInOneLineWithoutAllocatingWhatTheHeaderClaims) {
  CFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string eightBytes = "\x01\x02\x03\x04\x05\x06\x07\x08";
  const std::string jpeg = SmallSavedImage(folder, "small.jpg");
  const std::string png = SmallSavedImage(folder, "small.png");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(png.empty());
  const std::vector<CHostileImage> cases = {
      {"empty.pgm", ""},
      {"empty.png", ""},
      {"cut-in-header.ppm", "P6\n3"},
      {"header-only.ppm", "P6\n3 2\n255\n"},
      {"plain-truncated.pgm", "P2\n3 2\n255\n1 2 3 4\n"},
      {"raw-16-bit.pgm", "P5\n2 2\n65535\n" + eightBytes},
      {"plain-16-bit.ppm", "P3\n1 1\n1000\n1000 999 0\n"},
      {"pam-rgba.pnm", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + eightBytes},
      {"bitmap.pgm", "P4\n8 2\n\x55\xaa"},
      {"zero-maxval.pgm", "P5\n2 2\n0\n" + std::string(4, '\0')},
      {"truncated.png", png.substr(0, png.size() / 2)},
      {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2)},
      {"anymap-named.png", "P5\n2 2\n255\n" + std::string(4, '\x10')},
      {"transparent.png", TransparentPng()},
      {"anymap-named.gif", "P5\n2 2\n255\n" + std::string(4, '\x10')},
      // Found by fuzzing: libjpeg fails after decoding has started.
      {"error-after-decoding-started.jpg",
       ReadFile(std::string(QUARROW_TEST_DATA_DIR) + "/regression/jpeg_loader/error-after-decoding-started.jpg")},
      // Found by fuzzing: a chunk that declares a gigabyte in a 48-byte file.
      {"chunk-longer-than-the-file.png",
       ReadFile(std::string(QUARROW_TEST_DATA_DIR) + "/regression/png_loader/chunk-longer-than-the-file.png")},
      // Sizes whose grid would fit, claimed by files that do not hold their
      // pixels.
      {"claims-20000-squared.ppm", "P6\n20000 20000\n255\n" + eightBytes},
      {"plain-claims-20000-squared.pgm", "P2\n20000 20000\n255\n1 2 3\n"},
      {"claims-20000-squared.png", WithPngSize(png, 20000, 20000)},
      {"claims-20000-squared.jpg", WithJpegSize(jpeg, 20000, 20000)},
      // Once read modulo 2^32 as 6 by 4, and with a default maximum value.
      {"width-wraps-to-6.ppm", "P6\n4294967302 4\n255\n" + std::string(72, '\x01')},
      {"maxval-wraps-to-1.pgm", "P5\n2 2\n4294967297\n" + std::string(4, '\x01')},
      {"maxval-abc.pgm", "P5\n2 2\nabc\n" + std::string(4, '\x01')},
  };
  for (const CHostileImage& c : cases) {
    ASSERT_FALSE(c.bytes.empty() && c.name.rfind("empty", 0) != 0) << c.name;
    WriteFile(folder.File(c.name), c.bytes);
  }
  fs::create_directory(folder.File("folder.ppm"));
  fs::create_symlink("/dev/zero", folder.File("zeros.pgm"));
  // Once read without bound, never ended, and opened twice (hanging on the
  // first open, which waits for a writer).
  fs::create_symlink("/dev/zero", folder.File("zeros.png"));
  fs::create_symlink("/dev/urandom", folder.File("random.jpg"));
  ASSERT_EQ(mkfifo(folder.File("fifo.ppm").c_str(), 0600), 0);

  // What the second line says for each, worked out from the bytes.
  const std::map<std::string, std::string> kReasons = {
      {"folder.ppm", "not a regular file but a folder"},
      {"zeros.pgm", "not a regular file but a character device"},
      {"zeros.png", "not a regular file but a character device"},
      {"random.jpg", "not a regular file but a character device"},
      {"fifo.ppm", "not a regular file but a FIFO"},
      {"empty.pgm", "not a PGM or PPM file"},
      {"empty.png", "libpng: the file ends early"},
      {"cut-in-header.ppm", "the header ends before the height"},
      {"header-only.ppm", "truncated pixel data: 0 of 18 bytes for 3 x 2 pixels"},
      {"plain-truncated.pgm", "truncated pixel data: 8 of at least 11 bytes"},
      {"raw-16-bit.pgm", "16-bit samples (maximum value 65535)"},
      {"plain-16-bit.ppm", "16-bit samples (maximum value 1000)"},
      {"pam-rgba.pnm", "a PAM file (P7)"},
      {"bitmap.pgm", "a bitmap (P4)"},
      {"zero-maxval.pgm", "the maximum value is 0"},
      {"truncated.png", "the file ends early (truncated)"},
      {"chunk-longer-than-the-file.png", "its chunk 'zTXt' declares 1128484890 bytes of data, and 7 are left"},
      {"truncated.jpg", "libjpeg: "},
      {"anymap-named.png", "libpng: Not a PNG file"},
      {"transparent.png", "transparent pixels: pixel (0, 0) is not fully opaque"},
      {"anymap-named.gif", "the name does not end in .pgm, .ppm, .pnm, .png, .jpg or .jpeg"},
      {"missing.ppm", "No such file or directory"},
      {"error-after-decoding-started.jpg", "libjpeg: "},
      {"claims-20000-squared.ppm", "truncated pixel data: 8 of 1200000000 bytes for 20000 x 20000 pixels"},
      {"plain-claims-20000-squared.pgm", "truncated pixel data: 6 of at least 799999999 bytes"},
      {"claims-20000-squared.png", "the header claims 20000 x 20000 pixels, more than the file's"},
      {"claims-20000-squared.jpg", "truncated data: the header claims 20000 x 20000 pixels"},
      {"width-wraps-to-6.ppm", "the width 4294967302 does not fit (at most 2147483647)"},
      {"maxval-wraps-to-1.pgm", "the maximum value 4294967297 does not fit (at most 65535)"},
      {"maxval-abc.pgm", "the maximum value is not a number"},
  };
  std::vector<std::string> names = {"folder.ppm", "zeros.pgm", "zeros.png",
                                    "random.jpg", "fifo.ppm",  "missing.ppm"};
  for (const CHostileImage& c : cases) names.push_back(c.name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const FILES before = folder.Contents();
    const CResult run = CChild({folder.Path(), {name, "out_%02d.ppm"}}).Wait(kRefusalPeakRssKb);
    EXPECT_LT(run.peakRssKb, kRefusalPeakRssKb) << "the run allocated for the claimed size and was stopped";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Banner() + "Could not load input image " + name + "!\n");
    // Standard output as it always was; the reason on standard error.
    const std::string start = "quarrow: cannot read '" + name + "': ";
    EXPECT_EQ(run.err.compare(0, start.size(), start), 0) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(kReasons.at(name)), std::string::npos) << run.err;
    EXPECT_TRUE(SameFiles(folder.Contents(), before));
  }
}

TEST(HostileImageTest, ImagesNarrowerThanTwoPixelsAreRefusedByTheBuild) {
  CFolder folder;
  ASSERT_TRUE(folder.Ok());
  const CHostileImage cases[] = {
      {"row.pgm", "P5\n4 1\n255\n\x01\x02\x03\x04"},
      {"dot.ppm", "P6\n1 1\n255\n\x01\x02\x03"},
  };
  for (const CHostileImage& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(folder.File(c.name), c.bytes);
    const CResult run = RunToEnd({folder.Path(), {c.name, "out_%02d.ppm"}});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.out.substr(Banner().size()));
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[4], "Error loading image, creating pyramid or unspported colorspace");
    EXPECT_EQ(folder.Names(), std::set<std::string>{c.name});
    fs::remove(folder.File(c.name));
  }
}

/// A grey anymap of the given size whose pixel data is a hole: the file
/// really is that long, but takes no disk space.
void WriteSparseGreyImage(const std::string& path, long long width, long long height) {
  const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  WriteFile(path, header);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(header.size() + width * height)), 0);
}

/// A run on the image must end with status 1 after one line that names it,
/// with nothing written and no more memory than a refusal needs.
void ExpectRefusedFromTheHeader(const CFolder& folder, const std::string& name) {
  const CResult run = CChild({folder.Path(), {name, "out_%02d.ppm"}}).Wait(kRefusalPeakRssKb);
  EXPECT_LT(run.peakRssKb, kRefusalPeakRssKb) << "the run was loading the pixels and was stopped";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder.Names(), std::set<std::string>{name});
  if (run.out.compare(0, Banner().size(), Banner()) == 0) {
    const std::vector<std::string> lines = Lines(run.out.substr(Banner().size()));
    EXPECT_EQ(lines.size(), 1u) << run.out;
    if (!lines.empty()) {
      EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
    }
  } else {
    ADD_FAILURE() << "no banner: " << run.out;
  }
}

/// A grid of (h + 1) by (w + 1) points has 4(h+1)(w+1) - 2(h+1) - 2(w+1) - 8
/// darts, and dart indexes are 32-bit. Such an image must be refused from its
/// header in one line, before its pixels are read into memory, in every
/// format.
TEST(HostileImageTest, ImageWithMoreDartsThan32BitIndexesIsRefusedBeforeLoading) {
  CFolder folder;
  ASSERT_TRUE(folder.Ok());
  struct CSize {
    const char* name;
    long long width, height;
  };
  // 214748366 by 2: 4*3*214748367 - 2*3 - 2*214748367 - 8 = 2147483656 darts,
  // 9 more than fit, with only 429 million samples (a check of four darts
  // per pixel lets it through). 23170 by 23170: 2147488272 darts, with fewer
  // pixels than the (2^31 - 1) / 4 that PNG and JPEG files may declare.
  const CSize sizes[] = {{"strip.pgm", 214748366, 2},
                         {"square.pgm", 23170, 23170},
                         {"square.png", 23170, 23170},
                         {"square.jpg", 23170, 23170}};
  const std::string jpeg = SmallSavedImage(folder, "small.jpg");
  for (const CSize& size : sizes) {
    SCOPED_TRACE(size.name);
    const long long m = size.height + 1, n = size.width + 1;
    ASSERT_GT(4 * m * n - 2 * m - 2 * n - 8, 2147483647LL);
    const std::string name = size.name;
    if (name.find(".pgm") != std::string::npos) {
      WriteSparseGreyImage(folder.File(name), size.width, size.height);
    } else if (name.find(".png") != std::string::npos) {
      WriteFile(folder.File(name), ZeroGreyPng(std::uint32_t(size.width), std::uint32_t(size.height)));
    } else {
      // The frame header is what a refusal may look at; the data is short.
      WriteFile(folder.File(name), WithJpegSize(jpeg, std::uint16_t(size.width), std::uint16_t(size.height)));
    }

    ExpectRefusedFromTheHeader(folder, name);
    fs::remove(folder.File(name));
  }

  // Headers that claim such sizes, beyond 32-bit samples even, in a few bytes.
  const CHostileImage claims[] = {
      {"claims-60000-squared.pgm", "P5\n60000 60000\n255\n\x01\x02\x03\x04"},
      {"negative-width.ppm", "P6\n-3 2\n255\n\x01\x02\x03\x04"},  // read as 4294967293
  };
  for (const CHostileImage& c : claims) {
    SCOPED_TRACE(c.name);
    WriteFile(folder.File(c.name), c.bytes);
    ExpectRefusedFromTheHeader(folder, c.name);
    fs::remove(folder.File(c.name));
  }
}

/// The companion programs name a device, a FIFO or a folder given as a
/// segment-index file, a list or an image in one line at once, status 2.
TEST(HostileInputTest, CompanionProgramsRefuseDevicesAndFifosAtOnce) {
  cli_test::CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir.File("in.pgm"), "P5\n2 1\n255\n\x01\x02");
  WriteFile(dir.File("ok.bsi"), std::string("ISB\0\x01\0\0\0\x02\0\0\0\x01\0\0\0", 16) + std::string(8, '\0'));
  for (const char* fifo : {"fifo.bsi", "fifo.seg", "fifo.sil", "fifo.pgm"})
    ASSERT_EQ(mkfifo(dir.File(fifo).c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.File("zero.bsi"));
  fs::create_symlink("/dev/zero", dir.File("zero.sil"));
  fs::create_directory(dir.File("folder.seg"));
  const struct {
    const char* binary;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {QUARROW_EVAL_BINARY, {"fifo.bsi", "--gt", "ok.bsi"},
       "quarrow-eval: cannot read 'fifo.bsi': not a regular file but a FIFO\n"},
      {QUARROW_EVAL_BINARY, {"ok.bsi", "--gt", "fifo.seg"},
       "quarrow-eval: cannot read 'fifo.seg': not a regular file but a FIFO\n"},
      {QUARROW_EVAL_BINARY, {"zero.bsi", "--gt", "ok.bsi"},
       "quarrow-eval: cannot read 'zero.bsi': not a regular file but a character device\n"},
      {QUARROW_EVAL_BINARY, {"ok.bsi", "--gt", "folder.seg"},
       "quarrow-eval: cannot read 'folder.seg': not a regular file but a folder\n"},
      {QUARROW_EVAL_BINARY, {"fifo.sil", "--gt", "ok.bsi"}, "quarrow-eval: cannot read the list 'fifo.sil'\n"},
      {QUARROW_EVAL_BINARY, {"zero.sil", "--gt", "ok.bsi"}, "quarrow-eval: cannot read the list 'zero.sil'\n"},
      {QUARROW_VIEW_BINARY, {"regions", "fifo.bsi", "o.png"},
       "quarrow-view: cannot read 'fifo.bsi': not a regular file but a FIFO\n"},
      {QUARROW_VIEW_BINARY, {"boundaries", "fifo.pgm", "ok.bsi", "o.png"},
       "quarrow-view: cannot read the image 'fifo.pgm': not a regular file but a FIFO\n"},
      {QUARROW_VIEW_BINARY, {"sheet", "in.pgm", "fifo.sil", "o.png"},
       "quarrow-view: cannot read the list 'fifo.sil'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const cli_test::CRun run = cli_test::RunProgram(c.binary, dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
  }
  EXPECT_FALSE(fs::exists(dir.File("o.png")));
}

// ------------------------------------------------------------- memory limits

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reserves terabytes of address space at start.
const bool kAddressSpaceCanBeLimited = false;
#else
const bool kAddressSpaceCanBeLimited = true;
#endif

const long long kMiB = 1 << 20;

/// A run whose estimated peak exceeds the limit it runs under is refused
/// from the image's header in one line that says how much it needs, before
/// the pixels are read, with nothing written.
TEST(MemoryLimitTest, RunThatWouldNotFitIsRefusedBeforeThePixelsAreRead) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "the address sanitizer needs the whole address space";
  CFolder folder;
  ASSERT_TRUE(folder.Ok());
  WriteSparseGreyImage(folder.File("big.pgm"), 2000, 2000);
  // Valid, and 250 KB: its pixels would take 256 MB, its pyramid 44 GB.
  WriteFile(folder.File("huge.png"), ZeroGreyPng(16000, 16000));
  const struct {
    const char* name;
    int resource;
    long long limit;
    std::string need;
  } cases[] = {
      {"big.pgm", RLIMIT_AS, 600 * kMiB,
       "2000 x 2000 pixels need about 696 MB of memory, more than the 629 MB allowed by the address-space limit!"},
      {"big.pgm", RLIMIT_DATA, 600 * kMiB,
       "2000 x 2000 pixels need about 696 MB of memory, more than the 629 MB allowed by the data-size limit!"},
      {"huge.png", RLIMIT_AS, 2048 * kMiB,
       "16000 x 16000 pixels need about 43.6 GB of memory, more than the 2147 MB allowed by the address-space "
       "limit!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.need);
    CLaunch launch{folder.Path(), {c.name, "out_%02d.ppm"}};
    launch.memoryResource = c.resource;
    launch.memoryLimit = c.limit;
    const CResult run = CChild(launch).Wait(kRefusalPeakRssKb);
    EXPECT_LT(run.peakRssKb, kRefusalPeakRssKb) << "the run read the pixels and was stopped";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Banner() + "Could not build the pyramid of " + c.name + ": " + c.need + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"big.pgm", "huge.png"}));
  }
}

/// A run that the estimate lets through but that needs more (K = 1 with
/// random filtering keeps two levels nearly as large as the base level)
/// ends with one line and status 1 when memory runs out; the levels written
/// before are whole, named in the list in order, and nothing else is left.
TEST(MemoryLimitTest, RunningOutOfMemoryEndsInOneLineWithTheLevelsBeforeWholeAndListed) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "the address sanitizer needs the whole address space";
  CFolder folder;
  ASSERT_TRUE(folder.Ok());
  WriteFile(folder.File("coffee.ppm"), ReadFile(kSamples + "coffee_481x321.ppm"));
  const std::vector<std::string> args = {"coffee.ppm", "out_%02d.ppm", "1", "-s", "r0.98bc"};
  const std::string list = "out_00.ppm.sil";
  const FILES reference = ReferenceFiles({folder.File("coffee.ppm"), "out_%02d.ppm", "1", "-s", "r0.98bc"});
  const std::vector<std::string> levels = ListedNames(reference, list);
  ASSERT_GT(levels.size(), 10u);

  // The estimate is about 42 MB; the run needs about 48: a limit a little
  // above the estimate lets it start.
  CLaunch launch{folder.Path(), args};
  launch.memoryResource = RLIMIT_AS;
  launch.memoryLimit = static_cast<long long>(EstimatedRunPeakBytes(481, 321)) + 2 * kMiB;
  const CResult run = RunToEnd(launch);
  EXPECT_EQ(run.status, 1);
  const std::string line = "Could not build the pyramid of coffee.ppm: not enough memory!";
  EXPECT_EQ(FailureLines(run.out), std::multiset<std::string>{line}) << run.out;
  EXPECT_EQ(Lines(run.out).back(), line);
  // At most the note that it runs on fewer threads than the machine has.
  for (const std::string& note : Lines(run.err)) EXPECT_EQ(note.rfind("quarrow: running on 1 thread instead of ", 0), 0u) << note;

  FILES files = folder.Contents();
  files.erase("coffee.ppm");
  const std::vector<std::string> listed = ListedNames(files, list);
  files.erase(list);
  EXPECT_FALSE(listed.empty());
  ASSERT_LT(listed.size(), levels.size());
  EXPECT_TRUE(std::equal(listed.begin(), listed.end(), levels.begin()));
  FILES expected;
  for (const std::string& bsi : listed) {
    const std::string image = bsi.substr(0, bsi.size() - 4);
    expected[bsi] = reference.at(bsi);
    if (files.count(image) || bsi != listed.back()) expected[image] = reference.at(image);
  }
  EXPECT_TRUE(SameFiles(files, expected));
}

}  // namespace
