#pragma once
// The command line of wexa: long options or a positional form that begins with the mode word,
// the banner and usage texts, and the dispatch to the analysis, graph and signal modes.

// Reads the command line, prints the banner and runs the chosen mode; returns the exit status.
int local_main(int argc, char** argv);

// The value of text (atoi, or atof kept as float) when lo <= value < hi. Otherwise throws
// std::runtime_error with the range message that names the option (e.g. "--channel").
int get_int_arg(const char* name, const char* text, int lo, int hi);
float get_float_arg(const char* name, const char* text, float lo, float hi);

void PrintUsage();
void PrintBanner();
