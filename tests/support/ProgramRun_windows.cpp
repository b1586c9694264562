// RunProgram on Windows: CreateProcessW with the command line quoted the way
// CommandLineToArgvW and the C runtime split it, the standard streams through
// temporary files.
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace lanxitong::test {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// A path the build wrote in this machine's form: a path from the root of a
// POSIX build machine (Wine's drive Z:) becomes Z:\..., others stay as given.
std::wstring WindowsPath(const std::string& path) {
  std::wstring wide = Wide(path);
  if (!wide.empty() && wide[0] == L'/') wide = L"Z:" + wide;
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

// One argument quoted for the command line: backslashes count only before a
// quote, where they are doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

HANDLE OpenInheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The environment block: the extra entries first, then the test's own.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
  std::wstring block;
  for (const std::string& entry : extra) {
    block += Wide(entry);
    block += L'\0';
  }
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry; entry += wcslen(entry) + 1) {
    block += entry;
    block += L'\0';
  }
  FreeEnvironmentStringsW(own);
  block += L'\0';
  return block;
}

// Removes a run's folder. Under Wine the child's handles to the stream files
// may close a moment after the child is seen to end, and until then the files
// cannot be deleted (seen: about one folder in four left behind). A short
// bounded retry; a folder still there after it is left alone.
void RemoveFolder(const fs::path& folder) {
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::remove_all(folder, error);
    if (!fs::exists(folder, error)) return;
    Sleep(10);
  }
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramInput& input) {
  ProgramRun run;
  std::error_code error;
  // A folder of its own for each run: the process, a count of its runs and
  // the time. The time alone is not enough: under Wine the tick count moves
  // in coarse steps, two runs could share a folder, and a file the last
  // child's handle still held as deleted could then not be made again.
  static std::atomic<unsigned> runs{0};
  fs::path folder = fs::temp_directory_path(error) /
                    ("lanxitong-run-" + std::to_string(GetCurrentProcessId()) + "-" +
                     std::to_string(++runs) + "-" + std::to_string(GetTickCount64()));
  fs::create_directories(folder, error);
  if (error) {
    run.err = "RunProgram: cannot make " + folder.string() + " (" + error.message() + ")";
    return run;
  }
  std::ofstream(folder / "in", std::ios::binary) << input.standardInput;

  DWORD openError = 0;
  const auto open = [&openError](const fs::path& path, DWORD access, DWORD disposition) {
    HANDLE handle = OpenInheritable(path, access, disposition);
    if (handle == INVALID_HANDLE_VALUE && openError == 0) openError = GetLastError();
    return handle;
  };
  HANDLE in = open(folder / "in", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = open(folder / "out", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = open(folder / "err", GENERIC_WRITE, CREATE_ALWAYS);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    // The program would run with no streams and be judged on nothing.
    run.status = -1;
    run.err = "RunProgram: cannot make the standard streams' files in " + folder.string() +
              " (error " + std::to_string(openError) + ")";
    for (HANDLE handle : {in, out, err}) {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    fs::remove_all(folder, error);
    return run;
  }

  const std::wstring path = WindowsPath(program);
  std::wstring line;
  AppendQuoted(line, path);
  for (const std::string& argument : arguments) {
    line += L' ';
    AppendQuoted(line, Wide(argument));
  }
  std::wstring environment = EnvironmentBlock(input.extraEnvironment);

  // The child inherits its three streams and no other handle: with plain
  // inheritance it would also take every inheritable handle of the test
  // program (another run's stream files, the test servers' sockets).
  HANDLE inherited[] = {in, out, err};
  SIZE_T listBytes = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
  std::vector<char> listSpace(listBytes);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listSpace.data());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = err;
  std::string startFailure;
  if (InitializeProcThreadAttributeList(attributes, 1, 0, &listBytes) &&
      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                sizeof inherited, nullptr, nullptr)) {
    startup.lpAttributeList = attributes;
  } else {
    startFailure = "the handle list failed (error " + std::to_string(GetLastError()) + ")";
  }
  PROCESS_INFORMATION process{};
  if (!startFailure.empty()) {
    // Nothing started.
  } else if (CreateProcessW(
                 path.c_str(), line.data(), nullptr, nullptr, TRUE,
                 CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                 environment.data(), nullptr, &startup.StartupInfo, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status)) {
      run.status = static_cast<int>(status);
    } else {
      startFailure = "GetExitCodeProcess failed (error " + std::to_string(GetLastError()) + ")";
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    startFailure = "CreateProcessW failed (error " + std::to_string(GetLastError()) + ")";
  }
  if (startup.lpAttributeList) DeleteProcThreadAttributeList(attributes);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  run.out = ReadWhole(folder / "out");
  run.err = ReadWhole(folder / "err");
  // A run that did not happen says why, where the test shows the program's
  // standard error.
  if (!startFailure.empty()) run.err = "RunProgram: " + startFailure + "\n" + run.err;
  RemoveFolder(folder);
  return run;
}

}  // namespace lanxitong::test
