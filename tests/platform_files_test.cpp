/*
 * Tries the platform's file helpers on real files: whether two names mean one file, what key a
 * name gets, rewriting a file without replacing it, and opening names outside ASCII. Each test
 * makes its own directory under /tmp with mkdtemp(), fills it with files and links, and empties it
 * again so that the closing rmdir() can succeed. The rewriting test also points TMPDIR into its
 * directory for the length of its run and then puts the old setting back, since the environment is
 * shared by the whole process.
 */
#include "platform_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(SameFile, ByIdentityNotByName) {
  char dir_template[] = "/tmp/vok_same_file_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string source_name = dir + "/song.txt";
  const std::string other_name = dir + "/other.txt";
  for (const std::string& name : {source_name, other_name}) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Both files hold the same bytes, so the refusal of other.txt below can only come from
    // identity, not from comparing contents.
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
  // A name that leads nowhere is simply a different file, not an error.
  EXPECT_FALSE(same_file(source, source_name.c_str(), (dir + "/missing.vok").c_str()));
  EXPECT_FALSE(same_file(source, source_name.c_str(), dir.c_str()));
  // The same name is caught before any identity is asked for, even for a
  // file that is not there (yet).
  EXPECT_TRUE(same_file(source, "no/such/song.vok", "no/such/song.vok"));
  std::fclose(source);

  // std::remove() on the symbolic link takes away the link itself, not its target, so the order of
  // these names does not matter.
  for (const char* name : {"/song.txt", "/other.txt", "/soft.vok", "/hard.vok"})
    std::remove((dir + name).c_str());
  rmdir(dir.c_str());
}

