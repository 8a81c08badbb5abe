/*
 * Picks the configuration file for a run that names none and test-loads a given one.
 * DefaultConfigPath tries the bare local name first and needs InstalledConfigPath only when that
 * fails; both candidates are tested by really opening them for reading, so an existing but
 * unreadable file counts as absent.
 */
#include "wexa/DefaultConfig.h"

#include "wexa/CCfgFile.h"

#include <cstdio>
#include <limits.h>
#include <unistd.h>

// The install rule's data folder seen from its program folder, e.g. "../share/wexa".
#ifndef WEXA_DATA_FROM_BIN
#error "WEXA_DATA_FROM_BIN is set by wexa/CMakeLists.txt from the install directories"
#endif

namespace {

constexpr const char* kLocalConfig = "wexa.cfg";

bool CanOpen(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

std::string InstalledConfigPath() {
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) {
        return std::string();
    }
    const std::string path(exe, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    // With "../share/wexa", a program at /opt/w/bin/wexa yields /opt/w/bin/../share/wexa/wexa.cfg.
    return path.substr(0, slash) + "/" WEXA_DATA_FROM_BIN "/wexa.cfg";
}

std::string DefaultConfigPath(bool* workingFolder) {
    if (workingFolder != nullptr) {
        *workingFolder = false;
    }
    if (CanOpen(kLocalConfig)) {
        if (workingFolder != nullptr) {
            *workingFolder = true;
        }
        return kLocalConfig;
    }
    const std::string installed = InstalledConfigPath();
    if (!installed.empty() && CanOpen(installed)) {
        return installed;
    }
    return kLocalConfig;
}

bool ReportUnloadableConfig(const std::string& path) {
    CCfgFile* cfg = new CCfgFile();
    const bool loaded = cfg->Load(path.c_str()) == 0;
    cfg->Release();
    return loaded;
}
