#pragma once
// Where wexa finds its configuration when none is named: ./wexa.cfg when it can be opened,
// otherwise the copy installed with the program (<exe dir>/<bin-to-data path>/wexa.cfg, the
// relative path taken from the install directories when the build is configured), found
// through the program's own path so that a moved prefix still works.

#include <string>

// The working directory's "wexa.cfg", or the installed copy when only that one can be opened;
// "wexa.cfg" again when neither can, so that the run reports the missing file as before.
// workingFolder, when given, is set when the working directory's file was chosen and opens.
std::string DefaultConfigPath(bool* workingFolder = nullptr);

// The installed copy's path for the running program, or empty when its path is unknown.
std::string InstalledConfigPath();

// Reads path as the run will; prints "Error! Could not open configuration file." (and the path
// on standard error) when it cannot be opened. False when it cannot be read.
bool ReportUnloadableConfig(const std::string& path);
