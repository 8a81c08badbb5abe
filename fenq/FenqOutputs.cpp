/*
 * Checks outputs against inputs, then writes text through a temporary file; callers run the check
 * before opening an output, since it only compares and prints.
 */
#include "fenq/FenqOutputs.h"

#include "libs/sources/common/Tools/OutputFile.h"

#include <cstdio>

bool OutputNamesAnInput(const std::vector<TRunFile>& outputs, const std::vector<TRunFile>& inputs) {
    for (const TRunFile& output : outputs) {
        // The first clash ends the search, so one call prints at most one message.
        if (const TRunFile* input = tools::FindSameFile(output.path, inputs)) {
            std::fprintf(stderr, "Error: the %s '%s' names %s; nothing is written.\n", output.what,
                         output.path.c_str(), input->what);
            return true;
        }
    }
    return false;
}

void ReportNotWritten(const TRunFile& output) {
    std::fprintf(stderr, "Error: the %s '%s' cannot be written.\n", output.what,
                 output.path.c_str());
}

bool WriteWholeFile(const TRunFile& output, const std::string& text) {
    tools::COutputFile file;
    // The order matters: a short write skips Commit, while empty text passes (0 == 0) and commits
    // an empty file.
    const bool written = file.Open(output.path) &&
                         std::fwrite(text.data(), 1, text.size(), file.Get()) == text.size() &&
                         file.Commit();
    if (!written) {
        ReportNotWritten(output);
    }
    return written;
}
