// A DLL that does nothing, planted by LibrarySearchTest where no program of
// ours may load a library from.
extern "C" __declspec(dllexport) int LanxitongPlantedLibrary() { return 1; }
