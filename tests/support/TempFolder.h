#ifndef QUARROW_TESTS_SUPPORT_TEMPFOLDER_H
#define QUARROW_TESTS_SUPPORT_TEMPFOLDER_H

// A scratch folder for one test: made fresh under the system's temporary
// folder, removed with everything in it when the object goes.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace testsupport {

class TempFolder {
 public:
  /// Who may enter and read the folder: only its owner (as made), or every
  /// user, so that a test program running without the owner's rights still
  /// reaches its input.
  enum Access { kOwnerOnly, kOpenToAll };

  /// Makes the folder `prefix` followed by six random characters; Ok() tells
  /// whether that worked.
  explicit TempFolder(const std::string& prefix = "quarrow-test", Access access = kOwnerOnly) {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(templ.data())) return;
    mPath = templ;
    if (access == kOpenToAll) ::chmod(mPath.c_str(), 0755);
  }

  /// Removes the folder and everything below it, whatever permissions a test
  /// gave its subfolders.
  ~TempFolder() {
    if (mPath.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(mPath, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(mPath, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Ok() const { return !mPath.empty(); }
  const std::string& Path() const { return mPath; }
  /// The path of `name` inside the folder.
  std::string File(const std::string& name) const { return mPath + "/" + name; }

  /// The names in the folder itself, subfolders included, without the ones in `except`.
  std::set<std::string> Names(const std::set<std::string>& except = {}) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mPath)) {
      std::string name = entry.path().filename().string();
      if (except.count(name) == 0) names.insert(std::move(name));
    }
    return names;
  }

 private:
  std::string mPath;
};

}  // namespace testsupport

#endif
