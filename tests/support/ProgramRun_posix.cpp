// RunProgram on POSIX systems: posix_spawn, the standard streams through
// files in a private temporary folder.
#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace lanxitong::test {

namespace {

// A file that can't be opened yields an empty string, so a run whose spawn failed reports empty
// output.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramInput& input) {
  ProgramRun run;
  // mkdtemp replaces the X's in place, hence a writable array; if it fails, the caller gets status
  // -1 and empty streams.
  char dir[] = "/tmp/lanxitong-run-XXXXXX";
  if (!mkdtemp(dir)) return run;
  const std::string inPath = std::string(dir) + "/in";
  const std::string outPath = std::string(dir) + "/out";
  const std::string errPath = std::string(dir) + "/err";
  // The temporary stream is destroyed at the semicolon, which flushes and closes the file before
  // the child opens it.
  std::ofstream(inPath, std::ios::binary) << input.standardInput;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  // Output goes to files, not pipes, so the child can't block on a full pipe while waitpid waits.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers refer into `all`, which must not change before the spawn.
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = input.extraEnvironment;
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  // Duplicates are kept: with an extra A=1 and an inherited A=2, a front-to-back lookup finds A=1.
  for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
  envp.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // exit(3) gives 3; death by a signal gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadWhole(outPath);
  run.err = ReadWhole(errPath);
  unlink(inPath.c_str());
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  // rmdir removes only an empty folder, so the unlinks come first.
  rmdir(dir);
  return run;
}

}  // namespace lanxitong::test
