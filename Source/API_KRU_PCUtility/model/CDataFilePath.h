#pragma once

// Where the program's data files ("Mirelda.nme", "Mirelda.ini") are found: beside the executable
// first, so a build tree or an unpacked copy uses its own files, then in "../share/vendrix" beside it,
// so an installation works under any prefix it was moved to, then in the data folder the build was
// configured with.

#include <string>

class CDataFilePath {
public:
    // Folder of the running executable, without a trailing '/'; empty when it cannot be found.
    static std::string ExecutableFolder();

    // Path of a data file: beside the executable when it exists there, else in the data folder
    // (strDataFolder, or when that is empty "../share/vendrix" from the executable and then the
    // configured folder) where it exists, else the path beside the executable (so a failure names
    // the place the user is most likely to look).
    static std::string Locate(const std::string& strExeFolder, const std::string& strFileName,
                              const std::string& strDataFolder = {});

    // The name-mapping file.
    static std::string NameMapFile(const std::string& strExeFolder);

    // The installed data folder this build was configured with.
    static std::string DefaultDataFolder();
};
