#ifndef QUARROW_TESTS_CLI_CLIRUN_H
#define QUARROW_TESTS_CLI_CLIRUN_H

// Runs the real programs (quarrow, quarrow-eval, quarrow-view) in a
// temporary folder and captures their standard output, standard error and
// exit status.

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "_programs/CommandLine.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace cli_test {

/// A scratch folder for runs of the program. A run leaves its captured
/// output in the folder as .stdout and .stderr, which Names() leaves out.
class CTempDir : public testsupport::TempFolder {
 public:
  CTempDir() : TempFolder("quarrow-cli") {}

  /// The names in the folder, without the captured output of the last run.
  std::set<std::string> Names() const { return TempFolder::Names({".stdout", ".stderr"}); }
};

struct CRun {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

/// Runs the program at `binary` with `args` in the folder `dir`.
inline CRun RunProgram(const std::string& binary, const CTempDir& dir, const std::vector<std::string>& args) {
  std::string command = "cd " + ShellQuoted(dir.Path()) + " && " + ShellQuoted(binary);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  command += " >.stdout 2>.stderr </dev/null";
  CRun run;
  const int raw = std::system(command.c_str());
  if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = testsupport::ReadFile(dir.File(".stdout"));
  run.err = testsupport::ReadFile(dir.File(".stderr"));
  return run;
}

/// Runs quarrow with `args` in the folder `dir`.
inline CRun RunQuarrow(const CTempDir& dir, const std::vector<std::string>& args) {
  return RunProgram(QUARROW_BINARY, dir, args);
}

/// The banner that quarrow prints first on every run.
inline std::string Banner() {
  std::ostringstream out;
  printProgInfo(out);
  return out.str();
}

}  // namespace cli_test

#endif
