// lanxitong-query's entry on POSIX systems: the arguments are bytes, read as
// UTF-8 by the command.
#include "cli/QueryCommand.h"

int main(int argc, char** argv) { return lanxitong::RunQueryCommand(argc, argv); }
