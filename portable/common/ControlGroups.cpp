/*
 * Finds the folders of the process's control groups and reads numbers from the files in them.
 * ControlGroupsOf turns lines of the cgroup listing into groups, ControlGroupChain lists the
 * folders of one group up to its top, and ControlGroupNumbers reads one file from such a folder. A
 * file that cannot be opened gives an empty result, not an error.
 */
#include "common/ControlGroups.h"

#include <cstdio>
#include <sstream>

#include "common/NumberText.h"

namespace quarrow {

std::vector<CControlGroup> ControlGroupsOf(const char* selfCgroup, const char* root, const char* controller) {
  std::vector<CControlGroup> groups;
  std::FILE* file = std::fopen(selfCgroup, "r");
  if (file == nullptr) return groups;
  // The commas on both sides make the match whole: "cpu" is found in ",cpu,cpuacct," but not in
  // ",cpuset,".
  const std::string wanted = std::string(",") + controller + ",";
  char line[4096];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    // "ID:CONTROLLERS:PATH"; version 2 has ID 0 and no controllers.
    std::string entry(line);
    while (!entry.empty() && (entry.back() == '\n' || entry.back() == '/')) entry.pop_back();
    const std::size_t first = entry.find(':'), second = entry.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = "," + entry.substr(first + 1, second - first - 1) + ",";
    const std::string path = entry.substr(second + 1);
    CControlGroup group;
    if (entry.compare(0, first + 1, "0:") == 0 && controllers == ",,") {
      group.mTop = root;
      group.mVersion2 = true;
    } else if (controllers.find(wanted) != std::string::npos) {
      group.mTop = std::string(root) + "/" + controller;
    } else {
      continue;
    }
    // For the root group the path "/" was trimmed to nothing above, so mFolder equals mTop and the
    // chain has one entry.
    group.mFolder = group.mTop + path;
    groups.push_back(group);
  }
  std::fclose(file);
  return groups;
}

std::vector<std::string> ControlGroupChain(const CControlGroup& group) {
  std::vector<std::string> chain;
  std::string folder = group.mFolder;
  for (;;) {
    chain.push_back(folder);
    // The top itself is included before the walk stops. A folder top/a/b gives top/a/b, top/a,
    // top.
    if (folder.size() <= group.mTop.size()) return chain;
    folder.erase(folder.rfind('/'));
  }
}

std::vector<std::uint64_t> ControlGroupNumbers(const std::string& path) {
  std::vector<std::uint64_t> numbers;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return numbers;
  char text[256];
  const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[length] = '\0';
  std::istringstream words(text);
  std::string word;
  std::int64_t number = 0;
  while (words >> word && ReadWholeNumber(word, std::int64_t(0), INT64_MAX, number))
    numbers.push_back(static_cast<std::uint64_t>(number));
  return numbers;
}

}  // namespace quarrow
