// lanxitong-query's command: the arguments (UTF-8, the program's name first)
// in, the exit status (cli/ExitStatus.h) out. Called by the system's entry
// point (Main_posix.cpp, Main_windows.cpp).
#pragma once

namespace lanxitong {

int RunQueryCommand(int argc, char** argv);

}  // namespace lanxitong
