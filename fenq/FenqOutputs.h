#pragma once
// fenq's output files (reasons file, spectrum-pairs file, folder report, generated signal): the
// refusal of an output that names a file the run reads, the whole-file write through a
// temporary file, and the exit statuses of their failures. Their messages go to stderr, so the
// console lines that scripts read stay as they were.

#include "libs/sources/common/Tools/OutputFile.h"

#include <string>
#include <vector>

// Exit statuses of fenq's own. They stay clear of every number the message tables list (option
// codes up to 117, engine codes 1 to 33), of the echo finder's codes (1, 2), of the -1 (255) of
// option errors, help and generate mode, and of the shell's 126 and above.
enum EFenqStatus : int {
    kStatusOutputIsInput = 120,     // an output names a file the run reads: nothing is written
    kStatusOutputNotWritten = 121,  // an output file could not be written
    kStatusFolderMissing = 122,     // folder mode: the source or the test folder does not open
    kStatusNoPairCompared = 123,    // folder mode: not one pair of files gave a result
};

// A file of the run and what it is, as the messages name it ("reasons file (-fau)").
using TRunFile = tools::TNamedFile;

// True, after "Error: the <output> '<path>' names <input>; nothing is written." on stderr,
// when one of the named outputs is the same file as one of the inputs. Empty paths are skipped.
bool OutputNamesAnInput(const std::vector<TRunFile>& outputs, const std::vector<TRunFile>& inputs);

// "Error: the <what> '<path>' cannot be written." on stderr.
void ReportNotWritten(const TRunFile& output);

// The text as the whole new content of the file, moved into place only once it is written
// whole; false, after ReportNotWritten, when that fails (the file is then left as it was).
bool WriteWholeFile(const TRunFile& output, const std::string& text);
