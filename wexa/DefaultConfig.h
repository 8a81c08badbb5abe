#pragma once
// Where wexa finds its configuration when none is named: ./wexa.cfg when it can be opened,
// otherwise the copy installed beside the program (<exe dir>/../share/wexa/wexa.cfg), found
// through the program's own path so that a moved prefix still works.

#include <string>

// The working directory's "wexa.cfg", or the installed copy when only that one can be opened;
// "wexa.cfg" again when neither can, so that the run reports the missing file as before.
std::string DefaultConfigPath();

// The installed copy's path for the running program, or empty when its path is unknown.
std::string InstalledConfigPath();

// Opens path as the run will; prints "Error! Could not open configuration file." when it cannot.
void ReportUnloadableConfig(const std::string& path);