TEST(FileKey, TheSameForEveryNameOfOneFile) {
  char dir_template[] = "/tmp/vok_file_key_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  for (const char* name : {"/song.txt", "/other.txt"}) {
    std::FILE* f = std::fopen((dir + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // A relative target is resolved from the link's own directory, not from the directory the test
  // runs in.
  ASSERT_EQ(symlink("song.txt", (dir + "/soft.vok").c_str()), 0);
  ASSERT_EQ(link((dir + "/song.txt").c_str(), (dir + "/hard.vok").c_str()), 0);
  // The target new.vok is never created here, so this link has a path to follow but no file at its
  // end.
  ASSERT_EQ(symlink("new.vok", (dir + "/dangling.vok").c_str()), 0);
  const auto key = [&](const char* name) { return file_key((dir + name).c_str()); };
  EXPECT_EQ(key("/song.txt"), key("/./song.txt"));
  EXPECT_EQ(key("/song.txt"), key("/soft.vok"));
  EXPECT_EQ(key("/song.txt"), key("/hard.vok"));
  EXPECT_NE(key("/song.txt"), key("/other.txt"));
  // Names of files not there yet: the same path, links followed, or not.
  EXPECT_EQ(key("/new.vok"), key("/new.vok"));
  // The key of a dangling link is that of the path it points to, so a file about to be made
  // through either name is recognised as one.
  EXPECT_EQ(key("/new.vok"), key("/dangling.vok"));
  EXPECT_NE(key("/new.vok"), key("/newer.vok"));
  EXPECT_NE(key("/new.vok"), key("/song.txt"));
  // The equalities above compare keys only with each other; this one shows that a real file's key
  // has something in it.
  EXPECT_FALSE(key("/song.txt").empty());
  for (const char* name : {"/song.txt", "/other.txt", "/soft.vok", "/hard.vok", "/dangling.vok"})
    std::remove((dir + name).c_str());
  rmdir(dir.c_str());
}

// The bytes of the file |name|.
std::string contents(const std::string& name) {
  std::string text;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  // A marker instead of an empty string keeps a missing file apart from an empty one, which the
  // rewriting test also produces.
  if (!f) return "(none)";
  // An int is needed to tell EOF from a byte of 0xff.
  int c;
  while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

TEST(RewriteInPlace, EveryNameGetsTheNewBytesOrKeepsTheOld) {
  char dir_template[] = "/tmp/vok_rewrite_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string backups = dir + "/tmp";
  ASSERT_EQ(mkdir(backups.c_str(), 0700), 0);
  // The value is copied before setenv(), which may invalidate the string getenv() returned;
  // afterwards the pointer serves only to tell whether TMPDIR was set at all.
  const char* const before = std::getenv("TMPDIR");
  const std::string kept_tmpdir = before ? before : "";
  setenv("TMPDIR", backups.c_str(), 1);
  const std::string old_bytes = "T\nC-2E-2\nEND\n";
  // The old file has 13 bytes, so the 6 of "T\nEND\n" would leave 7 old ones behind if the file
  // were not cut.
  const struct {
    const char* what;
    std::string content;
    bool readable;  // the content can be read
    rewrite_outcome outcome;
  } cases[] = {
      {"longer", "T\nC-2E-2G-2\nC-3\nEND\n", true, rewrite_outcome::written},
      {"shorter: the rest is cut", "T\nEND\n", true, rewrite_outcome::written},
      {"empty", "", true, rewrite_outcome::written},
      {"the same length", "U\nD-2E-2\nEND\n", true, rewrite_outcome::written},
      {"content that cannot be read", "T\nEND\n", false, rewrite_outcome::unchanged},
  };
  const std::string name = dir + "/song.txt";
  const std::string other = dir + "/other.txt";
  const std::string content_name = dir + "/content";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(old_bytes.c_str(), f);
    std::fclose(f);
    // In the first round there is nothing to remove yet; later the old link must go, because
    // link() fails on a name that exists.
    std::remove(other.c_str());
    ASSERT_EQ(link(name.c_str(), other.c_str()), 0);
    f = std::fopen(content_name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.content.data(), 1, c.content.size(), f);
    std::fclose(f);
    // Opened with "ab" the stream can only be written, so reading from it fails, while the bytes
    // already in the file stay as they are.
    std::FILE* content = std::fopen(content_name.c_str(), c.readable ? "rb" : "ab");
    ASSERT_NE(content, nullptr);
    // The starting text shows that the call itself empties the string.
    std::string backup = "unset";
    EXPECT_EQ(rewrite_in_place(name.c_str(), content, &backup), c.outcome);
    std::fclose(content);
    EXPECT_EQ(backup, "");
    const std::string wanted = c.outcome == rewrite_outcome::written ? c.content : old_bytes;
    EXPECT_EQ(contents(name), wanted);
    // The second hard link sees the new bytes only if the same file was written; putting a new
    // file under the first name would leave the old bytes here.
    EXPECT_EQ(contents(other), wanted);
    // rmdir() refuses a directory with anything in it, so its success shows that no file remained.
    // The directory is then made again for the next round.
    EXPECT_EQ(rmdir(backups.c_str()), 0) << "a backup was left";
    mkdir(backups.c_str(), 0700);
  }
  std::string backup;
  std::FILE* content = std::fopen(content_name.c_str(), "rb");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(rewrite_in_place((dir + "/missing.txt").c_str(), content, &backup),
            rewrite_outcome::unchanged);
  // Checked before any other file call can change errno.
  EXPECT_EQ(errno, ENOENT);
  std::fclose(content);
  EXPECT_EQ(contents(dir + "/missing.txt"), "(none)");
  if (before)
    setenv("TMPDIR", kept_tmpdir.c_str(), 1);
  else
    unsetenv("TMPDIR");
  for (const std::string& n : {name, other, content_name}) std::remove(n.c_str());
  rmdir(backups.c_str());
  rmdir(dir.c_str());
}

TEST(OpenFile, NamesInAnyScript) {
  char dir_template[] = "/tmp/vok_open_file_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string name = std::string(dir_template) + "/\xd0\x9e\xd0\xb4\xd0\xb0 \xe6\xad\x8c.txt";
  std::FILE* written = open_file(name.c_str(), "w");
  ASSERT_NE(written, nullptr);
  EXPECT_FALSE(is_directory(written));
  std::fclose(written);
  // Whether a directory can be opened as a stream depends on the platform, so a null result is
  // accepted.
  std::FILE* folder = open_file(dir_template, "r");
  if (folder) {  // a folder opens for reading on Linux, and is a folder
    EXPECT_TRUE(is_directory(folder));
    std::fclose(folder);
  }
  std::remove(name.c_str());
  rmdir(dir_template);
}

}  // namespace
