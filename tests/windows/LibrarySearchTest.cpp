// RestrictLibrarySearch on Windows: a DLL planted in the current folder or in
// a folder on PATH loads by name before the restriction and is refused after
// it; one beside the program and one of System32 still load.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "process/LibrarySearch.h"

namespace lanxitong {
namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return fs::path(path).parent_path();
}

// Whether a library loads by `name`; the error code of the refusal, if any.
DWORD LoadError(const std::wstring& name) {
  const HMODULE library = LoadLibraryW(name.c_str());
  if (library == nullptr) return GetLastError();
  FreeLibrary(library);
  return ERROR_SUCCESS;
}

// The planted copies, removed at the end whatever happened.
class Plants {
 public:
  Plants() {
    const std::wstring run = std::to_wstring(GetCurrentProcessId());
    root_ = fs::temp_directory_path() / (L"lanxitong-library-search-" + run);
    fs::remove_all(root_);
    fs::create_directories(CurrentFolder());
    fs::create_directories(PathFolder());
    beside_ = ProgramFolder() / (L"lanxitong_planted_beside_" + run + L".dll");
  }
  ~Plants() {
    std::error_code ignored;
    SetCurrentDirectoryW(originalFolder_.c_str());
    fs::remove_all(root_, ignored);
    fs::remove(beside_, ignored);
  }
  fs::path CurrentFolder() const { return root_ / L"current"; }
  fs::path PathFolder() const { return root_ / L"on-path"; }
  fs::path Beside() const { return beside_; }

 private:
  fs::path originalFolder_ = fs::current_path();
  fs::path root_;
  fs::path beside_;
};

TEST(LibrarySearchTest, CurrentFolderAndPathRefusedAfterTheRestriction) {
  const fs::path planted = fs::absolute(LANXITONG_PLANTED_LIBRARY);
  ASSERT_TRUE(fs::is_regular_file(planted)) << planted;
  Plants plants;
  const std::wstring inCurrent = L"lanxitong_planted_current.dll";
  const std::wstring onPath = L"lanxitong_planted_path.dll";
  fs::copy_file(planted, plants.CurrentFolder() / inCurrent);
  fs::copy_file(planted, plants.PathFolder() / onPath);
  fs::copy_file(planted, plants.Beside());
  ASSERT_TRUE(SetCurrentDirectoryW(plants.CurrentFolder().c_str()));
  std::wstring path(32768, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  ASSERT_TRUE(
      SetEnvironmentVariableW(L"PATH", (plants.PathFolder().wstring() + L";" + path).c_str()));

  // Without the restriction, the plants are found: the test sees the fault.
  ASSERT_EQ(LoadError(inCurrent), ERROR_SUCCESS) << "the plant in the current folder";
  ASSERT_EQ(LoadError(onPath), ERROR_SUCCESS) << "the plant on PATH";

  ASSERT_TRUE(RestrictLibrarySearch());
  EXPECT_EQ(LoadError(inCurrent), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadError(onPath), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Where our DLLs and Windows' own lie, libraries still load by name.
  EXPECT_EQ(LoadError(plants.Beside().filename().wstring()), ERROR_SUCCESS) << "beside the program";
  EXPECT_EQ(LoadError(L"winhttp.dll"), ERROR_SUCCESS) << "in System32";
}

}  // namespace
}  // namespace lanxitong
