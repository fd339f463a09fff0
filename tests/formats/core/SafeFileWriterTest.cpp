// Saving replaces a file the way editors and converters do: through its links, keeping its
// permissions, never replacing what the user may not write, and saying which path failed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "formats/FormatRegistration.h"
#include "formats/core/Exceptions.h"
#include "formats/core/Picture.h"
#include "formats/core/SafeFileWriter.h"
#include "formats/core/Streams.h"
#include "support/TestSupport.h"

namespace kolbrix::test {
namespace {

using namespace formats;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

void Save(const std::string& fileName, const std::string& text) {
  TSafeFileWriter writer(fileName);
  writer.Stream().WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  writer.Commit();
}

std::string Text(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadFile(fileName);
  return {bytes.begin(), bytes.end()};
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct stat StatusOf(const std::string& fileName) {
  struct stat status {};
  EXPECT_EQ(lstat(fileName.c_str(), &status), 0) << fileName;
  return status;
}

std::string Folder(const std::string& name) {
  const std::string folder = TempPath(name);
  fs::create_directories(folder);
  return folder;
}

TEST(SafeFileWriter, WritesThroughSymbolicLinksBesideTheFileTheyName) {
  const std::string real = Folder("real"), links = Folder("links");
  const struct {
    const char* Name;
    std::string Link;
    std::string LinkText;  // what the link says
    std::string Named;     // the file that gets the bytes
  } cases[] = {
      {"absolute", links + "/absolute.png", real + "/a.png", real + "/a.png"},
      {"relative, other folder", links + "/relative.png", "../real/b.png", real + "/b.png"},
      {"link to a link", links + "/chain.png", "absolute.png", real + "/a.png"},
      {"link to nothing yet", links + "/dangling.png", "../real/new.png", real + "/new.png"},
  };
  WriteFile(real + "/a.png", {'o', 'l', 'd'});
  WriteFile(real + "/b.png", {'o', 'l', 'd'});
  for (const auto& c : cases) fs::create_symlink(c.LinkText, c.Link);
  const std::set<std::string> linkEntries = Entries(links);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Save(c.Link, c.Name);
    EXPECT_TRUE(fs::is_symlink(c.Link));
    EXPECT_EQ(fs::read_symlink(c.Link).string(), c.LinkText);
    EXPECT_EQ(Text(c.Named), c.Name);
  }
  EXPECT_EQ(Entries(links), linkEntries);
  EXPECT_EQ(Entries(real), (std::set<std::string>{"a.png", "b.png", "new.png"}));
}

// A link to a pipe (or a terminal, or /dev/null) is written into; renaming over it would replace it.
TEST(SafeFileWriter, WhatIsNotAPlainFileIsWrittenIntoNotReplaced) {
  const std::string pipe = TempPath("pipe"), link = TempPath("pipe.png");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, link);
  std::string received;
  std::thread reader([&] { received = Text(pipe); });
  Save(link, "through the pipe");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(StatusOf(pipe).st_mode));
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST(SafeFileWriter, AFullDiskIsNamed) {
  // Small data fail when they are flushed, large ones as they are written.
  for (const size_t size : {size_t{10}, size_t{1} << 20}) {
    const std::vector<uint8_t> bytes(size);
    EXPECT_EQ(ErrorOf([&] {
                TSafeFileWriter writer("/dev/full");
                writer.Stream().WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
                writer.Commit();
              }),
              "Erreur d'écriture du fichier /dev/full : plus de place sur le disque");
  }
}

TEST(SafeFileWriter, TheReplacedFileKeepsItsPermissionsAndOwner) {
  const std::string file = TempPath("kept.bmp");
  WriteFile(file, {'o', 'l', 'd'});
  ASSERT_EQ(chown(file.c_str(), kNobody, kNoGroup), 0);
  ASSERT_EQ(chmod(file.c_str(), 0604), 0);
  Save(file, "new");
  const struct stat status = StatusOf(file);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNoGroup);
  EXPECT_EQ(Text(file), "new");

  // A new file gets what the umask leaves of rw-rw-rw-.
  const mode_t saved = umask(027);
  Save(TempPath("fresh.bmp"), "new");
  umask(saved);
  EXPECT_EQ(StatusOf(TempPath("fresh.bmp")).st_mode & 07777, 0640u);
}

