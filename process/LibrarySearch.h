// Where the system may look for a library (a DLL) that the program or a
// library it uses loads by name while it runs.
#pragma once

namespace lanxitong {

// Windows: from here on, a library loaded by name is looked for in the
// program's own folder and in System32 only, never in the current folder or
// on PATH (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)), so
// that a DLL someone left beside a document, or in a folder on PATH, is never
// loaded in place of one of Windows' or ours. Call it first thing in main:
// it covers what loads after it (Qt's plugins and what they load, a DLL that
// a library asks for by name). The DLLs the program imports are loaded
// before main, in the usual order: its own folder and System32 first, and
// the install checks that each of them is found in one of the two.
// Answers false when Windows refused the setting.
//
// POSIX: nothing to do (the dynamic linker looks in the program's run path
// and the system's folders, and in the current folder only where the user's
// own LD_LIBRARY_PATH says so); answers true.
bool RestrictLibrarySearch();

}  // namespace lanxitong
