// Memory faults planted for the guard heap to find, one per run, named by the
// first argument. Built only with the guard heap; each run must end in its
// report, never in success.
#include <cstdio>
#include <string>

namespace {

// Through a volatile pointer, so that the compiler keeps each fault as written.
char* volatile kept;

void WriteAfterFree() {
  kept = new char[48];
  delete[] kept;
  kept[8] = 'x';
}

void WritePastEnd() {
  kept = new char[48];
  kept[48] = 'x';
}

void DeleteTwice() {
  kept = new char[48];
  delete[] kept;
  delete[] kept;
}

void ScalarDeleteOfArray() {
  kept = new char[48];
  delete reinterpret_cast<char*>(kept);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string fault = argc > 1 ? argv[1] : "";
  if (fault == "write-after-free") WriteAfterFree();
  if (fault == "write-past-end") WritePastEnd();
  if (fault == "delete-twice") DeleteTwice();
  if (fault == "scalar-delete-of-array") ScalarDeleteOfArray();
  std::printf("no fault found: %s\n", fault.c_str());
  return 0;
}
