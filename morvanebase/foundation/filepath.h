#ifndef MORVANE_FOUNDATION_FILEPATH_H
#define MORVANE_FOUNDATION_FILEPATH_H

// Paths of the game's files. Names in code and data mix "\" and "/" and
// letter case ("gfx//Map//", "interface\text.csv"); these helpers turn them
// into names the file system knows.

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/string.h"

// The name as the file system takes it: UTF-8, every "\" turned into "/".
std::string ToSystemPath( const CString& Name );

// The system path of an existing file or folder. When the name does not
// exist as written, each piece that is missing is looked up in its folder
// without regard to the case of the letters A to Z (the first match in
// sorted order wins); pieces that cannot be found are kept as written.
std::string ResolvePath( const CString& Name );
std::string ResolveSystemPath( const std::string& Path );

// Creates every folder along the path of a file (not the file itself),
// outermost first; existing folders and failures are ignored.
void CreateFoldersOfPath( const std::string& SystemPath );

// fopen of a system path that refuses folders (which this platform would
// otherwise open for reading); null when the file cannot be opened.
FILE* OpenSystemFile( const std::string& SystemPath, const char* pMode );

// The sorted names of the entries of a folder (never "." or ".."), split
// into sub-folders and other entries; false when the folder cannot be
// listed.
bool ListFolder( const CString& Folder, std::vector<std::string>* pFolders, std::vector<std::string>* pFiles );

// A system path (UTF-8) as a text.
CString FromSystemPath( const std::string& Path );

#endif
