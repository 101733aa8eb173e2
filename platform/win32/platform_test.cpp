// The Win32 side of the platform layer, under the real system calls (run under wine here).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/dir_lock.h"
#include "platform/dir_search.h"
#include "platform/directory.h"
#include "platform/environment.h"
#include "platform/exec.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/win32/long_path.h"
#include "tests/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class Win32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    old_cwd_ = fs::current_path();
    fs::current_path(temp_.path());
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  static void Write(const fs::path& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
  }
  static std::string Read(const fs::path& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static DWORD Attributes(const fs::path& name) { return ::GetFileAttributesW(name.c_str()); }

  testing_support::TempDir temp_{"bbsjoin-win32"};
  fs::path old_cwd_;
};

std::vector<std::string> FindAll(DirSearch& search) {
  std::vector<std::string> found;
  for (int status = search.FindFirst("files"); status == 0; status = search.FindNext()) {
    found.push_back(search.name());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST_F(Win32Test, SearchFindsOrdinaryFilesByLongNameOnly) {
  for (const char* name : {"FILES.BBS", "files.new", "FILES", "_FILES.BBS", "FILESX", "a.txt",
                           "files.hid", "files.sys"}) {
    Write(name, "x");
  }
  fs::create_directory("FILES.DIR");
  ASSERT_TRUE(::SetFileAttributesW(L"files.hid", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesW(L"files.sys", FILE_ATTRIBUTE_SYSTEM));
  DirSearch search;
  EXPECT_EQ(FindAll(search), (std::vector<std::string>{"FILES", "FILES.BBS", "files.new"}));
  EXPECT_TRUE(search.error().ok());
  EXPECT_EQ(search.FindNext(), kNoMoreFiles);
}

TEST_F(Win32Test, SearchNamesInCodePage437AndFailsOnOthers) {
  Write(L"files.caf\u00e9", "x");
  DirSearch search;
  EXPECT_EQ(FindAll(search), std::vector<std::string>{"files.caf\x82"});
  // A listing the program cannot name: the search fails rather than pass it over.
  Write(L"files.\u20ac", "x");
  FindAll(search);
  EXPECT_EQ(search.error().win32_code(), static_cast<unsigned long>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(search.error().code(), kGeneralFailure);
}

TEST_F(Win32Test, SearchWithNoListingEndsWithoutError) {
  Write("readme.txt", "x");
  DirSearch search;
  EXPECT_EQ(search.FindFirst("files"), kNoMoreFiles);
  EXPECT_TRUE(search.error().ok());
}

TEST_F(Win32Test, CreateCopiesAttributesAndCutsAnOldFile) {
  Write("FILES.BBS", "old listing");
  Write("_FILES.BBS", "a longer file left over from before");
  ASSERT_TRUE(::SetFileAttributesW(L"FILES.BBS", FILE_ATTRIBUTE_READONLY));
  File in, out;
  ASSERT_TRUE(in.OpenRead("FILES.BBS").ok());
  ASSERT_TRUE(out.Create("_FILES.BBS", &in).ok());
  ASSERT_TRUE(out.Write("new", 3).ok());
  EXPECT_TRUE(out.Sync().ok());
  EXPECT_TRUE(out.Close().ok());
  EXPECT_TRUE(in.Close().ok());
  EXPECT_EQ(Read("_FILES.BBS"), "new");
  EXPECT_NE(Attributes("_FILES.BBS") & FILE_ATTRIBUTE_READONLY, 0u);
  ::SetFileAttributesW(L"FILES.BBS", FILE_ATTRIBUTE_NORMAL);
  ::SetFileAttributesW(L"_FILES.BBS", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Test, FileFailuresCarryDosNumbers) {
  File file;
  EXPECT_EQ(file.OpenRead("missing").code(), kFileNotFound);
  EXPECT_EQ(file.OpenRead("nowhere\\missing").code(), kPathNotFound);
  fs::create_directory("_FILES.BBS");
  EXPECT_EQ(file.Create("_FILES.BBS", nullptr).code(), kAccessDenied);
  EXPECT_FALSE(NameIsFree("_FILES.BBS"));
  EXPECT_TRUE(NameIsFree("_FILES.NEW"));
  EXPECT_TRUE(NameIsFree("nowhere\\_FILES.NEW"));
}

TEST_F(Win32Test, CreateNeverWritesThroughASymbolicLink) {
  Write("target", "keep");
  // Wine's CreateSymbolicLinkW succeeds without making a link, and it shows the system's own
  // symbolic links as the files they point to: there is nothing to test then.
  if (!::CreateSymbolicLinkW(L"_FILES.BBS", L"target", 0) ||
      (Attributes("_FILES.BBS") & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      Attributes("_FILES.BBS") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links as reparse points here";
  }
  File out;
  EXPECT_EQ(out.Create("_FILES.BBS", nullptr).code(), kAccessDenied);
  out.Close();
  EXPECT_EQ(Read("target"), "keep");
}

TEST_F(Win32Test, IdentityFollowsTheFile) {
  Write("FILES.BBS", "one");
  FileIdentity before, after, open_identity;
  ASSERT_TRUE(IdentifyFile("FILES.BBS", &before).ok());
  File file;
  ASSERT_TRUE(file.OpenRead("FILES.BBS").ok());
  ASSERT_TRUE(file.Identify(&open_identity).ok());
  EXPECT_EQ(open_identity, before);
  file.Close();
  Write("FILES.BBS", "one more");
  ASSERT_TRUE(IdentifyFile("FILES.BBS", &after).ok());
  EXPECT_EQ(after.index, before.index);
  EXPECT_EQ(after.size, 8u);
  EXPECT_EQ(IdentifyFile("missing", &after).code(), kFileNotFound);
}

TEST_F(Win32Test, ExecuteRunsTheCommandProcessorWithTheTail) {
  wchar_t comspec[MAX_PATH];
  ASSERT_GT(::GetEnvironmentVariableW(L"COMSPEC", comspec, MAX_PATH), 0u);
  const std::string path = fs::path(comspec).string();
  int status = -1;
  ASSERT_TRUE(Execute(path, "/C echo made> made.txt& exit 7", &status).ok());
  EXPECT_EQ(status, 7);
  EXPECT_EQ(Read("made.txt"), "made\r\n");
  EXPECT_EQ(Execute("C:\\no\\such\\program.exe", "/C", &status).code(), kPathNotFound);
  EXPECT_NE(Execute("", "/C", &status).code(), 0);
}

TEST(EnvironmentWin32Test, NamesWithoutRegardToCaseAndThisProgramsPath) {
  // Windows keeps the case a name was set in; its own command processor is "ComSpec".
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BbsJoin_Probe", L"on \u00e9"));
  EXPECT_EQ(FindVariable("bbsjoin_probe"), "on \x82");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BbsJoin_Probe", nullptr));
  EXPECT_EQ(FindVariable("BBSJOIN_PROBE"), std::nullopt);
  EXPECT_TRUE(FindVariable("comspec").has_value());
  const std::string path = ProgramPath();
  ASSERT_GT(path.size(), 2u);
  EXPECT_EQ(path[1], ':');
  EXPECT_EQ(path.substr(path.rfind('\\') + 1), "unit_tests.exe");
}

TEST_F(Win32Test, DirLockOneHolderAtATime) {
  const std::string here = temp_.path().string();
  DirLock first;
  ASSERT_TRUE(first.Acquire(here).ok());
  EXPECT_TRUE(first.held());
  // Refused to a second holder in this thread, in another thread, and by another path.
  DirLock second;
  EXPECT_EQ(second.Acquire(here).code(), kLockViolation);
  EXPECT_EQ(second.Acquire(".").code(), kLockViolation);
  int other_thread = -1;
  std::thread([&] {
    DirLock third;
    other_thread = third.Acquire(here).code();
  }).join();
  EXPECT_EQ(other_thread, kLockViolation);
  // Another directory is another lock.
  fs::create_directory("sub");
  DirLock sub;
  EXPECT_TRUE(sub.Acquire("sub").ok());
  first.Release();
  EXPECT_FALSE(first.held());
  EXPECT_TRUE(second.Acquire(here).ok());
}

TEST_F(Win32Test, LongPathsReachTheSystemFullAndPrefixed) {
  std::string deep = "top";
  while (deep.size() < 300) deep += "/" + std::string(60, 'd');
  fs::create_directories(deep);
  // The temporary directory's own removal stops at MAX_PATH: this tree goes a level at a time,
  // each from within the one above it.
  struct RemovedByLevels {
    static void Remove(const fs::path& dir) {
      fs::current_path(dir);
      for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        if (entry.is_directory()) {
          Remove(entry.path().filename());
        } else {
          fs::remove(entry.path().filename());
        }
      }
      fs::current_path("..");
      fs::remove(dir);
    }
    ~RemovedByLevels() { Remove("top"); }
  } removed;
  Write(fs::path(deep) / "FILES.BBS", "x");
  const std::u16string full = fs::absolute(deep).make_preferred().u16string();
  // Short paths stay as given; long ones are made full, '/' as '\\', with the prefix.
  EXPECT_EQ(FileCallPath("top/d"), u"top/d");
  EXPECT_EQ(FileCallPath(deep), u"\\\\?\\" + full);
  EXPECT_EQ(FileCallPath("\\\\?\\" + deep), u"\\\\?\\" + NameToUtf16(deep));
  const std::string share = "\\\\server\\share\\" + std::string(250, 's');
  EXPECT_EQ(FileCallPath(share), u"\\\\?\\UNC\\server\\share\\" + std::u16string(250, u's'));
  // The walk's calls on such a path: listed, identified, locked.
  std::vector<DirEntry> entries;
  DirIdentity id;
  ASSERT_TRUE(ListDirectory(deep, &entries, &id).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "FILES.BBS");
  EXPECT_NE(id, DirIdentity());
  DirLock lock;
  EXPECT_TRUE(lock.Acquire(deep).ok());
}

}  // namespace
}  // namespace platform
