/*
 * Checks same_file, open_file and is_directory against real files in a fresh directory under /tmp.
 * Each test has mkdtemp make its directory, creates the files it needs there and compares the
 * answers. It then removes the files before the directory, because rmdir takes only an empty one.
 */
#include "platform_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

TEST(SameFile, ByIdentityNotByName) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char dir_template[] = "/tmp/vok_same_file_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string source_name = dir + "/song.txt";
  const std::string other_name = dir + "/other.txt";
  // Both files get the same bytes, so a comparison by content could not tell them apart.
  for (const std::string& name : {source_name, other_name}) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x\n", f);
    std::fclose(f);
  }
  ASSERT_EQ(symlink(source_name.c_str(), (dir + "/soft.vok").c_str()), 0);
  ASSERT_EQ(link(source_name.c_str(), (dir + "/hard.vok").c_str()), 0);

  std::FILE* source = std::fopen(source_name.c_str(), "r");
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(same_file(source, source_name.c_str(), source_name.c_str()));
  EXPECT_TRUE(same_file(source, source_name.c_str(), (dir + "/./song.txt").c_str()));
  EXPECT_TRUE(same_file(source, source_name.c_str(), (dir + "/soft.vok").c_str()));
  EXPECT_TRUE(same_file(source, source_name.c_str(), (dir + "/hard.vok").c_str()));
  EXPECT_FALSE(same_file(source, source_name.c_str(), other_name.c_str()));
  EXPECT_FALSE(same_file(source, source_name.c_str(), (dir + "/missing.vok").c_str()));
  EXPECT_FALSE(same_file(source, source_name.c_str(), dir.c_str()));
  // The same name is caught before any identity is asked for, even for a
  // file that is not there (yet).
  EXPECT_TRUE(same_file(source, "no/such/song.vok", "no/such/song.vok"));
  std::fclose(source);

  // Removing soft.vok deletes the link itself, so it works although song.txt is gone by then.
  for (const char* name : {"/song.txt", "/other.txt", "/soft.vok", "/hard.vok"})
    std::remove((dir + name).c_str());
  rmdir(dir.c_str());
}

TEST(OpenFile, NamesInAnyScript) {
  char dir_template[] = "/tmp/vok_open_file_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  // The name is spelled as UTF-8 bytes, so it does not depend on the encoding of this source file;
  // it also holds a space.
  const std::string name = std::string(dir_template) + "/\xd0\x9e\xd0\xb4\xd0\xb0 \xe6\xad\x8c.txt";
  std::FILE* written = open_file(name.c_str(), "w");
  ASSERT_NE(written, nullptr);
  EXPECT_FALSE(is_directory(written));
  std::fclose(written);
  std::FILE* folder = open_file(dir_template, "r");
  if (folder) {  // a folder opens for reading on Linux, and is a folder
    EXPECT_TRUE(is_directory(folder));
    std::fclose(folder);
  }
  std::remove(name.c_str());
  rmdir(dir_template);
}

}  // namespace
