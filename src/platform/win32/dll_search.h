// Limiting the folders that Windows searches for the DLLs that a program loads by name, for every
// Windows program of the project, before anything else happens in it.
#pragma once

namespace quibex {

// Windows looks for a DLL that a program loads by name in the program's own folder first, and
// in the current folder too, so a DLL planted beside a program (in a downloads folder, say) or
// in the folder it is started in would run inside it. The system loads DLLs by name on the
// program's behalf while it runs (the theme library when the first window is made, for
// instance), so the search is limited to the system folder before anything else happens.
// Side-by-side assemblies, such as Common Controls 6 named in the manifest, are not searched
// for and still load. SetDefaultDllDirectories is missing before Windows 8 (and Windows 7
// without its update), where the current folder at least is taken out of the search;
// SetDllDirectoryW is missing on the first Windows XP, where nothing can be done. Both are
// looked up, so that the program still starts where they are missing.
void limitDllSearchToSystemFolder();

}  // namespace quibex