// Other names of the file see the new data, and its extended attributes stay with it.
TEST(SafeFileWriter, TheReplacedFileKeepsItsOtherNamesAndExtendedAttributes) {
  const std::string file = TempPath("tagged.bmp");
  const std::string other = TempPath("tagged-link.bmp");
  WriteFile(file, {'o', 'l', 'd'});
  const std::string tag = "vacances";
  if (setxattr(file.c_str(), "user.xdg.tags", tag.data(), tag.size(), 0) != 0)
    GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
  Save(file, "new");
  char kept[32] = {};
  EXPECT_EQ(getxattr(file.c_str(), "user.xdg.tags", kept, sizeof kept), static_cast<ssize_t>(tag.size()));
  EXPECT_EQ(std::string(kept), tag);

  fs::remove(other);
  ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
  Save(file, "newer, and longer");
  EXPECT_EQ(Text(other), "newer, and longer");
  EXPECT_EQ(StatusOf(file).st_ino, StatusOf(other).st_ino);
  Save(file, "short");
  EXPECT_EQ(Text(other), "short");
}

// Writes through a named temporary file, as on a file system without unnamed ones, while alive.
struct TNamedTemporaryFiles {
  explicit TNamedTemporaryFiles(bool named) { TSafeFileWriter::UseNamedTemporaryFiles(named); }
  ~TNamedTemporaryFiles() { TSafeFileWriter::UseNamedTemporaryFiles(false); }
};

TEST(SafeFileWriter, AFailedSaveLeavesTheFileAndNoTemporaryFile) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
    const TNamedTemporaryFiles temporaries(named);
    const std::string folder = Folder(named ? "failed-named" : "failed");
    WriteFile(folder + "/kept.png", {'o', 'l', 'd'});
    {
      TSafeFileWriter writer(folder + "/kept.png");
      writer.Stream().WriteBuffer("half", 4);
    }
    EXPECT_EQ(Text(folder + "/kept.png"), "old");
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.png"});
  }
}

// A program stopped while its new file holds data leaves the folder as it was: the system drops an
// unnamed file whatever the signal; a named one is removed on SIGINT and SIGTERM.
TEST(SafeFileWriter, AnInterruptedSaveLeavesTheFolderAsItWas) {
  const struct {
    const char* Name;
    int Signal;
    bool Named;
  } cases[] = {
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGKILL", SIGKILL, false},
      {"SIGINT, named file", SIGINT, true},
      {"SIGTERM, named file", SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = Folder(std::string("interrupted-") + std::to_string(c.Signal) + (c.Named ? "n" : ""));
    WriteFile(folder + "/kept.png", {'o', 'l', 'd'});
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        TSafeFileWriter::UseNamedTemporaryFiles(c.Named);
        TSafeFileWriter writer(folder + "/kept.png");
        const std::vector<uint8_t> data(1 << 20, 'n');  // more than the stream keeps in memory
        writer.Stream().WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        [[maybe_unused]] const ssize_t told = write(ready[1], "w", 1);
        for (;;) pause();
      } catch (...) {
        _exit(3);
      }
    }
    close(ready[1]);
    char told = 0;
    ASSERT_EQ(read(ready[0], &told, 1), 1);
    close(ready[0]);
    // The data are in a file: a named one is seen in the folder, an unnamed one is not.
    const std::set<std::string> writing = Entries(folder);
    EXPECT_EQ(writing.size(), c.Named ? 2u : 1u);
    for (const std::string& name : writing) {
      if (name != "kept.png") {
        EXPECT_GE(fs::file_size(folder + "/" + name), 1u << 19);
      }
    }
    kill(child, c.Signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << status;
    EXPECT_EQ(Text(folder + "/kept.png"), "old");
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.png"});
  }
}

// The longest names the file system takes save, new and replaced, whichever temporary file is used.
TEST(SafeFileWriter, NamesOfUpTo255BytesSave) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
    const TNamedTemporaryFiles temporaries(named);
    const std::string folder = Folder(named ? "long-named" : "long");
    for (const size_t length : {size_t{250}, size_t{255}}) {
      const std::string name = std::string(length - 4, 'n') + ".png";
      Save(folder + "/" + name, "first");
      Save(folder + "/" + name, "second");
      EXPECT_EQ(Text(folder + "/" + name), "second");
      fs::remove(folder + "/" + name);
    }
    EXPECT_TRUE(Entries(folder).empty());
  }
}

