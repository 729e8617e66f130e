// Where a command writes: a run given up leaves the folder as it was and
// keeps no file open, whichever way the output was going to be put in
// place; standard output stays open for what the command says after.
#include "output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The names in |folder|, "." and ".." aside.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (!d) return names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

// How many descriptors this process has open.
std::size_t open_descriptors() { return names_in("/proc/self/fd").size(); }

std::string content_of(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "(none)";
  std::string s;
  for (int c; (c = std::getc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

void write_file(const std::string& path, const char* text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

TEST(OutputFile, GivingUpLeavesTheFolderAndClosesWhatItOpened) {
  if (names_in("/proc/self/fd").empty()) GTEST_SKIP() << "no /proc/self/fd to count descriptors";
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp && *tmp ? std::string(tmp) : "/tmp") + "/vok-output-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  ASSERT_NE(mkdtemp(buffer.data()), nullptr);
  const std::string folder = buffer.data();
  const std::string old_file = folder + "/old.vok";
  const std::string linked = folder + "/linked.vok";
  const std::string other_name = folder + "/other-name.vok";
  write_file(old_file, "old roll\n");
  write_file(linked, "linked roll\n");
  ASSERT_EQ(link(linked.c_str(), other_name.c_str()), 0);
  const struct {
    const char* what;
    std::string name;
    std::string before;  // its content, "(none)" when it is not there
  } cases[] = {
      {"a new file, renamed into place", folder + "/new.vok", "(none)"},
      {"an existing file, renamed into place", old_file, "old roll\n"},
      {"a file with another link, copied into", linked, "linked roll\n"},
  };
  const std::vector<std::string> names_before = names_in(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t descriptors = open_descriptors();
    output_file out;
    std::string why;
    ASSERT_TRUE(open_output(&out, c.name, true, nullptr, &why, true)) << why;
    std::fputs("half a roll", out.file);
    abandon_output(&out);
    EXPECT_EQ(out.file, nullptr);
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(content_of(c.name), c.before);
    EXPECT_EQ(names_in(folder), names_before);
  }
  // Standard output, given up, stays open for what the command says after.
  output_file out;
  std::string why;
  ASSERT_TRUE(open_output(&out, "-", true, nullptr, &why, false));
  abandon_output(&out);
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
  for (const std::string& name : names_in(folder)) {
    std::string path = folder;
    path += '/';
    path += name;
    std::remove(path.c_str());
  }
  rmdir(folder.c_str());
}

}  // namespace