TEST(SafeFileWriter, ErrorsNameThePathAsGiven) {
  RegisterFileFormats();
  const std::string folder = Folder("errors");
  const std::string picturesFolder = Folder("errors/photo.png");
  const struct {
    const char* Name;
    std::function<void()> Action;
    std::string Message;
  } cases[] = {
      {"output in a missing folder", [&] { Save(folder + "/missing/out.png", "x"); },
       "Impossible de créer le fichier " + folder + "/missing/out.png. No such file or directory"},
      {"output onto a folder", [&] { Save(picturesFolder, "x"); },
       "Impossible de créer le fichier " + picturesFolder + ". Is a directory"},
      {"folder opened as a picture", [&] { TPicture().LoadFromFile(picturesFolder); },
       "Impossible d'ouvrir le fichier " + picturesFolder + ". Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ErrorOf(c.Action), c.Message);
  }
  EXPECT_EQ(Entries(folder), std::set<std::string>{"photo.png"});
}

// Converts input to output as the user nobody, the error told into err.
int ConvertAsNobody(const std::string& input, const std::string& output, const std::string& err) {
  return test::Run("setpriv --reuid=nobody --regid=nogroup --clear-groups " + std::string(KOLBRIX_CONVERT) + " " +
                   input + " " + output + " 2>" + err);
}

// As another user, through the converter: the tests run as the superuser, who may write anything.
TEST(SafeFileWriter, AUserCannotReplaceAFileTheyMayNotWrite) {
  ASSERT_EQ(chmod(TempDir().c_str(), 0711), 0);
  const std::string folder = Folder("users");
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNoGroup), 0);
  const std::string input = folder + "/input.pbm";
  WriteFile(input, {'P', '1', ' ', '1', ' ', '1', ' ', '1', '\n'});
  const struct {
    const char* Name;
    uid_t Owner;
    mode_t Mode;
    bool Replaced;
  } cases[] = {
      {"another user's file", 0, 0644, false},
      {"own read-only file", kNobody, 0444, false},
      {"own writable file", kNobody, 0640, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string output = folder + "/out.bmp";
    WriteFile(output, {'o', 'l', 'd'});
    ASSERT_EQ(chown(output.c_str(), c.Owner, kNoGroup), 0);
    ASSERT_EQ(chmod(output.c_str(), c.Mode), 0);
    const std::string err = TempPath("err");
    const int status = ConvertAsNobody(input, output, err);
    const struct stat after = StatusOf(output);
    EXPECT_EQ(after.st_mode & 07777, c.Mode);
    EXPECT_EQ(after.st_uid, c.Owner);
    if (c.Replaced) {
      EXPECT_EQ(status, 0) << Text(err);
      EXPECT_EQ(ReadFile(output).at(0), 'B');
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(Text(err), output + ": Impossible de créer le fichier " + output + ". Permission denied\n");
      EXPECT_EQ(Text(output), "old");
    }
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"input.pbm", "out.bmp"}));
    fs::remove(output);
  }
}

// A file that renaming cannot replace, or would give to its writer, is written in place once the
// new data are complete: its owner, mode and folder stay as they were.
TEST(SafeFileWriter, AFileRenamingCannotReplaceIsWrittenInPlace) {
  ASSERT_EQ(chmod(TempDir().c_str(), 0711), 0);
  const struct {
    const char* Name;
    mode_t FolderMode;
    uid_t Owner;
    mode_t Mode;
  } cases[] = {
      {"own writable file in a read-only folder", 0555, kNobody, 0640},
      {"another user's file the group may write", 0755, 0, 0664},
      {"another user's file in a read-only folder", 0555, 0, 0666},
  };
  const std::string input = TempPath("in-place.pbm"), reference = TempPath("in-place-reference.bmp");
  WriteFile(input, {'P', '1', ' ', '1', ' ', '1', ' ', '1', '\n'});
  ASSERT_EQ(test::Run(std::string(KOLBRIX_CONVERT) + " " + input + " " + reference), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = Folder(std::string("in-place-") + std::to_string(&c - cases));
    const std::string output = folder + "/out.bmp";
    WriteFile(output, std::vector<uint8_t>(4000, 'o'));  // longer than the new file: cut to it
    ASSERT_EQ(chown(output.c_str(), c.Owner, kNoGroup), 0);
    ASSERT_EQ(chmod(output.c_str(), c.Mode), 0);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.FolderMode), 0);
    const ino_t inode = StatusOf(output).st_ino;
    const std::string err = TempPath("err");
    EXPECT_EQ(ConvertAsNobody(input, output, err), 0) << Text(err);
    const struct stat after = StatusOf(output);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_uid, c.Owner);
    EXPECT_EQ(after.st_mode & 07777, c.Mode);
    EXPECT_EQ(ReadFile(output), ReadFile(reference));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"out.bmp"});
  }
}

}  // namespace
}  // namespace kolbrix::test
